import { DestroyRef, Injectable, effect, inject, untracked } from '@angular/core';
import { DraftCommands } from '../bridge/draft-commands';
import { NativeBridge } from '../bridge/native-bridge';
import { EditorStore } from './editor-store';
import { WorkspaceStore } from './workspace-store';

/** A draft is written at most this long after the keystroke it holds. */
export const DRAFT_DELAY_MS = 1000;
/** Of that delay, the part that may wait for the page to be idle, so a draft never lands between keystrokes. */
const IDLE_SHARE_MS = 150;

/** A fresh draft key: 16 lowercase hex digits. */
export function newDraftKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

function whenIdle(run: () => void, timeout: number): void {
  const idle = (globalThis as { requestIdleCallback?: (cb: () => void, o: { timeout: number }) => number })
    .requestIdleCallback;
  if (idle) idle(run, { timeout });
  else setTimeout(run, 0);
}

/**
 * Keeps the unsaved text of the open document (Untitled too) in the drafts store, so a crash
 * loses at most the last second of typing. Each document gets its own key when it takes the
 * editor; a draft is written from a timer, never from a keystroke, and only while the key still
 * belongs to the document whose text it holds. A save or a discard removes it.
 */
@Injectable({ providedIn: 'root' })
export class DraftKeeper {
  private readonly editor = inject(EditorStore);
  private readonly workspace = inject(WorkspaceStore);
  private readonly drafts = inject(DraftCommands);
  private readonly bridge = inject(NativeBridge);

  private key = newDraftKey();
  private keyDocument = -1;
  /** A draft under `key` may exist on disk. */
  private written = false;
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** Writes and removals go out one at a time, in order. */
  private queue: Promise<unknown> = Promise.resolve();
  private destroyed = false;

  constructor() {
    if (!this.bridge.isDesktop) {
      return;
    }
    // A draft that comes due after the keeper is gone would write for a session that has ended.
    inject(DestroyRef).onDestroy(() => {
      this.destroyed = true;
      this.cancelTimer();
    });
    effect(() => {
      const documentId = this.editor.documentId();
      const dirty = this.editor.isDirty();
      const keep = this.workspace.hasDocument() && this.workspace.activeKind() === 'text';
      this.editor.content();
      untracked(() => this.follow(documentId, dirty && keep));
    });
  }

  /** The document now in the editor continues a recovered draft: its writes replace that draft. */
  adopt(key: string): void {
    this.cancelTimer();
    this.key = key;
    this.keyDocument = this.editor.documentId();
    this.written = true;
    this.schedule();
  }

  /** Drops the open document's draft now (its edits were discarded, e.g. at quit). */
  discard(): Promise<void> {
    this.cancelTimer();
    return this.removeWritten();
  }

  /** Settles once every write and removal asked for so far is done; for tests and the bench. */
  idle(): Promise<unknown> {
    return this.queue;
  }

  private follow(documentId: number, dirty: boolean): void {
    if (documentId !== this.keyDocument) {
      // Another document took the editor: whatever the last one left was saved or discarded.
      this.cancelTimer();
      void this.removeWritten();
      this.key = newDraftKey();
      this.keyDocument = documentId;
    }
    if (dirty) {
      this.schedule();
    } else {
      this.cancelTimer();
      void this.removeWritten();
    }
  }

  private schedule(): void {
    if (this.timer !== null) {
      return;
    }
    const documentId = this.keyDocument;
    this.timer = setTimeout(
      () =>
        whenIdle(() => {
          this.timer = null;
          this.write(documentId);
        }, IDLE_SHARE_MS),
      DRAFT_DELAY_MS - IDLE_SHARE_MS,
    );
  }

  private write(documentId: number): void {
    if (this.destroyed) {
      return;
    }
    if (documentId !== this.editor.documentId() || documentId !== this.keyDocument) {
      return;
    }
    // While the keys keep coming the editor reads its text back only when they pause: a writer
    // typing on without one would leave the draft at the burst's first key. The draft reads the
    // editor's text itself; the new text schedules the next draft.
    this.editor.sync();
    // The text and the key are taken together, and only for the document the key was made for.
    if (!this.editor.isDirty()) {
      return;
    }
    const key = this.key;
    const content = this.editor.content();
    const meta = { path: this.workspace.activePath() };
    this.written = true;
    this.queue = this.queue.then(() =>
      this.drafts.write(key, content, meta).catch((err) => console.warn('ruvo: failed to write a draft', err)),
    );
  }

  private removeWritten(): Promise<void> {
    if (!this.written) {
      return Promise.resolve();
    }
    this.written = false;
    const key = this.key;
    const removal = this.queue.then(() =>
      this.drafts.remove(key).catch((err) => console.warn('ruvo: failed to remove a draft', err)),
    );
    this.queue = removal;
    return removal.then(() => undefined);
  }

  private cancelTimer(): void {
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
  }
}
