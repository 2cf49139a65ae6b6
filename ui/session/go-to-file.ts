import { Injectable, computed, effect, inject, signal, untracked } from '@angular/core';
import type { FileNode } from '../bridge/wire-records';
import { FuzzyTarget, fuzzyTarget } from './fuzzy-match';
import { WorkspaceStore } from './workspace-store';

/** How many recently opened files the picker remembers for an empty query. */
const RECENT_LIMIT = 20;

function collectFiles(nodes: readonly FileNode[], cut: number, out: FuzzyTarget[], paths: string[]): void {
  for (const node of nodes) {
    if (node.isDir) {
      collectFiles(node.children, cut, out, paths);
    } else {
      out.push(fuzzyTarget(node.path.slice(cut)));
      paths.push(node.path);
    }
  }
}

/**
 * Go to File: whether the picker is open, every file of the tree made ready for fuzzy matching
 * (by its path below the folder), and the files opened lately in this folder, latest first.
 */
@Injectable({ providedIn: 'root' })
export class GoToFile {
  private readonly workspace = inject(WorkspaceStore);
  private readonly _open = signal(false);
  private readonly _recent = signal<readonly string[]>([]);
  readonly isOpen = this._open.asReadonly();
  readonly recent = this._recent.asReadonly();

  /** The tree's files in tree order, each with its absolute path at the same index. */
  readonly files = computed(() => {
    const root = this.workspace.rootPath();
    const targets: FuzzyTarget[] = [];
    const paths: string[] = [];
    if (root !== null) collectFiles(this.workspace.tree(), root.length + 1, targets, paths);
    return { targets, paths };
  });

  constructor() {
    effect(() => {
      const root = this.workspace.rootPath();
      untracked(() => {
        this._recent.set([]);
        this._open.set(false);
      });
      return root;
    });
    effect(() => {
      const active = this.workspace.activePath();
      if (active === null || this.workspace.rootPath() === null) return;
      untracked(() => this._recent.update((list) => [active, ...list.filter((p) => p !== active)].slice(0, RECENT_LIMIT)));
    });
  }

  show(): void {
    if (this.workspace.isFolderOpen()) this._open.set(true);
  }

  close(): void {
    this._open.set(false);
  }
}
