import { Injectable, inject } from '@angular/core';
import { NativeBridge } from '../bridge/native-bridge';
import { WorkspaceCommands } from '../bridge/workspace-commands';
import { VersionReason } from '../bridge/wire-records';
import { SettingsStore } from '../services/settings/settings-store';
import { EditorStore } from './editor-store';
import { ExternalChanges } from './external-changes';
import { SAVE_FILE_FILTERS, documentKind, mimeType } from './file-types';
import { FolderSession } from './folder-session';
import { LiveTree } from './live-tree';
import { baseName, hasTextExtension, parentDirWithin } from './names';
import { OpenToken } from './open-token';
import { SessionErrors } from './session-errors';
import { SessionPickers } from './session-pickers';
import { ViewerStore } from './viewer-store';
import { UNTITLED_NAME, WorkspaceStore } from './workspace-store';

/**
 * Loading, saving and dropping the one open document. The caller has already made sure the
 * active document may be left; these methods only do the work.
 */
@Injectable({ providedIn: 'root' })
export class DocumentOperations {
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly viewer = inject(ViewerStore);
  private readonly settings = inject(SettingsStore);
  private readonly commands = inject(WorkspaceCommands);
  private readonly pickers = inject(SessionPickers);
  private readonly bridge = inject(NativeBridge);
  private readonly folder = inject(FolderSession);
  private readonly token = inject(OpenToken);
  private readonly errors = inject(SessionErrors);
  private readonly external = inject(ExternalChanges);
  private readonly liveTree = inject(LiveTree);
  /** The document (its editor id) that holds text restored from a draft and not saved since. */
  private draftDocument: number | null = null;

  async startUntitled(): Promise<void> {
    await this.closeNative();
    this.token.overrule();
    this.workspace.startUntitled();
    this.viewer.reset();
    this.editor.loadDocument('');
  }

  /**
   * Opens a path as a single-file session; yields the failure's message, or null. A failure goes
   * to `report`, by default the error line.
   */
  openSingleFile(path: string, report?: (rejection: unknown) => void): Promise<string | null> {
    const show = (resolved: string, data: string | ArrayBuffer): void => {
      this.workspace.openSingleFile(resolved);
      this.loadIntoView(resolved, data);
      this.settings.addRecentFile(resolved);
    };
    if (documentKind(path) !== 'text') {
      return this.token.load(
        async () => {
          const resolved = await this.commands.openFileBinary(path);
          return { resolved, bytes: await this.commands.readFileBinary(resolved) };
        },
        ({ resolved, bytes }) => show(resolved, bytes),
        report,
      );
    }
    return this.token.load(
      () => this.commands.openFile(path),
      (opened) => {
        show(opened.path, opened.content);
        void this.external.loaded(opened.path);
      },
      report,
    );
  }

  /** Opens a file of the folder's tree, keeping the folder session. */
  async openTreeFile(path: string, quiet = false): Promise<string | null> {
    const silent = (): void => undefined;
    return this.token.load<string | ArrayBuffer>(
      () => (documentKind(path) === 'text' ? this.commands.readFile(path) : this.commands.readFileBinary(path)),
      (data) => {
        this.workspace.setActiveFile(path);
        const root = this.workspace.rootPath();
        if (root !== null) {
          this.workspace.setSelectedDir(parentDirWithin(path, root));
        }
        this.loadIntoView(path, data);
        if (typeof data === 'string') {
          void this.external.loaded(path);
        }
      },
      quiet ? silent : undefined,
    );
  }

  /** Closes the document; a single-file session ends with it, a folder session stays. */
  async close(): Promise<void> {
    await this.closeNative();
    if (this.workspace.isFolderOpen()) {
      this.drop();
    } else {
      this.token.overrule();
      this.workspace.clearWorkspace();
      this.editor.reset();
      this.viewer.reset();
    }
  }

  /** Takes the document off the page at once, overruling any load still running. */
  drop(): void {
    this.token.overrule();
    this.workspace.clearDocument();
    this.editor.reset();
    this.viewer.reset();
  }

  /** The editor's text now came from a draft: its first save says so to the local history. */
  restoredFromDraft(): void {
    this.draftDocument = this.editor.documentId();
  }

  /** `reason` is what the local history records for the version this save replaces. */
  async save(reason: 'save' | 'autosave' = 'save'): Promise<boolean> {
    if (!this.hasTextDocument()) {
      return false;
    }
    const path = this.workspace.activePath();
    if (path === null) {
      return this.saveAs();
    }
    const check = await this.external.overwriteCheck(path);
    if (check === 'cancel') {
      return false;
    }
    const kept: VersionReason =
      check === 'overwrite' ? 'overwrite' : this.draftDocument === this.editor.documentId() ? 'draft' : reason;
    return this.write(
      (snapshot) => {
        this.liveTree.expectOwn([path]);
        return this.commands.writeFile(path, snapshot, kept);
      },
      () => {
        this.draftDocument = null;
        return this.external.saved(path);
      },
    );
  }

  async saveAs(): Promise<boolean> {
    if (!this.hasTextDocument()) {
      return false;
    }
    const root = this.workspace.rootPath();
    const proposed =
      this.workspace.activePath() ?? (root !== null ? `${root}/${UNTITLED_NAME}.md` : `${UNTITLED_NAME}.md`);
    let path = await this.pickers.pickSaveTarget(proposed, SAVE_FILE_FILTERS);
    if (path === null) {
      return false;
    }
    if (!baseName(path).includes('.')) {
      path = `${path}.md`;
    }
    if (!hasTextExtension(baseName(path))) {
      this.errors.reportKey('errors.unsupportedSaveExt');
      return false;
    }
    const target = path;
    return this.write(
      (snapshot) => this.commands.saveFileAs(target, snapshot),
      async (saved) => {
        this.workspace.setActiveFile(saved);
        void this.external.saved(saved);
        this.settings.addRecentFile(saved);
        if (this.workspace.isFolderOpen()) {
          await this.folder.reload();
        }
      },
    );
  }

  private hasTextDocument(): boolean {
    return this.workspace.hasDocument() && this.workspace.activeKind() === 'text';
  }

  /**
   * Writes the text as it is now, then runs `afterSaved` while the save is still under way. Text
   * typed while the write runs keeps the document dirty, since only the snapshot counts as saved.
   */
  private async write<T>(
    store: (snapshot: string) => Promise<T>,
    afterSaved: (stored: T) => Promise<void> | void = () => undefined,
  ): Promise<boolean> {
    this.editor.sync();
    const snapshot = this.editor.content();
    this.external.saving();
    this.editor.setSaving(true);
    try {
      const stored = await store(snapshot);
      this.editor.markSaved(snapshot);
      await afterSaved(stored);
      return true;
    } catch (err) {
      this.errors.report(err);
      return false;
    } finally {
      this.editor.setSaving(false);
    }
  }

  private loadIntoView(path: string, data: string | ArrayBuffer): void {
    if (typeof data === 'string') {
      this.viewer.reset();
      this.editor.loadDocument(data);
      return;
    }
    this.editor.reset();
    this.viewer.show(URL.createObjectURL(new Blob([data], { type: mimeType(path) })));
  }

  private async closeNative(): Promise<void> {
    if (this.bridge.isDesktop) {
      await this.commands.closeFile().catch(() => undefined);
    }
  }
}
