import { Injectable, inject } from '@angular/core';
import { FileDialogs, FileFilter } from '../bridge/file-dialogs';
import { SessionErrors } from './session-errors';

/**
 * The system's pickers as the session uses them. A picker that fails answers null like a
 * cancelled one, after its failure is shown, so the action that asked ends cleanly (also when it
 * runs inside the answer to the unsaved-changes question).
 */
@Injectable({ providedIn: 'root' })
export class SessionPickers {
  private readonly dialogs = inject(FileDialogs);
  private readonly errors = inject(SessionErrors);

  pickFile(filters: readonly FileFilter[]): Promise<string | null> {
    return this.answer(() => this.dialogs.pickFile(filters));
  }

  pickFolder(): Promise<string | null> {
    return this.answer(() => this.dialogs.pickFolder());
  }

  pickSaveTarget(defaultPath: string, filters: readonly FileFilter[]): Promise<string | null> {
    return this.answer(() => this.dialogs.pickSaveTarget(defaultPath, filters));
  }

  pickExportTarget(defaultPath: string, filters: readonly FileFilter[]): Promise<string | null> {
    return this.answer(() => this.dialogs.pickExportTarget(defaultPath, filters));
  }

  private async answer(pick: () => Promise<string | null>): Promise<string | null> {
    try {
      return await pick();
    } catch (err) {
      this.errors.report(err);
      return null;
    }
  }
}
