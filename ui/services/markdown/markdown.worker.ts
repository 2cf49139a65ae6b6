/// <reference lib="webworker" />
// Parses, renders and highlights the preview's Markdown away from the page's
// main thread. Requests are answered in the order they arrive.
import { loadShikiHighlighter } from './code-highlighter';
import { MarkdownBlockRenderer } from './markdown-block-renderer';
import type { WorkerReply, WorkerRequest } from './markdown-worker-client';

const renderer = new MarkdownBlockRenderer({ loadHighlighter: loadShikiHighlighter });

addEventListener('message', (event: MessageEvent<WorkerRequest>) => {
  void answer(event.data).then((reply) => postMessage(reply));
});

async function answer(request: WorkerRequest): Promise<WorkerReply> {
  try {
    switch (request.kind) {
      case 'render':
        return { id: request.id, value: renderer.renderBlocks(request.source, request.theme, request.copyLabel) };
      case 'highlight':
        return { id: request.id, value: await renderer.highlightPending(request.pending) };
    }
  } catch (error) {
    return { id: request.id, error: error instanceof Error ? error.message : String(error) };
  }
}
