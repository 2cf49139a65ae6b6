import { Injectable, effect, inject, signal, untracked } from '@angular/core';
import { NativeBridge } from '../bridge/native-bridge';
import { HistoryCommands } from '../bridge/history-commands';
import { WorkspaceCommands } from '../bridge/workspace-commands';
import { Fingerprint } from '../bridge/wire-records';
import { rejectionMessage } from './describe-error';
import { DiskWatch } from './disk-watch';
import { EditorStore } from './editor-store';
import { WorkspaceStore } from './workspace-store';

/** How long the footer's notice about a change on disk stays. */
export const NOTICE_MS = 4000;

export type DiskNotice = 'reloaded' | 'deleted';

/** The overwrite question: the file changed on disk since it was loaded or last saved. */
export interface OverwritePrompt {
  readonly fileName: string;
}

/** Two fingerprints of the same content; a touch that keeps the bytes changes only the time. */
export function sameContent(a: Fingerprint, b: Fingerprint): boolean {
  return a.size === b.size && a.hash === b.hash;
}

/**
 * The open text document against its file on disk. It remembers the fingerprint of what was
 * loaded or last saved; a change by another program reloads a clean document in place, raises the
 * bar over a dirty one, and makes the next save ask before overwriting. A file that goes away
 * leaves the text open as unsaved. Ruvo's own saves never look like a change: the checks wait
 * while a save runs and compare against the fingerprint the save left.
 */
@Injectable({ providedIn: 'root' })
export class ExternalChanges {
  private readonly workspace = inject(WorkspaceStore);
  private readonly editor = inject(EditorStore);
  private readonly commands = inject(WorkspaceCommands);
  private readonly bridge = inject(NativeBridge);
  private readonly history = inject(HistoryCommands);

  private readonly _notice = signal<DiskNotice | null>(null);
  private readonly _conflict = signal(false);
  private readonly _overwritePrompt = signal<OverwritePrompt | null>(null);

  /** The footer's brief word on what happened on disk. */
  readonly notice = this._notice.asReadonly();
  /** The file changed on disk while the editor holds unsaved edits: the bar above the editor shows. */
  readonly conflict = this._conflict.asReadonly();
  readonly overwritePrompt = this._overwritePrompt.asReadonly();

  private path: string | null = null;
  private known: Fingerprint | null = null;
  /** Counts saves and loads; a check that saw one of them start is run again. */
  private epoch = 0;
  private checking: Promise<void> | null = null;
  private recheck = false;
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;
  private overwriteResolver: ((overwrite: boolean) => void) | null = null;

  constructor() {
    inject(DiskWatch).subscribe((changes) => {
      const path = this.path;
      if (path !== null && (changes.overflow || changes.paths.has(path))) {
        void this.check();
      }
    });
    // A document that leaves the editor takes its fingerprint, bar and notice with it.
    // A document renamed or moved by Ruvo follows its new path.
    let shownDocument = this.editor.documentId();
    effect(() => {
      const documentId = this.editor.documentId();
      const path = this.workspace.activePath();
      untracked(() => {
        const renamed = documentId === shownDocument && path !== null && this.path !== null;
        shownDocument = documentId;
        if (path === this.path) {
          return;
        }
        if (renamed && this.workspace.activeKind() === 'text') {
          void this.loaded(path);
        } else {
          this.forget();
        }
      });
    });
  }

  /** A text document was loaded from `path`: its fingerprint now is what later ones compare with. */
  async loaded(path: string): Promise<void> {
    this.forget();
    this.path = path;
    await this.remember(path);
  }

  /** A save of `path` finished: the disk holds the editor's text now. */
  async saved(path: string): Promise<void> {
    this.path = path;
    this._conflict.set(false);
    await this.remember(path);
  }

  /** Marks the start of a save, so a check racing with it is not taken for a change. */
  saving(): void {
    this.epoch++;
  }

  /**
   * Before a save over `path`: true when it may write. A file changed since it was loaded or last
   * saved asks first; a file that is gone is written back without asking.
   */
  async mayOverwrite(path: string): Promise<boolean> {
    return (await this.overwriteCheck(path)) !== 'cancel';
  }

  /**
   * mayOverwrite, telling a plain write ("write") from one the user let replace a newer file
   * ("overwrite"). The text loaded before the other program's change goes to the local history.
   */
  async overwriteCheck(path: string): Promise<'write' | 'overwrite' | 'cancel'> {
    if (!this.bridge.isDesktop || path !== this.path || this.known === null) {
      return 'write';
    }
    const now = await this.commands.statFile(path).catch(() => null);
    if (now === null || sameContent(now, this.known)) {
      return 'write';
    }
    this.keepLoaded(path);
    const overwrite = await new Promise<boolean>((resolve) => {
      this.overwriteResolver = resolve;
      this._overwritePrompt.set({ fileName: this.workspace.activeFileName() ?? path });
    });
    return overwrite ? 'overwrite' : 'cancel';
  }

  resolveOverwrite(overwrite: boolean): void {
    const resolve = this.overwriteResolver;
    this.overwriteResolver = null;
    this._overwritePrompt.set(null);
    resolve?.(overwrite);
  }

  /** "Keep my version": the bar goes; the disk's version is taken as seen, so the next save does not ask again. */
  async keepMine(): Promise<void> {
    this._conflict.set(false);
    if (this.path !== null) {
      await this.remember(this.path);
    }
  }

  /** Runs one check of the file at a time; a change that arrives meanwhile checks again after it. */
  check(): Promise<void> {
    if (this.checking !== null) {
      this.recheck = true;
      return this.checking;
    }
    this.checking = (async () => {
      do {
        this.recheck = false;
        await this.checkOnce();
      } while (this.recheck);
      this.checking = null;
    })();
    return this.checking;
  }

  private async checkOnce(): Promise<void> {
    const path = this.path;
    if (path === null || this.known === null) {
      return;
    }
    await this.saveFinished();
    const epoch = this.epoch;
    let now: Fingerprint | null;
    try {
      now = await this.commands.statFile(path);
    } catch (err) {
      now = null;
      if (!rejectionMessage(err).startsWith('notFound')) {
        return; // unreadable for now: the next change looks again
      }
    }
    if (path !== this.path || epoch !== this.epoch || this.editor.saving()) {
      this.recheck = path === this.path;
      return;
    }
    if (now === null) {
      if (!this.editor.detached()) {
        this.editor.markDetached();
        this.show('deleted');
      }
      return;
    }
    if (sameContent(now, this.known) && !this.editor.detached()) {
      this.known = now;
      return;
    }
    if (!sameContent(now, this.known)) {
      this.keepLoaded(path);
    }
    this.editor.sync();
    if (this.editor.isDirty()) {
      this._conflict.set(true);
      return;
    }
    await this.reloadClean(path, now);
  }

  /** Reads the file again into a clean editor, keeping the view. */
  private async reloadClean(path: string, seen: Fingerprint): Promise<void> {
    const epoch = this.epoch;
    const text = await this.commands.readFile(path).catch(() => null);
    this.editor.sync();
    if (text === null || path !== this.path || epoch !== this.epoch || this.editor.isDirty()) {
      this.recheck = text !== null && path === this.path;
      return;
    }
    this.known = seen;
    this.editor.reloadDocument(text);
    this.show('reloaded');
  }

  /** "Reload" over unsaved edits, once the user agreed to drop them. */
  async reloadDropping(): Promise<void> {
    const path = this.path;
    if (path === null) {
      return;
    }
    this.epoch++;
    try {
      const seen = await this.commands.statFile(path);
      const text = await this.commands.readFile(path);
      if (path === this.path) {
        this.known = seen;
        this._conflict.set(false);
        this.editor.reloadDocument(text);
        this.show('reloaded');
      }
    } catch {
      // Gone again meanwhile: the watch reports it.
    }
  }

  /**
   * Another program replaced what the editor loaded or last saved: that text goes to the local
   * history. The native side keeps nothing twice, so a change seen again costs nothing.
   */
  private keepLoaded(path: string): void {
    void this.history.keep(path, this.editor.savedContent()).catch((err: unknown) => {
      console.warn('ruvo: failed to keep the version another program replaced', err);
    });
  }

  private async remember(path: string): Promise<void> {
    this.epoch++;
    const fingerprint = await this.commands.statFile(path).catch(() => null);
    if (path === this.path) {
      this.known = fingerprint;
    }
  }

  private async saveFinished(): Promise<void> {
    while (this.editor.saving()) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  private forget(): void {
    this.path = null;
    this.known = null;
    this.epoch++;
    this._conflict.set(false);
    this.resolveOverwrite(false);
  }

  private show(notice: DiskNotice): void {
    this._notice.set(notice);
    if (this.noticeTimer !== null) {
      clearTimeout(this.noticeTimer);
    }
    this.noticeTimer = setTimeout(() => {
      this.noticeTimer = null;
      this._notice.set(null);
    }, NOTICE_MS);
  }
}
