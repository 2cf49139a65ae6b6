import { Injectable, inject } from '@angular/core';
import { NativeBridge } from '../bridge/native-bridge';
import { WorkspaceCommands } from '../bridge/workspace-commands';
import { SettingsStore } from '../services/settings/settings-store';
import { EditorStore } from './editor-store';
import { OpenToken } from './open-token';
import { SessionErrors } from './session-errors';
import { ViewerStore } from './viewer-store';
import { WorkspaceStore } from './workspace-store';

/** The folder the session works in, and its tree as the sidebar shows it. */
@Injectable({ providedIn: 'root' })
export class FolderSession {
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly viewer = inject(ViewerStore);
  private readonly settings = inject(SettingsStore);
  private readonly commands = inject(WorkspaceCommands);
  private readonly bridge = inject(NativeBridge);
  private readonly token = inject(OpenToken);
  private readonly errors = inject(SessionErrors);

  /** Makes `path` the session's folder; yields the failure's message, or null. */
  open(path: string, quiet = false): Promise<string | null> {
    return this.token.load(
      () => this.commands.setRootDir(path),
      (opened) => {
        this.workspace.openFolderWorkspace(opened.root, opened.tree);
        this.editor.reset();
        this.viewer.reset();
        this.settings.addRecentFolder(opened.root);
      },
      quiet,
    );
  }

  async close(): Promise<void> {
    await this.clearNative();
    this.token.overrule();
    this.workspace.clearWorkspace();
    this.editor.reset();
    this.viewer.reset();
  }

  /** Forgets the native side's folder and document; a failure there does not stop the page. */
  async clearNative(): Promise<void> {
    if (this.bridge.isDesktop) {
      await this.commands.clearWorkspace().catch(() => undefined);
    }
  }

  /** Lists the tree again at the user's request, reporting a failure. */
  async refresh(): Promise<void> {
    if (!this.workspace.isFolderOpen()) {
      return;
    }
    try {
      this.workspace.setTree(await this.commands.listTree());
    } catch (err) {
      this.errors.report(err);
    }
  }

  /** Lists the tree again after a change; a failure keeps the old tree without a message. */
  async reload(): Promise<void> {
    try {
      this.workspace.setTree(await this.commands.listTree());
    } catch {
      // The tree on screen stays; the next explicit refresh reports problems.
    }
  }
}
