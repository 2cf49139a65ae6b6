import { Injectable, effect, inject, untracked } from '@angular/core';
import { NativeBridge } from '../bridge/native-bridge';
import { SessionPlace } from '../services/settings/settings-record';
import { SettingsStore } from '../services/settings/settings-store';
import { EditorStore } from './editor-store';
import { WorkspaceStore } from './workspace-store';

/** Cursor and scroll moves are written at most this often; opening and closing are written at once. */
export const PLACE_WRITE_MS = 1000;

/** Where the session is now, or null when nothing is open that could be reopened. */
export function currentPlace(
  root: string | null,
  active: string | null,
  cursor: { line: number; column: number },
  scrollProgress: number,
): SessionPlace | null {
  if (root === null && active === null) {
    return null;
  }
  return { folder: root, file: active, line: cursor.line, column: cursor.column, scrollProgress };
}

/**
 * Remembers the session's place in the settings record, for the next start: the folder or single
 * file, the active document, its cursor and scroll position (the view mode is a setting already).
 */
@Injectable({ providedIn: 'root' })
export class SessionMemory {
  private readonly settings = inject(SettingsStore);
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly bridge = inject(NativeBridge);
  private timer: ReturnType<typeof setTimeout> | null = null;
  private restoring = true;

  constructor() {
    if (!this.bridge.isDesktop) {
      return;
    }
    effect(() => {
      const root = this.workspace.rootPath();
      const active = this.workspace.activePath();
      untracked(() => this.write(root, active));
    });
    effect(() => {
      this.editor.cursorLine();
      this.editor.cursorColumn();
      this.editor.scrollProgress();
      untracked(() => this.writeSoon());
    });
  }

  /** Until the start has restored (or chosen not to), the old place is kept, not overwritten. */
  started(): void {
    this.restoring = false;
    this.write(this.workspace.rootPath(), this.workspace.activePath());
  }

  /** Writes the place now; at quit, so the last cursor move is kept too. */
  flush(): void {
    this.write(this.workspace.rootPath(), this.workspace.activePath());
  }

  private writeSoon(): void {
    if (this.timer === null && !this.restoring) {
      this.timer = setTimeout(() => this.flush(), PLACE_WRITE_MS);
    }
  }

  private write(root: string | null, active: string | null): void {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    if (this.restoring) {
      return;
    }
    this.editor.syncPlace();
    const cursor = { line: this.editor.cursorLine(), column: this.editor.cursorColumn() };
    this.settings.setLastSession(currentPlace(root, active, cursor, this.editor.scrollProgress()));
  }
}
