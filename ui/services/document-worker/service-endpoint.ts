/** The services of the document worker, each on a channel of its own. */
export type DocumentService = 'preview' | 'spell' | 'counts' | 'code-editor';

/** What the page sends the document worker to open a service's channel. */
export interface ServiceConnect {
  readonly connect: DocumentService;
  readonly port: MessagePort;
}

/** The worker's end of one service's channel: a `MessagePort`, or in tests anything that speaks like one. */
export interface ServiceEndpoint<Request, Reply> {
  addEventListener(type: 'message', listener: (event: MessageEvent<Request>) => void): void;
  postMessage(message: Reply): void;
}
