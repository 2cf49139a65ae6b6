// The code editor's worker server, which its package ships without types for these modules.
declare module 'monaco-editor/base/common/worker/webWorker.js' {
  export class WebWorkerServer {
    constructor(postMessage: (message: unknown, transfer?: Transferable[]) => void, requestHandlerFactory: (server: WebWorkerServer) => unknown);
    onmessage(message: unknown): void;
  }
}
declare module 'monaco-editor/editor/common/services/editorWebWorker.js' {
  export class EditorWorker {
    constructor(foreignModule: unknown);
  }
}
