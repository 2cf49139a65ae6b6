import { Injectable, inject } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { NativeBridge } from './native-bridge';

/** One entry of a picker's type list, as the shell's dialogs take it. */
export interface FileFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

/**
 * The system's pickers, titled and labelled in the UI's language. The caller names the file types
 * on offer; every method answers null when nothing usable was chosen.
 */
@Injectable({ providedIn: 'root' })
export class FileDialogs {
  private readonly bridge = inject(NativeBridge);
  private readonly translate = inject(TranslateService);

  pickFile(filters: readonly FileFilter[]): Promise<string | null> {
    return this.ask('dialog:open', {
      directory: false,
      multiple: false,
      filters,
      ...this.labels('dialog.openFileTitle', 'dialog.openButton'),
    });
  }

  pickFolder(): Promise<string | null> {
    return this.ask('dialog:open', {
      directory: true,
      multiple: false,
      ...this.labels('dialog.openFolderTitle', 'dialog.openButton'),
    });
  }

  pickSaveTarget(defaultPath: string, filters: readonly FileFilter[]): Promise<string | null> {
    return this.ask('dialog:save', {
      filters,
      defaultPath,
      ...this.labels('dialog.saveFileTitle', 'dialog.saveButton'),
    });
  }

  pickExportTarget(defaultPath: string, filters: readonly FileFilter[]): Promise<string | null> {
    return this.ask('dialog:save', {
      filters,
      defaultPath,
      ...this.labels('dialog.exportHtmlTitle', 'dialog.exportButton'),
    });
  }

  /** The picker's title and buttons; the labels keep their "_" mnemonic marks for GTK. */
  private labels(titleKey: string, acceptKey: string): Record<string, string> {
    const text = (key: string) => String(this.translate.instant(key));
    return { title: text(titleKey), acceptLabel: text(acceptKey), cancelLabel: text('dialog.cancelButton') };
  }

  private async ask(cmd: string, args: Record<string, unknown>): Promise<string | null> {
    if (!this.bridge.isDesktop) {
      return null;
    }
    const answer = await this.bridge.invoke<unknown>(cmd, args);
    return typeof answer === 'string' ? answer : null;
  }
}
