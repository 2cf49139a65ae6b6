import { WebWorkerServer } from 'monaco-editor/base/common/worker/webWorker.js';
import { EditorWorker } from 'monaco-editor/editor/common/services/editorWebWorker.js';

/**
 * The code editor's base services (diffing, word ranges, links, colours) answered in the document
 * worker, on a channel of their own: the same server the editor's own worker script runs, with the
 * page's channel where that script has its global scope. One worker fewer: no JavaScript machine,
 * heap and compiled code of its own beside the document worker's.
 */
export function serveCodeEditor(port: MessagePort): void {
  // The editor's own worker script hands the server an empty foreign module as well.
  const server = new WebWorkerServer(
    (message, transfer) => port.postMessage(message, transfer ?? []),
    () => new EditorWorker({}),
  );
  port.addEventListener('message', (event: MessageEvent) => server.onmessage(event.data));
}
