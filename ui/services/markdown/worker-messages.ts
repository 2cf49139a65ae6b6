import type { HighlightTheme } from './code-highlighter';
import type { BlockRender, PendingHighlight, PreviewBlock } from './markdown-block-renderer';

/** What the page asks the preview worker. */
export type WorkerRequest =
  | { id: number; kind: 'render'; source: string; theme: HighlightTheme; copyLabel: string; stream: boolean }
  | { id: number; kind: 'highlight'; pending: readonly PendingHighlight[] }
  | { id: number; kind: 'math' };

/**
 * A block as it crosses to the page: without its HTML when the page has it already (the block's
 * key was in the last render's answer), so a long document's answer carries only what changed.
 */
export type WireBlock = Omit<PreviewBlock, 'html'> & { readonly html?: string };

/** A render's answer as it crosses to the page. */
export type WireRender = Omit<BlockRender, 'blocks'> & { readonly blocks: WireBlock[] };

/** The answer to a request; a streamed render first sends runs of its top blocks. */
export type WorkerReply =
  | { id: number; value: WireRender | boolean }
  | { id: number; run: WireBlock[] }
  | { id: number; error: string };
