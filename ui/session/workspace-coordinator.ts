import { Injectable, inject, signal } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { FileDialogs } from '../bridge/file-dialogs';
import { NativeBridge } from '../bridge/native-bridge';
import { SystemClipboard } from '../bridge/system-clipboard';
import { WindowService } from '../bridge/window-service';
import { WorkspaceCommands } from '../bridge/workspace-commands';
import { LanguageSetting } from '../services/languages';
import { SettingsStore } from '../services/settings-store';
import { describeError, rejectionMessage } from './describe-error';
import { EditorStore } from './editor-store';
import { documentKind, mimeType } from './file-types';
import { ViewerStore } from './viewer-store';
import { UNTITLED_NAME, WorkspaceStore } from './workspace-store';
import {
  baseName,
  findDirNode,
  hasTextExtension,
  isSameOrInside,
  normalizeEntryName,
  parentDirWithin,
  remapPath,
  uniqueCopyName,
  withDefaultExtension,
} from './names';

export type UnsavedAnswer = 'cancel' | 'discard' | 'save';

export interface UnsavedPrompt {
  readonly fileName: string;
}

export interface DeletePrompt {
  readonly path: string;
  readonly isDir: boolean;
  readonly name: string;
}

/** Errors that mean a remembered path is gone, so it leaves the recent lists. */
function isGone(message: string | null): boolean {
  return message !== null && (message.startsWith('resolveFailed') || message.startsWith('notFound'));
}

/** Reloads the page; a seam so tests can watch it. */
export const pageReload = { reload: (): void => location.reload() };

/**
 * The one way the editing session changes. Exclusive operations run one at a time (a second is
 * dropped, not queued), and the open token lets a newer load or a dropped document overrule
 * answers that arrive late.
 */
@Injectable({ providedIn: 'root' })
export class WorkspaceCoordinator {
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly viewer = inject(ViewerStore);
  private readonly settings = inject(SettingsStore);
  private readonly commands = inject(WorkspaceCommands);
  private readonly dialogs = inject(FileDialogs);
  private readonly clipboard = inject(SystemClipboard);
  private readonly window = inject(WindowService);
  private readonly bridge = inject(NativeBridge);
  private readonly translate = inject(TranslateService);

  private readonly _unsavedPrompt = signal<UnsavedPrompt | null>(null);
  private readonly _deletePrompt = signal<DeletePrompt | null>(null);
  private readonly _transitioning = signal(false);
  private promptResolver: ((answer: UnsavedAnswer) => void) | null = null;
  private openToken = 0;

  readonly unsavedPrompt = this._unsavedPrompt.asReadonly();
  readonly deletePrompt = this._deletePrompt.asReadonly();
  readonly transitioning = this._transitioning.asReadonly();

  // ---- error text ----

  describeError(rejection: unknown): string {
    return describeError(rejection, (key, params) => {
      const text: unknown = this.translate.instant(key, params);
      return typeof text === 'string' ? text : key;
    });
  }

  dismissError(): void {
    this.workspace.setError(null);
  }

  // ---- documents ----

  newDocument(): Promise<void> {
    return this.runAfterLeaving(async () => {
      await this.closeNativeFile();
      this.bumpOpenToken();
      this.workspace.startUntitled();
      this.viewer.reset();
      this.editor.loadDocument('');
    });
  }

  openFile(): Promise<void> {
    return this.runAfterLeaving(async () => {
      const path = await this.dialogs.pickFile();
      if (path !== null) {
        await this.loadSingleFile(path);
      }
    });
  }

  openRecentFile(path: string): Promise<void> {
    return this.runAfterLeaving(async () => {
      if (isGone(await this.loadSingleFile(path))) {
        this.settings.removeRecentFile(path);
      }
    });
  }

  openFolder(): Promise<void> {
    return this.runAfterLeaving(async () => {
      const path = await this.dialogs.pickFolder();
      if (path !== null) {
        await this.loadFolder(path);
      }
    });
  }

  openRecentFolder(path: string): Promise<void> {
    return this.runAfterLeaving(async () => {
      if (isGone(await this.loadFolder(path))) {
        this.settings.removeRecentFolder(path);
      }
    });
  }

  async selectTreeFile(path: string): Promise<void> {
    if (path === this.workspace.activePath()) {
      return;
    }
    await this.runAfterLeaving(async () => {
      const token = this.bumpOpenToken();
      try {
        const data =
          documentKind(path) === 'text'
            ? await this.commands.readFile(path)
            : await this.commands.readFileBinary(path);
        if (token !== this.openToken) {
          return;
        }
        this.workspace.setActiveFile(path);
        const root = this.workspace.rootPath();
        if (root !== null) {
          this.workspace.setSelectedDir(parentDirWithin(path, root));
        }
        this.loadIntoView(path, data);
      } catch (err) {
        if (token === this.openToken) {
          this.report(err);
        }
      }
    });
  }

  save(): Promise<boolean> {
    return this.runExclusive(() => this.saveInternal(), false);
  }

  saveAs(): Promise<boolean> {
    return this.runExclusive(() => this.saveAsInternal(), false);
  }

  /** At most one document is open, so this is Save. */
  saveAll(): Promise<boolean> {
    return this.save();
  }

  closeDocument(): Promise<void> {
    return this.runAfterLeaving(async () => {
      await this.closeNativeFile();
      this.bumpOpenToken();
      if (this.workspace.isFolderOpen()) {
        this.workspace.clearDocument();
      } else {
        this.workspace.clearWorkspace();
      }
      this.editor.reset();
      this.viewer.reset();
    });
  }

  closeFolder(): Promise<void> {
    return this.runAfterLeaving(async () => {
      await this.clearNativeWorkspace();
      this.bumpOpenToken();
      this.workspace.clearWorkspace();
      this.editor.reset();
      this.viewer.reset();
    });
  }

  quitApplication(): Promise<void> {
    return this.runExclusive(async () => {
      if (await this.canLeaveActiveDocument()) {
        await this.window.quitApp();
      }
    }, undefined);
  }

  async changeLanguage(language: LanguageSetting): Promise<void> {
    if (language === this.settings.language()) {
      return;
    }
    await this.runAfterLeaving(async () => {
      await this.clearNativeWorkspace();
      await this.settings.setLanguage(language);
      pageReload.reload();
    });
  }

  handleWindowCloseRequest(): Promise<boolean> {
    return this.runExclusive(() => this.canLeaveActiveDocument(), false);
  }

  resolveUnsavedPrompt(answer: UnsavedAnswer): void {
    const resolve = this.promptResolver;
    this.promptResolver = null;
    this._unsavedPrompt.set(null);
    resolve?.(answer);
  }

  // ---- sidebar ----

  async refreshTree(): Promise<void> {
    if (!this.workspace.isFolderOpen()) {
      return;
    }
    try {
      this.workspace.setTree(await this.commands.listTree());
    } catch (err) {
      this.report(err);
    }
  }

  createFile(name: string): Promise<boolean> {
    return this.runExclusive(async () => {
      const target = this.createTarget();
      if (target === null) {
        return false;
      }
      const normalized = normalizeEntryName(name);
      if (normalized === null) {
        this.reportKey('errors.invalidName');
        return false;
      }
      if (!(await this.canLeaveActiveDocument())) {
        return false;
      }
      try {
        const created = await this.commands.createFile(`${target.dir}/${withDefaultExtension(normalized)}`);
        await this.revealCreated(target);
        this.workspace.setActiveFile(created);
        this.viewer.reset();
        this.editor.loadDocument('');
        this.settings.addRecentFile(created);
        return true;
      } catch (err) {
        this.report(err);
        return false;
      }
    }, false);
  }

  createFolder(name: string): Promise<boolean> {
    return this.runExclusive(async () => {
      const target = this.createTarget();
      if (target === null) {
        return false;
      }
      const normalized = normalizeEntryName(name);
      if (normalized === null) {
        this.reportKey('errors.invalidName');
        return false;
      }
      try {
        await this.commands.createDir(`${target.dir}/${normalized}`);
        await this.revealCreated(target);
        return true;
      } catch (err) {
        this.report(err);
        return false;
      }
    }, false);
  }

  renameEntry(path: string, isDir: boolean, newName: string): Promise<boolean> {
    return this.runExclusive(async () => {
      const root = this.workspace.rootPath();
      if (root === null) {
        return false;
      }
      const normalized = normalizeEntryName(newName);
      if (normalized === null) {
        this.reportKey('errors.invalidName');
        return false;
      }
      const name = isDir ? normalized : withDefaultExtension(normalized);
      const target = `${parentDirWithin(path, root)}/${name}`;
      if (target === path) {
        return true;
      }
      try {
        const moved = await this.commands.moveEntry(path, target);
        this.remapAfterMove(path, moved);
        this.clearClipboardIfInside(path);
        await this.reloadTree();
        return true;
      } catch (err) {
        this.report(err);
        return false;
      }
    }, false);
  }

  copyEntry(path: string, isDir: boolean): void {
    this.workspace.setClipboard({ path, isDir, mode: 'copy' });
  }

  cutEntry(path: string, isDir: boolean): void {
    this.workspace.setClipboard({ path, isDir, mode: 'cut' });
  }

  pasteInto(folder: string): Promise<boolean> {
    return this.runExclusive(async () => {
      const root = this.workspace.rootPath();
      const entry = this.workspace.clipboard();
      if (root === null || entry === null) {
        return false;
      }
      if (entry.isDir && isSameOrInside(folder, entry.path)) {
        this.reportKey('errors.invalidTarget');
        return false;
      }
      if (entry.mode === 'cut' && parentDirWithin(entry.path, root) === folder) {
        this.workspace.setClipboard(null);
        return true;
      }
      const siblings = folder === root ? this.workspace.tree() : (findDirNode(this.workspace.tree(), folder)?.children ?? []);
      const name = uniqueCopyName(baseName(entry.path), new Set(siblings.map((n) => n.name.toLowerCase())));
      const target = `${folder}/${name}`;
      try {
        if (entry.mode === 'cut') {
          const moved = await this.commands.moveEntry(entry.path, target);
          this.remapAfterMove(entry.path, moved);
          this.workspace.setClipboard(null);
        } else {
          await this.commands.copyEntry(entry.path, target);
        }
        await this.reloadTree();
        if (folder !== root) {
          this.workspace.expandDir(folder);
        }
        return true;
      } catch (err) {
        this.report(err);
        return false;
      }
    }, false);
  }

  async copyAbsolutePath(path: string): Promise<void> {
    try {
      await this.clipboard.writeText(path);
    } catch (err) {
      this.report(err);
    }
  }

  requestDelete(path: string, isDir: boolean): void {
    this._deletePrompt.set({ path, isDir, name: baseName(path) });
  }

  cancelDelete(): void {
    this._deletePrompt.set(null);
  }

  async confirmDelete(): Promise<void> {
    const prompt = this._deletePrompt();
    this._deletePrompt.set(null);
    if (prompt === null) {
      return;
    }
    await this.runExclusive(async () => {
      const active = this.workspace.activePath();
      const affected = active !== null && isSameOrInside(active, prompt.path);
      if (affected && !(await this.canLeaveActiveDocument())) {
        return;
      }
      try {
        await this.commands.deleteEntry(prompt.path);
      } catch (err) {
        this.report(err);
        return;
      }
      if (affected) {
        this.bumpOpenToken();
        this.workspace.clearDocument();
        this.editor.reset();
        this.viewer.reset();
      }
      const selected = this.workspace.selectedDir();
      if (selected !== null && isSameOrInside(selected, prompt.path)) {
        this.workspace.setSelectedDir(null);
      }
      this.clearClipboardIfInside(prompt.path);
      if (!prompt.isDir) {
        this.settings.removeRecentFile(prompt.path);
      }
      await this.reloadTree();
    }, undefined);
  }

  // ---- the rules underneath ----

  private async runExclusive<T>(action: () => Promise<T>, fallback: T): Promise<T> {
    if (this._transitioning()) {
      return fallback;
    }
    this._transitioning.set(true);
    try {
      return await action();
    } finally {
      this._transitioning.set(false);
    }
  }

  /** Runs a session action exclusively, once the active document may be left. */
  private runAfterLeaving(action: () => Promise<void>): Promise<void> {
    return this.runExclusive(async () => {
      if (await this.canLeaveActiveDocument()) {
        await action();
      }
    }, undefined);
  }

  private bumpOpenToken(): number {
    return ++this.openToken;
  }

  /** Yields true when the active document may be replaced or dropped. */
  private async canLeaveActiveDocument(): Promise<boolean> {
    if (!this.workspace.hasDocument() || !this.editor.isDirty()) {
      return true;
    }
    const answer = await new Promise<UnsavedAnswer>((resolve) => {
      this.promptResolver = resolve;
      this._unsavedPrompt.set({ fileName: this.workspace.activeFileName() ?? UNTITLED_NAME });
    });
    switch (answer) {
      case 'cancel':
        return false;
      case 'discard':
        return true;
      case 'save':
        return this.saveInternal();
    }
  }

  private async saveInternal(): Promise<boolean> {
    if (!this.workspace.hasDocument() || this.workspace.activeKind() !== 'text') {
      return false;
    }
    const path = this.workspace.activePath();
    if (path === null) {
      return this.saveAsInternal();
    }
    const snapshot = this.editor.content();
    this.editor.setSaving(true);
    try {
      await this.commands.writeFile(path, snapshot);
      this.editor.markSaved(snapshot);
      return true;
    } catch (err) {
      this.report(err);
      return false;
    } finally {
      this.editor.setSaving(false);
    }
  }

  private async saveAsInternal(): Promise<boolean> {
    if (!this.workspace.hasDocument() || this.workspace.activeKind() !== 'text') {
      return false;
    }
    const root = this.workspace.rootPath();
    const proposed =
      this.workspace.activePath() ?? (root !== null ? `${root}/${UNTITLED_NAME}.md` : `${UNTITLED_NAME}.md`);
    let path = await this.dialogs.pickSaveTarget(proposed);
    if (path === null) {
      return false;
    }
    if (!baseName(path).includes('.')) {
      path = `${path}.md`;
    }
    if (!hasTextExtension(baseName(path))) {
      this.reportKey('errors.unsupportedSaveExt');
      return false;
    }
    const snapshot = this.editor.content();
    this.editor.setSaving(true);
    try {
      const saved = await this.commands.saveFileAs(path, snapshot);
      this.editor.markSaved(snapshot);
      this.workspace.setActiveFile(saved);
      this.settings.addRecentFile(saved);
      if (this.workspace.isFolderOpen()) {
        await this.reloadTree();
      }
      return true;
    } catch (err) {
      this.report(err);
      return false;
    } finally {
      this.editor.setSaving(false);
    }
  }

  /** Opens a path as a single-file session; yields the failure's message, or null. */
  private async loadSingleFile(path: string): Promise<string | null> {
    const token = this.bumpOpenToken();
    try {
      if (documentKind(path) !== 'text') {
        const resolved = await this.commands.openFileBinary(path);
        const bytes = await this.commands.readFileBinary(resolved);
        if (token === this.openToken) {
          this.workspace.openSingleFile(resolved);
          this.loadIntoView(resolved, bytes);
          this.settings.addRecentFile(resolved);
        }
      } else {
        const opened = await this.commands.openFile(path);
        if (token === this.openToken) {
          this.workspace.openSingleFile(opened.path);
          this.loadIntoView(opened.path, opened.content);
          this.settings.addRecentFile(opened.path);
        }
      }
      return null;
    } catch (err) {
      if (token === this.openToken) {
        this.report(err);
      }
      return rejectionMessage(err);
    }
  }

  private async loadFolder(path: string): Promise<string | null> {
    const token = this.bumpOpenToken();
    try {
      const opened = await this.commands.setRootDir(path);
      if (token === this.openToken) {
        this.workspace.openFolderWorkspace(opened.root, opened.tree);
        this.editor.reset();
        this.viewer.reset();
        this.settings.addRecentFolder(opened.root);
      }
      return null;
    } catch (err) {
      if (token === this.openToken) {
        this.report(err);
      }
      return rejectionMessage(err);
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

  private createTarget(): { dir: string; isRoot: boolean } | null {
    const root = this.workspace.rootPath();
    const dir = this.workspace.createTargetDir();
    if (root === null || dir === null) {
      return null;
    }
    return { dir, isRoot: dir === root };
  }

  private async revealCreated(target: { dir: string; isRoot: boolean }): Promise<void> {
    await this.reloadTree();
    if (!target.isRoot) {
      this.workspace.expandDir(target.dir);
    }
  }

  /** Lists the tree again; a failure keeps the old tree without a message. */
  private async reloadTree(): Promise<void> {
    try {
      this.workspace.setTree(await this.commands.listTree());
    } catch {
      // The tree on screen stays; the next explicit refresh reports problems.
    }
  }

  private remapAfterMove(from: string, to: string): void {
    const active = this.workspace.activePath();
    if (active !== null) {
      const moved = remapPath(active, from, to);
      if (moved !== active) {
        this.workspace.setActiveFile(moved);
      }
    }
    const selected = this.workspace.selectedDir();
    if (selected !== null) {
      this.workspace.setSelectedDir(remapPath(selected, from, to));
    }
  }

  private clearClipboardIfInside(path: string): void {
    const entry = this.workspace.clipboard();
    if (entry !== null && isSameOrInside(entry.path, path)) {
      this.workspace.setClipboard(null);
    }
  }

  private async closeNativeFile(): Promise<void> {
    if (this.bridge.isDesktop) {
      await this.commands.closeFile().catch(() => undefined);
    }
  }

  private async clearNativeWorkspace(): Promise<void> {
    if (this.bridge.isDesktop) {
      await this.commands.clearWorkspace().catch(() => undefined);
    }
  }

  private report(err: unknown): void {
    this.workspace.setError(this.describeError(err));
  }

  private reportKey(key: string): void {
    this.workspace.setError(this.translate.instant(key) as string);
  }
}
