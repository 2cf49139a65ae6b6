import { Injectable, computed, inject, signal } from '@angular/core';
import { HomeFolder } from '../bridge/home-folder';
import { FileNode } from '../bridge/wire-records';
import { documentKind, editorLanguage, isPreviewable, typeLabel } from './file-types';
import { baseName, withTildeHome } from './names';

export const UNTITLED_NAME = 'Untitled';

export interface ClipboardEntry {
  readonly path: string;
  readonly isDir: boolean;
  readonly mode: 'copy' | 'cut';
}

/** What is open: folder, tree, active document, sidebar selection, in-app clipboard and error. */
@Injectable({ providedIn: 'root' })
export class WorkspaceStore {
  private readonly home = inject(HomeFolder);
  private readonly _rootPath = signal<string | null>(null);
  private readonly _tree = signal<readonly FileNode[]>([]);
  private readonly _activePath = signal<string | null>(null);
  private readonly _isUntitled = signal(false);
  private readonly _selectedDir = signal<string | null>(null);
  private readonly _clipboard = signal<ClipboardEntry | null>(null);
  private readonly _expandedDirs = signal<ReadonlySet<string>>(new Set());
  private readonly _error = signal<string | null>(null);
  private _folderGeneration = 0;

  readonly rootPath = this._rootPath.asReadonly();
  readonly tree = this._tree.asReadonly();
  readonly activePath = this._activePath.asReadonly();
  readonly isUntitled = this._isUntitled.asReadonly();
  readonly selectedDir = this._selectedDir.asReadonly();
  readonly clipboard = this._clipboard.asReadonly();
  readonly expandedDirs = this._expandedDirs.asReadonly();
  readonly error = this._error.asReadonly();

  readonly isFolderOpen = computed(() => this._rootPath() !== null);
  readonly hasDocument = computed(() => this._activePath() !== null || this._isUntitled());
  readonly hasWorkspace = computed(
    () => this._rootPath() !== null || this._activePath() !== null || this._isUntitled(),
  );
  readonly activeKind = computed(() => documentKind(this._activePath()));
  readonly activeLanguage = computed(() => editorLanguage(this._activePath()));
  readonly supportsPreview = computed(() => this.activeKind() === 'text' && isPreviewable(this._activePath()));
  readonly activeTypeLabel = computed(() => typeLabel(this._activePath()));
  readonly activeFileName = computed(() => {
    const path = this._activePath();
    if (path !== null) {
      return baseName(path);
    }
    return this._isUntitled() ? UNTITLED_NAME : null;
  });
  readonly folderName = computed(() => {
    const root = this._rootPath();
    return root === null ? null : baseName(root);
  });
  readonly createTargetDir = computed(() => this._selectedDir() ?? this._rootPath());
  readonly breadcrumbs = computed<readonly string[]>(() => {
    const path = this._activePath();
    const root = this._rootPath();
    // The home folder opened as the workspace shows as "~", the way file managers name it.
    const folder = root !== null && withTildeHome(root.replace(/\/+$/, ''), this.home.path()) === '~' ? '~' : this.folderName();
    if (path === null) {
      if (this._isUntitled()) {
        return [UNTITLED_NAME];
      }
      return folder !== null ? [folder] : [];
    }
    if (root !== null && folder !== null) {
      const normalized = path.replace(/\\/g, '/');
      const prefix = `${root.replace(/\/+$/, '')}/`;
      if (normalized.startsWith(prefix)) {
        const below = normalized.slice(prefix.length).split('/').filter((p) => p.length > 0);
        return [folder, ...below];
      }
    }
    return [baseName(path)];
  });

  /**
   * Counts the folder sessions begun and ended: opening a folder or a single file and clearing the
   * workspace each move it on, so a tree listed for an earlier session can be recognised as stale.
   */
  get folderGeneration(): number {
    return this._folderGeneration;
  }

  openFolderWorkspace(root: string, tree: readonly FileNode[]): void {
    this._folderGeneration++;
    this._rootPath.set(root);
    this._tree.set(tree);
    this._activePath.set(null);
    this._selectedDir.set(null);
    this._clipboard.set(null);
    this._error.set(null);
    this._isUntitled.set(false);
    this._expandedDirs.set(new Set());
  }

  openSingleFile(path: string): void {
    this._folderGeneration++;
    this._rootPath.set(null);
    this._tree.set([]);
    this._activePath.set(path);
    this._selectedDir.set(null);
    this._clipboard.set(null);
    this._error.set(null);
    this._isUntitled.set(false);
    this._expandedDirs.set(new Set());
  }

  setTree(tree: readonly FileNode[]): void {
    this._tree.set(tree);
  }

  setActiveFile(path: string): void {
    this._activePath.set(path);
    this._isUntitled.set(false);
    this._error.set(null);
  }

  startUntitled(): void {
    this._activePath.set(null);
    this._isUntitled.set(true);
    this._error.set(null);
  }

  clearDocument(): void {
    this._activePath.set(null);
    this._isUntitled.set(false);
  }

  clearWorkspace(): void {
    this._folderGeneration++;
    this._rootPath.set(null);
    this._tree.set([]);
    this._activePath.set(null);
    this._isUntitled.set(false);
    this._selectedDir.set(null);
    this._clipboard.set(null);
    this._expandedDirs.set(new Set());
    this._error.set(null);
  }

  collapseAllDirs(): void {
    this._expandedDirs.set(new Set());
    this._selectedDir.set(null);
  }

  setSelectedDir(path: string | null): void {
    this._selectedDir.set(path);
  }

  setClipboard(entry: ClipboardEntry | null): void {
    this._clipboard.set(entry);
  }

  setError(message: string | null): void {
    this._error.set(message);
  }

  expandDir(path: string): void {
    if (!this._expandedDirs().has(path)) {
      this._expandedDirs.set(new Set([...this._expandedDirs(), path]));
    }
  }

  toggleDir(path: string): void {
    const next = new Set(this._expandedDirs());
    if (!next.delete(path)) {
      next.add(path);
    }
    this._expandedDirs.set(next);
  }
}
