/// <reference lib="webworker" />
// Parses, renders and highlights the preview's Markdown away from the page's
// main thread. Requests are answered in the order they arrive.
import { loadShikiHighlighter } from './code-highlighter';
import { MarkdownBlockRenderer, PreviewBlock } from './markdown-block-renderer';
import type { WorkerReply, WorkerRequest } from './worker-messages';

const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });

addEventListener('message', (event: MessageEvent<WorkerRequest>) => {
  void answer(event.data).then((reply) => postMessage(reply));
});

/** Rendering time in the worker between two runs of a streamed render. */
const RUN_MS = 25;

/**
 * Sends the blocks of a long render in runs, so the page can show the top of
 * the document while the rest is still being rendered. A render that ends
 * within one run's time sends no runs: its answer follows at once.
 */
function streamer(id: number): (block: PreviewBlock) => void {
  let run: PreviewBlock[] = [];
  let since = performance.now();
  return (block) => {
    run.push(block);
    if (performance.now() - since < RUN_MS) return;
    postMessage({ id, run } satisfies WorkerReply);
    run = [];
    since = performance.now();
  };
}

async function answer(request: WorkerRequest): Promise<WorkerReply> {
  try {
    switch (request.kind) {
      case 'render': {
        const { id, source, theme, copyLabel, stream } = request;
        return { id, value: renderer.renderBlocks(source, theme, copyLabel, stream ? streamer(id) : undefined) };
      }
      case 'highlight':
        return { id: request.id, value: await renderer.highlightPending(request.pending) };
      case 'math':
        return { id: request.id, value: await renderer.loadMath() };
    }
  } catch (error) {
    return { id: request.id, error: error instanceof Error ? error.message : String(error) };
  }
}
