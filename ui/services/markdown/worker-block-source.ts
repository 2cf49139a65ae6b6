import type { HighlightTheme } from './code-highlighter';
import type { BlockRender, BlockSource, OnBlockRun, PendingHighlight, PreviewBlock } from './markdown-block-renderer';
import type { WireBlock, WireRender, WorkerReply, WorkerRequest } from './worker-messages';
import type { WorkerPort } from '../document-worker/document-worker';

interface Waiting {
  resolve(value: BlockRender | boolean): void;
  reject(error: Error): void;
  onRun?: OnBlockRun;
}

/**
 * Block renders from a worker. A worker that fails to start or dies rejects
 * every waiting and later request, so the caller can turn to another source.
 */
export class WorkerBlockSource implements BlockSource {
  readonly where = 'worker';
  private readonly waiting = new Map<number, Waiting>();
  private nextId = 0;
  private broken: Error | null = null;
  /** The HTML of every block of the last render's answer: later answers leave it out. */
  private known = new Map<string, string>();

  constructor(private readonly worker: WorkerPort) {
    worker.addEventListener('message', (event: MessageEvent<WorkerReply>) => {
      const reply = event.data;
      const waiting = this.waiting.get(reply.id);
      if (!waiting) return;
      if ('run' in reply) {
        waiting.onRun?.(this.withHtml(reply.run));
        return;
      }
      this.waiting.delete(reply.id);
      if ('error' in reply) waiting.reject(new Error(reply.error));
      else waiting.resolve(typeof reply.value === 'boolean' ? reply.value : this.rendered(reply.value));
    });
    const fail = (event: Event) => {
      const message = event instanceof ErrorEvent && event.message ? event.message : 'the preview worker stopped';
      this.broken = new Error(message);
      for (const waiting of this.waiting.values()) waiting.reject(this.broken);
      this.waiting.clear();
      worker.terminate();
    };
    worker.addEventListener('error', fail);
    worker.addEventListener('messageerror', fail);
  }

  renderBlocks(source: string, theme: HighlightTheme, copyLabel: string, onRun?: OnBlockRun): Promise<BlockRender> {
    return this.call({ kind: 'render', source, theme, copyLabel, stream: onRun !== undefined }, onRun) as Promise<BlockRender>;
  }

  highlightPending(pending: readonly PendingHighlight[]): Promise<boolean> {
    return this.call({ kind: 'highlight', pending }) as Promise<boolean>;
  }

  loadMath(): Promise<boolean> {
    return this.call({ kind: 'math' }) as Promise<boolean>;
  }

  /** A render's answer with every block's HTML; what it holds is what the next answer leaves out. */
  private rendered(render: WireRender): BlockRender {
    const blocks = this.withHtml(render.blocks);
    this.known = new Map(blocks.map((block) => [block.key, block.html]));
    return { ...render, blocks };
  }

  private withHtml(blocks: readonly WireBlock[]): PreviewBlock[] {
    return blocks.map((block) => (block.html === undefined ? { ...block, html: this.known.get(block.key) ?? '' } : (block as PreviewBlock)));
  }

  private call(request: DistributiveOmit<WorkerRequest, 'id'>, onRun?: OnBlockRun): Promise<BlockRender | boolean> {
    if (this.broken) return Promise.reject(this.broken);
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject, onRun });
      this.worker.postMessage({ ...request, id });
    });
  }
}

type DistributiveOmit<T, K extends PropertyKey> = T extends unknown ? Omit<T, K> : never;
