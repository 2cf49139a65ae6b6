import type { DocumentService, ServiceConnect } from './service-endpoint';

/** What a service's client on the page needs of its worker: a `Worker`, or its channel to the document worker. */
export interface WorkerPort {
  postMessage(message: unknown, transfer?: Transferable[]): void;
  addEventListener<K extends keyof WorkerEventMap>(type: K, listener: (event: WorkerEventMap[K]) => void): void;
  removeEventListener<K extends keyof WorkerEventMap>(type: K, listener: (event: WorkerEventMap[K]) => void): void;
  terminate(): void;
}

/**
 * One service's channel to the document worker, on the page's side. It speaks like a worker of
 * its own: messages both ways, `error` when the worker fails, and `terminate`, which closes only
 * this channel.
 */
export class ServiceChannel implements WorkerPort {
  /** Only the worker's failure: messages are the port's own events. */
  private readonly failures = new EventTarget();
  private open = true;

  constructor(
    private readonly port: MessagePort,
    private readonly onClose: (channel: ServiceChannel) => void,
  ) {
    port.start();
  }

  postMessage(message: unknown, transfer: Transferable[] = []): void {
    if (this.open) this.port.postMessage(message, transfer);
  }

  addEventListener<K extends keyof WorkerEventMap>(type: K, listener: (event: WorkerEventMap[K]) => void): void {
    (type === 'error' ? this.failures : this.port).addEventListener(type, listener as EventListener);
  }

  removeEventListener<K extends keyof WorkerEventMap>(type: K, listener: (event: WorkerEventMap[K]) => void): void {
    (type === 'error' ? this.failures : this.port).removeEventListener(type, listener as EventListener);
  }

  /** The worker failed: every client hears it as its own worker's error. */
  fail(message: string): void {
    this.failures.dispatchEvent(new ErrorEvent('error', { message }));
  }

  terminate(): void {
    if (!this.open) return;
    this.open = false;
    this.port.close();
    this.onClose(this);
  }
}

/** Makes the document worker; a seam for tests. */
export const DOCUMENT_WORKER_FACTORY = {
  create: (): Worker => new Worker(new URL('./document.worker', import.meta.url), { type: 'module', name: 'ruvo-documents' }),
};

interface Running {
  readonly worker: Worker;
  readonly channels: Set<ServiceChannel>;
}

let running: Running | null = null;

/**
 * A channel to `service` in the page's one document worker, which is started by the first channel
 * and ended with the last one closed. The preview, the spell check and the counts all read the
 * same documents; in one worker they share one JavaScript machine and one thread instead of
 * three, each with its own heap and compiled code. Null where workers cannot be made.
 */
export function connectDocumentService(service: DocumentService): ServiceChannel | null {
  if (typeof Worker === 'undefined' || typeof MessageChannel === 'undefined') return null;
  if (running === null) {
    let worker: Worker;
    try {
      worker = DOCUMENT_WORKER_FACTORY.create();
    } catch {
      return null;
    }
    const started: Running = { worker, channels: new Set() };
    // Reported for a worker whose script failed to load or threw outside a service's own handling.
    worker.addEventListener('error', (event) => {
      for (const channel of started.channels) channel.fail(event.message || 'the document worker stopped');
    });
    running = started;
  }
  const { worker, channels } = running;
  const { port1, port2 } = new MessageChannel();
  const channel = new ServiceChannel(port1, (closed) => {
    channels.delete(closed);
    if (channels.size === 0 && running?.worker === worker) {
      worker.terminate();
      running = null;
    }
  });
  channels.add(channel);
  worker.postMessage({ connect: service, port: port2 } satisfies ServiceConnect, [port2]);
  return channel;
}
