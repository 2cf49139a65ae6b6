import type { HighlightTheme } from './code-highlighter';
import type { BlockRender, PendingHighlight, PreviewBlock } from './markdown-block-renderer';

/** What the page asks the preview worker. */
export type WorkerRequest =
  | { id: number; kind: 'render'; source: string; theme: HighlightTheme; copyLabel: string; stream: boolean }
  | { id: number; kind: 'highlight'; pending: readonly PendingHighlight[] }
  | { id: number; kind: 'math' };

/** The answer to a request; a streamed render first sends runs of its top blocks. */
export type WorkerReply =
  | { id: number; value: BlockRender | boolean }
  | { id: number; run: PreviewBlock[] }
  | { id: number; error: string };
