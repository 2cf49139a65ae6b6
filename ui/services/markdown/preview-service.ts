// Parses, renders and highlights the preview's Markdown away from the page's
// main thread. Requests are answered in the order they arrive.
import type { ServiceEndpoint } from '../document-worker/service-endpoint';
import { loadShikiHighlighter } from './code-highlighter';
import { MarkdownBlockRenderer, PreviewBlock } from './markdown-block-renderer';
import type { WireBlock, WorkerReply, WorkerRequest } from './worker-messages';

/** Rendering time in the worker between two runs of a streamed render. */
const RUN_MS = 25;

/** Answers the preview's requests arriving at `port`. */
export function servePreview(port: ServiceEndpoint<WorkerRequest, WorkerReply>): void {
  const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });
  /** The keys of the last render's answer: the page holds their HTML. */
  let sent = new Set<string>();
  const wire = (block: PreviewBlock): WireBlock =>
    sent.has(block.key) ? { key: block.key, line: block.line, endLine: block.endLine } : block;

  /**
   * Sends the blocks of a long render in runs, so the page can show the top of
   * the document while the rest is still being rendered. A render that ends
   * within one run's time sends no runs: its answer follows at once.
   */
  const streamer = (id: number): ((block: PreviewBlock) => void) => {
    let run: PreviewBlock[] = [];
    let since = performance.now();
    return (block) => {
      run.push(block);
      if (performance.now() - since < RUN_MS) return;
      port.postMessage({ id, run: run.map(wire) });
      run = [];
      since = performance.now();
    };
  };

  const answer = async (request: WorkerRequest): Promise<WorkerReply> => {
    try {
      switch (request.kind) {
        case 'render': {
          const { id, source, theme, copyLabel, stream } = request;
          const render = renderer.renderBlocks(source, theme, copyLabel, stream ? streamer(id) : undefined);
          const blocks = render.blocks.map(wire);
          sent = new Set(render.blocks.map((block) => block.key));
          return { id, value: { ...render, blocks } };
        }
        case 'highlight':
          return { id: request.id, value: await renderer.highlightPending(request.pending) };
        case 'math':
          return { id: request.id, value: await renderer.loadMath() };
      }
    } catch (error) {
      return { id: request.id, error: error instanceof Error ? error.message : String(error) };
    }
  };

  port.addEventListener('message', (event) => void answer(event.data).then((reply) => port.postMessage(reply)));
}
