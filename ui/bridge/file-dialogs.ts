import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';
import { OPEN_FILE_FILTERS, SAVE_FILE_FILTERS } from '../session/file-types';

/** The system's pickers. Every method answers null when nothing usable was chosen. */
@Injectable({ providedIn: 'root' })
export class FileDialogs {
  private readonly bridge = inject(NativeBridge);

  pickFile(): Promise<string | null> {
    return this.ask('dialog:open', { directory: false, multiple: false, filters: OPEN_FILE_FILTERS });
  }

  pickFolder(): Promise<string | null> {
    return this.ask('dialog:open', { directory: true, multiple: false });
  }

  pickSaveTarget(defaultPath: string): Promise<string | null> {
    return this.ask('dialog:save', { filters: SAVE_FILE_FILTERS, defaultPath });
  }

  private async ask(cmd: string, args: Record<string, unknown>): Promise<string | null> {
    if (!this.bridge.isDesktop) {
      return null;
    }
    const answer = await this.bridge.invoke<unknown>(cmd, args);
    return typeof answer === 'string' ? answer : null;
  }
}
