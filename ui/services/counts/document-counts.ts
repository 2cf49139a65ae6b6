import { DestroyRef, effect, inject, Injectable, signal, untracked } from '@angular/core';
import { TranslateService } from '@ngx-translate/core';
import { EditorStore } from '../../session/editor-store';
import type { CountReply, CountRequest } from './counts-messages';
import { countText, readingMinutes, TextCounts } from './text-counts';
import { QuietTime } from '../quiet-time';
import { PAUSE_WORK } from '../pause-work';
import { connectDocumentService } from '../document-worker/document-worker';

/** Quiet time after an edit before the document is counted again. */
export const COUNT_DELAY_MS = 250;

/** Something that answers count requests: the document worker, or this thread where workers are missing. */
export interface Counter {
  count(request: CountRequest): Promise<CountReply>;
  dispose(): void;
}

function workerCounter(): Counter | null {
  const worker = connectDocumentService('counts');
  if (worker === null) return null;
  const waiting = new Map<number, (reply: CountReply) => void>();
  worker.addEventListener('message', (event: MessageEvent<CountReply>) => {
    waiting.get(event.data.id)?.(event.data);
    waiting.delete(event.data.id);
  });
  return {
    count: (request) =>
      new Promise((resolve) => {
        waiting.set(request.id, resolve);
        worker.postMessage(request);
      }),
    dispose: () => worker.terminate(),
  };
}

/** Counts on this thread; for environments without workers. */
export function localCounter(): Counter {
  const segmenters = new Map<string, Intl.Segmenter>();
  const segmenter = (locale: string) => {
    let found = segmenters.get(locale);
    if (!found) segmenters.set(locale, (found = new Intl.Segmenter(locale, { granularity: 'word' })));
    return found;
  };
  return {
    count: ({ id, locale, text, selection }) =>
      Promise.resolve({
        id,
        document: countText(text, segmenter(locale)),
        selection: selection === null ? null : countText(selection, segmenter(locale)),
      }),
    dispose: () => undefined,
  };
}

/** Where the counts come from; tests replace it. */
export const COUNTER_FACTORY = { create: (): Counter => workerCounter() ?? localCounter() };

/**
 * The open document's counts for the footer. Counting waits for a pause in
 * typing (on a long document, as long as the last count took) and runs in a
 * worker, one request at a time: while one is out, only the newest text waits,
 * so a burst of edits to a long document costs one or two counts and never a
 * moment of the editor's time.
 */
@Injectable({ providedIn: 'root' })
export class DocumentCounts {
  private readonly editor = inject(EditorStore);
  private readonly translate = inject(TranslateService);
  private readonly counter = COUNTER_FACTORY.create();
  private readonly _document = signal<TextCounts | null>(null);
  private readonly _selection = signal<TextCounts | null>(null);
  /** Null until the document has been counted once. */
  readonly document = this._document.asReadonly();
  /** Null when nothing is selected. */
  readonly selection = this._selection.asReadonly();

  private cancelWait: (() => void) | null = null;
  private inFlight = false;
  private queued: Omit<CountRequest, 'id'> | null = null;
  private nextId = 0;
  private readonly quiet = new QuietTime(COUNT_DELAY_MS);

  constructor() {
    effect(() => {
      const text = this.editor.content();
      const selection = this.editor.selectedText();
      untracked(() => this.schedule(text, selection));
    });
    inject(DestroyRef).onDestroy(() => {
      this.cancelWait?.();
      this.counter.dispose();
    });
  }

  /** Whole minutes to read the document. */
  readingMinutes(): number {
    return readingMinutes(this._document()?.words ?? 0);
  }

  private schedule(text: string, selection: string | null): void {
    this.cancelWait?.();
    if (selection === null) this._selection.set(null);
    this.cancelWait = PAUSE_WORK.after(this.quiet.delay, () => {
      this.cancelWait = null;
      this.queued = { locale: this.translate.getCurrentLang() || 'en', text, selection };
      this.sendQueued();
    });
  }

  private sendQueued(): void {
    if (this.inFlight || this.queued === null) return;
    const request: CountRequest = { ...this.queued, id: this.nextId++ };
    this.queued = null;
    this.inFlight = true;
    const counted = this.quiet.start();
    void this.counter.count(request).then(
      (reply) => {
        counted();
        this.inFlight = false;
        // A newer text waiting means these counts are already stale.
        if (this.queued === null) {
          this._document.set(reply.document);
          this._selection.set(reply.selection);
        }
        this.sendQueued();
      },
      () => {
        this.inFlight = false;
        this.sendQueued();
      },
    );
  }
}
