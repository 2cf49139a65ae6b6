import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';

/** One entry of a picker's type list, as the shell's dialogs take it. */
export interface FileFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

/**
 * The system's pickers. The caller names the file types on offer; every method answers null when
 * nothing usable was chosen.
 */
@Injectable({ providedIn: 'root' })
export class FileDialogs {
  private readonly bridge = inject(NativeBridge);

  pickFile(filters: readonly FileFilter[]): Promise<string | null> {
    return this.ask('dialog:open', { directory: false, multiple: false, filters });
  }

  pickFolder(): Promise<string | null> {
    return this.ask('dialog:open', { directory: true, multiple: false });
  }

  pickSaveTarget(defaultPath: string, filters: readonly FileFilter[]): Promise<string | null> {
    return this.ask('dialog:save', { filters, defaultPath });
  }

  private async ask(cmd: string, args: Record<string, unknown>): Promise<string | null> {
    if (!this.bridge.isDesktop) {
      return null;
    }
    const answer = await this.bridge.invoke<unknown>(cmd, args);
    return typeof answer === 'string' ? answer : null;
  }
}
