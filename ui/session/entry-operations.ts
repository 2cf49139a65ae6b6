import { Injectable, inject, signal } from '@angular/core';
import { SystemClipboard } from '../bridge/system-clipboard';
import { WorkspaceCommands } from '../bridge/workspace-commands';
import { SettingsStore } from '../services/settings/settings-store';
import { DocumentOperations } from './document-operations';
import { EditorStore } from './editor-store';
import { FolderSession } from './folder-session';
import { LiveTree } from './live-tree';
import {
  baseName,
  findDirNode,
  isSameOrInside,
  normalizeEntryName,
  parentDirWithin,
  remapPath,
  uniqueCopyName,
  withDefaultExtension,
} from './names';
import { SessionErrors } from './session-errors';
import { SessionGate } from './session-gate';
import { ViewerStore } from './viewer-store';
import { WorkspaceStore } from './workspace-store';

export type EntryKind = 'file' | 'folder';

export interface DeletePrompt {
  readonly path: string;
  readonly isDir: boolean;
  readonly name: string;
}

/**
 * What the sidebar does to the entries of the open folder: create, rename, copy, cut, paste and
 * delete, keeping the open document, the selection and the clipboard pointed at the right paths.
 * The exclusive rule is the caller's; leaving a dirty document is asked here, where it is known
 * whether the operation touches it.
 */
@Injectable({ providedIn: 'root' })
export class EntryOperations {
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly viewer = inject(ViewerStore);
  private readonly settings = inject(SettingsStore);
  private readonly commands = inject(WorkspaceCommands);
  private readonly clipboard = inject(SystemClipboard);
  private readonly documents = inject(DocumentOperations);
  private readonly folder = inject(FolderSession);
  private readonly gate = inject(SessionGate);
  private readonly errors = inject(SessionErrors);
  private readonly liveTree = inject(LiveTree);

  private readonly _deletePrompt = signal<DeletePrompt | null>(null);
  readonly deletePrompt = this._deletePrompt.asReadonly();

  /**
   * Creates an entry in the folder new entries go to and reveals it there. A file gets the
   * default extension when it has none and opens empty, which leaves the active document.
   */
  async create(kind: EntryKind, name: string): Promise<boolean> {
    const root = this.workspace.rootPath();
    const dir = this.workspace.createTargetDir();
    if (root === null || dir === null) {
      return false;
    }
    const normalized = this.validName(name);
    if (normalized === null) {
      return false;
    }
    if (kind === 'file' && !(await this.gate.canLeaveActiveDocument())) {
      return false;
    }
    this.liveTree.expectOwn([`${dir}/${kind === 'file' ? withDefaultExtension(normalized) : normalized}`]);
    try {
      if (kind === 'file') {
        const created = await this.commands.createFile(`${dir}/${withDefaultExtension(normalized)}`);
        await this.reveal(dir, root);
        this.workspace.setActiveFile(created);
        this.viewer.reset();
        this.editor.loadDocument('');
        this.settings.addRecentFile(created);
      } else {
        await this.commands.createDir(`${dir}/${normalized}`);
        await this.reveal(dir, root);
      }
      return true;
    } catch (err) {
      this.errors.report(err);
      return false;
    }
  }

  async rename(path: string, isDir: boolean, newName: string): Promise<boolean> {
    const root = this.workspace.rootPath();
    if (root === null) {
      return false;
    }
    const normalized = this.validName(newName);
    if (normalized === null) {
      return false;
    }
    const name = isDir ? normalized : withDefaultExtension(normalized);
    const target = `${parentDirWithin(path, root)}/${name}`;
    if (target === path) {
      return true;
    }
    this.liveTree.expectOwn([path, target]);
    try {
      const moved = await this.commands.moveEntry(path, target);
      this.remapAfterMove(path, moved);
      this.clearClipboardIfInside(path);
      await this.folder.reload();
      return true;
    } catch (err) {
      this.errors.report(err);
      return false;
    }
  }

  copy(path: string, isDir: boolean): void {
    this.workspace.setClipboard({ path, isDir, mode: 'copy' });
  }

  cut(path: string, isDir: boolean): void {
    this.workspace.setClipboard({ path, isDir, mode: 'cut' });
  }

  /** Copies or moves the clipboard's entry into `folder` under a name that does not clash. */
  async paste(folder: string): Promise<boolean> {
    const root = this.workspace.rootPath();
    const entry = this.workspace.clipboard();
    if (root === null || entry === null) {
      return false;
    }
    if (entry.isDir && isSameOrInside(folder, entry.path)) {
      this.errors.reportKey('errors.invalidTarget');
      return false;
    }
    if (entry.mode === 'cut' && parentDirWithin(entry.path, root) === folder) {
      this.workspace.setClipboard(null);
      return true;
    }
    const siblings = folder === root ? this.workspace.tree() : (findDirNode(this.workspace.tree(), folder)?.children ?? []);
    const name = uniqueCopyName(baseName(entry.path), new Set(siblings.map((n) => n.name.toLowerCase())));
    const target = `${folder}/${name}`;
    this.liveTree.expectOwn([entry.path, target]);
    try {
      if (entry.mode === 'cut') {
        const moved = await this.commands.moveEntry(entry.path, target);
        this.remapAfterMove(entry.path, moved);
        // The user may have copied or cut something else while the move ran; that stays.
        if (this.workspace.clipboard() === entry) {
          this.workspace.setClipboard(null);
        }
      } else {
        await this.commands.copyEntry(entry.path, target);
      }
      await this.folder.reload();
      if (folder !== root) {
        this.workspace.expandDir(folder);
      }
      return true;
    } catch (err) {
      this.errors.report(err);
      return false;
    }
  }

  async copyAbsolutePath(path: string): Promise<void> {
    try {
      await this.clipboard.writeText(path);
    } catch (err) {
      this.errors.report(err);
    }
  }

  requestDelete(path: string, isDir: boolean): void {
    this._deletePrompt.set({ path, isDir, name: baseName(path) });
  }

  cancelDelete(): void {
    this._deletePrompt.set(null);
  }

  /** Closes the delete prompt, yielding what it asked about (null when nothing was asked). */
  takeDeletePrompt(): DeletePrompt | null {
    const prompt = this._deletePrompt();
    this._deletePrompt.set(null);
    return prompt;
  }

  /** Deletes a confirmed entry; the open document goes with it when it lies inside. */
  async delete(prompt: DeletePrompt): Promise<void> {
    const active = this.workspace.activePath();
    const affected = active !== null && isSameOrInside(active, prompt.path);
    if (affected && !(await this.gate.canLeaveActiveDocument())) {
      return;
    }
    this.liveTree.expectOwn([prompt.path]);
    try {
      await this.commands.deleteEntry(prompt.path);
    } catch (err) {
      this.errors.report(err);
      return;
    }
    if (affected) {
      this.documents.drop();
    }
    const selected = this.workspace.selectedDir();
    if (selected !== null && isSameOrInside(selected, prompt.path)) {
      this.workspace.setSelectedDir(null);
    }
    this.clearClipboardIfInside(prompt.path);
    if (!prompt.isDir) {
      this.settings.removeRecentFile(prompt.path);
    }
    await this.folder.reload();
  }

  /** The name as it will be used, or null after reporting it as invalid. */
  private validName(name: string): string | null {
    const normalized = normalizeEntryName(name);
    if (normalized === null) {
      this.errors.reportKey('errors.invalidName');
    }
    return normalized;
  }

  /** Shows a new entry: the tree is listed again and a folder other than the root expands. */
  private async reveal(dir: string, root: string): Promise<void> {
    await this.folder.reload();
    if (dir !== root) {
      this.workspace.expandDir(dir);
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
    // Open Recent shows the entry under its new name, and opens it there.
    this.settings.renameRecent((path) => remapPath(path, from, to));
  }

  private clearClipboardIfInside(path: string): void {
    const entry = this.workspace.clipboard();
    if (entry !== null && isSameOrInside(entry.path, path)) {
      this.workspace.setClipboard(null);
    }
  }
}
