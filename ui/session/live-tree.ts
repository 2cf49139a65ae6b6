import { Injectable, inject } from '@angular/core';
import { WorkspaceCommands } from '../bridge/workspace-commands';
import { DiskChanges, DiskWatch } from './disk-watch';
import { FolderSession } from './folder-session';
import { isSameOrInside } from './names';
import { childrenOf, foldersToList, graftSubtree, mergeListing } from './tree-patch';
import { WorkspaceStore } from './workspace-store';

/**
 * Beyond this many changed folders in one batch the whole tree is walked once instead: one walk of
 * a project costs about as much as this many single-folder listings (see bench/live_tree.mjs).
 */
export const FULL_WALK_FROM = 32;
/** How long the changes of Ruvo's own entry operations and saves are expected from the watch. */
export const OWN_CHANGE_MS = 2000;

/**
 * Keeps the sidebar's tree in step with the disk: each batch of changes lists only the folders it
 * touched, and the tree is patched in place, so expanded folders, the selection, the scroll
 * position and a name being edited all stay. Changes that Ruvo's own operations made (and
 * refreshed the tree for already) are not listed a second time.
 */
@Injectable({ providedIn: 'root' })
export class LiveTree {
  private readonly workspace = inject(WorkspaceStore);
  private readonly commands = inject(WorkspaceCommands);
  private readonly folder = inject(FolderSession);
  private readonly own = new Map<string, number>();
  private running: Promise<void> = Promise.resolve();

  constructor() {
    inject(DiskWatch).subscribe((changes) => {
      this.running = this.running.then(() => this.apply(changes));
    });
  }

  /** Paths that Ruvo itself is about to change (an entry, a folder with everything in it, a saved file). */
  expectOwn(paths: readonly string[]): void {
    const until = Date.now() + OWN_CHANGE_MS;
    for (const path of paths) {
      this.own.set(path, until);
    }
  }

  /** Settles once every batch received so far is in the tree; for tests. */
  settled(): Promise<void> {
    return this.running;
  }

  private isOwn(path: string, now: number): boolean {
    for (const [own, until] of this.own) {
      if (until < now) {
        this.own.delete(own);
      } else if (isSameOrInside(path, own)) {
        return true;
      }
    }
    return false;
  }

  private async apply(changes: DiskChanges): Promise<void> {
    const root = this.workspace.rootPath();
    if (root === null) {
      return;
    }
    if (changes.overflow) {
      await this.folder.reload();
      return;
    }
    const now = Date.now();
    const paths = [...changes.paths].filter((path) => !this.isOwn(path, now));
    const folders = foldersToList(this.workspace.tree(), root, paths);
    if (folders.length >= FULL_WALK_FROM) {
      await this.folder.reload();
      return;
    }
    const added: string[] = [];
    for (const folder of folders) {
      if (this.workspace.rootPath() !== root) {
        return;
      }
      if (childrenOf(this.workspace.tree(), root, folder) === null) {
        continue; // gone with a folder listed before it
      }
      const listing = await this.commands.listFolder(folder).catch(() => null);
      if (listing === null || this.workspace.rootPath() !== root) {
        continue; // gone meanwhile: its own folder's listing drops it
      }
      const merged = mergeListing(this.workspace.tree(), root, folder, listing);
      this.workspace.setTree(merged.tree);
      added.push(...merged.added);
    }
    if (added.length >= FULL_WALK_FROM) {
      await this.folder.reload(); // a checkout that brought many folders: one walk beats a listing each
      return;
    }
    for (const folder of added) {
      const subtree = await this.commands.listFolder(folder, true).catch(() => null);
      if (subtree !== null && this.workspace.rootPath() === root) {
        this.workspace.setTree(graftSubtree(this.workspace.tree(), root, folder, subtree));
      }
    }
    const selected = this.workspace.selectedDir();
    if (selected !== null && selected !== root && childrenOf(this.workspace.tree(), root, selected) === null) {
      this.workspace.setSelectedDir(null);
    }
  }
}
