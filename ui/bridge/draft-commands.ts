import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';
import { DraftWriteReply } from './draft-write-messages';
import { Draft, DraftInfo, DraftListing, DraftMeta } from './wire-records';

/** Makes the worker that sends drafts; a seam for tests, which have no worker. */
export const draftWorkerFactory = {
  create: (): Worker => new Worker(new URL('./draft-write.worker', import.meta.url), { type: 'module', name: 'ruvo-drafts' }),
};

/** A drafts worker with nothing to write for this long is ended; the next draft starts another. */
export const DRAFT_WORKER_IDLE_MS = 60_000;

/**
 * The native drafts store: unsaved text kept in the application's data folder until it is saved
 * or dropped. Writes go through a worker, so a large draft never holds up the page; where no
 * worker can be made they go through the bridge like every other command.
 */
@Injectable({ providedIn: 'root' })
export class DraftCommands {
  private readonly bridge = inject(NativeBridge);
  /** Undefined until a draft needs one (or after it was ended idle); null where no worker can be made. */
  private worker: Worker | null | undefined;
  private idle: ReturnType<typeof setTimeout> | null = null;
  private nextId = 1;
  private readonly waiting = new Map<number, { resolve: (info: DraftInfo) => void; reject: (error: string) => void }>();

  write(key: string, content: string, meta: DraftMeta): Promise<DraftInfo> {
    const worker = this.writer();
    if (worker === null) {
      return this.bridge.invoke('drafts:write', { key, content, meta });
    }
    if (this.idle !== null) clearTimeout(this.idle);
    this.idle = null;
    const id = this.nextId++;
    return new Promise<DraftInfo>((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      worker.postMessage({ id, key, content, meta });
    });
  }

  private writer(): Worker | null {
    if (this.worker !== undefined) return this.worker;
    let worker: Worker;
    try {
      if (!this.bridge.isDesktop || typeof Worker === 'undefined') return (this.worker = null);
      worker = draftWorkerFactory.create();
    } catch (err) {
      console.warn('ruvo: drafts go through the page, no worker', err);
      return (this.worker = null);
    }
    worker.addEventListener('message', ({ data }: MessageEvent<DraftWriteReply>) => {
      const waiting = this.waiting.get(data.id);
      this.waiting.delete(data.id);
      if ('ok' in data) waiting?.resolve(data.ok);
      else waiting?.reject(data.error);
      // A worker is a thread and a JavaScript heap of its own: it is not kept through a long pause.
      if (this.waiting.size === 0 && this.worker === worker) {
        if (this.idle !== null) clearTimeout(this.idle);
        this.idle = setTimeout(() => {
          this.idle = null;
          if (this.waiting.size > 0 || this.worker !== worker) return;
          worker.terminate();
          this.worker = undefined;
        }, DRAFT_WORKER_IDLE_MS);
      }
    });
    // A worker that cannot run: what it holds fails, and later drafts go through the page.
    worker.addEventListener('error', (event) => {
      console.warn('ruvo: the drafts worker failed', event.message);
      worker.terminate();
      if (this.worker === worker) this.worker = null;
      for (const { reject } of this.waiting.values()) reject('draftWriteFailed: worker failed');
      this.waiting.clear();
    });
    return (this.worker = worker);
  }

  list(): Promise<DraftListing> {
    return this.bridge.invoke('drafts:list');
  }

  read(key: string): Promise<Draft> {
    return this.bridge.invoke('drafts:read', { key });
  }

  remove(key: string): Promise<boolean> {
    return this.bridge.invoke('drafts:remove', { key });
  }
}
