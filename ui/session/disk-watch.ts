import { Injectable, effect, inject, untracked } from '@angular/core';
import { NativeBridge } from '../bridge/native-bridge';
import { WatchCommands } from '../bridge/watch-commands';
import { WatchEvent } from '../bridge/wire-records';
import { parentDir } from './names';
import { WorkspaceStore } from './workspace-store';

/** At most one batch of changes per this many milliseconds reaches the session. */
export const WATCH_BATCH_MS = 100;

/** What is watched: a folder with everything below it, or one file through its folder. */
export type WatchTarget = { readonly folder: string } | { readonly file: string } | null;

/** A batch of changes on disk, with the paths in the order they were first reported. */
export interface DiskChanges {
  readonly paths: ReadonlySet<string>;
  /** The notifier dropped changes or could not name them: anything may have changed. */
  readonly overflow: boolean;
}

export type DiskChangesListener = (changes: DiskChanges) => void;

/**
 * The one folder watch of the session. It follows what the session shows (the folder, or the
 * single file's folder filtered to that file) and hands the changes on in batches, so a git
 * checkout of thousands of files costs a few updates, not thousands.
 */
@Injectable({ providedIn: 'root' })
export class DiskWatch {
  private readonly bridge = inject(NativeBridge);
  private readonly watches = inject(WatchCommands);
  private readonly listeners = new Set<DiskChangesListener>();

  private target: WatchTarget = null;
  private watchId: Promise<number | null> = Promise.resolve(null);
  /** Bumped on every change of target, so a late event of the old watch is dropped. */
  private generation = 0;
  private pending = new Set<string>();
  private overflow = false;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor() {
    const workspace = inject(WorkspaceStore);
    effect(() => {
      const root = workspace.rootPath();
      const active = workspace.activePath();
      const target: WatchTarget = root !== null ? { folder: root } : active !== null ? { file: active } : null;
      untracked(() => this.follow(target));
    });
  }

  subscribe(listener: DiskChangesListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Watches `target` from now on; the same target again changes nothing. */
  follow(target: WatchTarget): void {
    if (!this.bridge.isDesktop || sameTarget(target, this.target)) {
      return;
    }
    this.target = target;
    const generation = ++this.generation;
    this.pending.clear();
    this.overflow = false;
    const previous = this.watchId;
    this.watchId = (async () => {
      const id = await previous;
      if (id !== null) {
        await this.watches.stop(id).catch(() => undefined);
      }
      if (target === null || generation !== this.generation) {
        return null;
      }
      const file = 'file' in target ? target.file : null;
      const path = file === null ? (target as { folder: string }).folder : parentDir(file);
      try {
        return await this.watches.start(path, file === null, (event) => this.receive(generation, file, event));
      } catch (err) {
        console.warn('ruvo: failed to watch for changes on disk', err);
        return null;
      }
    })();
  }

  private receive(generation: number, file: string | null, event: WatchEvent): void {
    if (generation !== this.generation || event.kind === 'access') {
      return;
    }
    if (event.kind === 'other') {
      this.overflow = file === null || event.paths.length === 0 || event.paths.includes(file);
    }
    for (const path of event.paths) {
      if (file === null || path === file) {
        this.pending.add(path);
      }
    }
    if ((this.pending.size > 0 || this.overflow) && this.timer === null) {
      this.timer = setTimeout(() => this.deliver(), WATCH_BATCH_MS);
    }
  }

  private deliver(): void {
    this.timer = null;
    const changes: DiskChanges = { paths: this.pending, overflow: this.overflow };
    this.pending = new Set();
    this.overflow = false;
    if (changes.paths.size === 0 && !changes.overflow) {
      return;
    }
    for (const listener of [...this.listeners]) {
      listener(changes);
    }
  }
}

function sameTarget(a: WatchTarget, b: WatchTarget): boolean {
  if (a === null || b === null) {
    return a === b;
  }
  return 'folder' in a ? 'folder' in b && a.folder === b.folder : 'file' in b && a.file === b.file;
}
