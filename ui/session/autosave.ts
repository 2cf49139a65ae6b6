import { Injectable, effect, inject, untracked } from '@angular/core';
import { NativeBridge } from '../bridge/native-bridge';
import { SettingsStore } from '../services/settings/settings-store';
import { EditorStore } from './editor-store';
import { ExternalChanges } from './external-changes';
import { WorkspaceStore } from './workspace-store';

export const AUTOSAVE_DELAY_MS = 1000;

/**
 * Saves a named text document through the ordinary save 1 s after the last keystroke and when the
 * window loses focus, while the setting is on. Untitled documents stay in their drafts: saving one
 * would need a name.
 */
@Injectable({ providedIn: 'root' })
export class Autosave {
  private readonly settings = inject(SettingsStore);
  private readonly editor = inject(EditorStore);
  private readonly workspace = inject(WorkspaceStore);
  private readonly external = inject(ExternalChanges);
  private readonly bridge = inject(NativeBridge);
  private timer: ReturnType<typeof setTimeout> | null = null;
  private save: () => Promise<boolean> = async () => false;

  constructor() {
    if (!this.bridge.isDesktop) {
      return;
    }
    effect(() => {
      this.editor.content();
      const due = this.due();
      untracked(() => (due ? this.restart() : this.cancel()));
    });
  }

  /** The save to run; the coordinator hands in its own, so autosaves pass the session's rules. */
  install(save: () => Promise<boolean>): void {
    this.save = save;
  }

  /** The window lost focus. */
  blurred(): void {
    if (this.due()) {
      this.cancel();
      void this.run();
    }
  }

  private due(): boolean {
    return (
      this.settings.autosave() &&
      this.workspace.activePath() !== null &&
      this.workspace.activeKind() === 'text' &&
      this.editor.isDirty() &&
      // The bar over a file changed on disk waits for the user's answer; a save now would only ask again.
      !this.external.conflict()
    );
  }

  private restart(): void {
    this.cancel();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run();
    }, AUTOSAVE_DELAY_MS);
  }

  private async run(): Promise<void> {
    if (!this.due()) {
      return;
    }
    const busy = this.editor.saving();
    const saved = busy ? false : await this.save();
    // Dropped because another action held the session: try again shortly.
    if (!saved && this.due() && this.timer === null) {
      this.restart();
    }
  }

  private cancel(): void {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
  }
}
