// Injected into the main window's page before any page script runs. It is the page's only path
// to the native side: commands are POSTed to ruvo://localhost/__ipc/<name> and answered with
// JSON, raw bytes or an error text; channel messages and named events come back through
// __channel and __event, which the shell evaluates in the order they were sent.
(() => {
  if (window.__RUVO__) return;
  const IPC = 'ruvo://localhost/__ipc/';
  const PIECES = 'ruvo://localhost/__pieces/';
  const PIECES_TYPE = 'application/x-ruvo-pieces+json';
  const SHARED_TYPE = 'application/x-ruvo-shared+json';
  // Given by the shell's web-process extension to its own pages: big byte answers come whole,
  // as an ArrayBuffer over memory the shell shares, instead of in pieces through the scheme.
  const takeBytes = () => (typeof window.__ruvoTakeBytes === 'function' ? window.__ruvoTakeBytes : null);
  const CHANNEL_PREFIX = '__RUVO_CHANNEL__:';
  const channels = new Map();
  const listeners = new Map();
  let nextChannel = 1;
  let inFlight = 0;

  class Channel {
    constructor(onmessage) {
      this.id = nextChannel++;
      this.onmessage = onmessage;
      channels.set(this.id, this);
    }
    toJSON() {
      return CHANNEL_PREFIX + this.id;
    }
  }

  // Big byte answers come in pieces, fetched one after another so that other answers can pass
  // between them, and joined into one ArrayBuffer.
  async function joinPieces({ token, size, piece }) {
    const bytes = new Uint8Array(size);
    for (let index = 0, at = 0; at < size; index++, at += piece) {
      const response = await fetch(PIECES + token + '/' + index);
      if (!response.ok) throw await response.text();
      bytes.set(new Uint8Array(await response.arrayBuffer()), at);
    }
    return bytes.buffer;
  }

  async function invoke(cmd, args = {}) {
    inFlight++;
    try {
      const take = takeBytes();
      const response = await fetch(IPC + encodeURIComponent(cmd) + (take ? '?shared' : ''), {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(args ?? {}), // a Channel serialises as its reference
      });
      if (!response.ok) throw await response.text();
      const type = response.headers.get('Content-Type') ?? '';
      if (type.startsWith('application/octet-stream')) return await response.arrayBuffer();
      if (type.startsWith(PIECES_TYPE)) return await joinPieces(await response.json());
      if (type.startsWith(SHARED_TYPE) && take) {
        const { token, json } = await response.json();
        const buffer = await new Promise((resolve, reject) => take(token, resolve, reject));
        return json ? JSON.parse(new TextDecoder().decode(buffer)) : buffer;
      }
      return await response.json();
    } catch (error) {
      throw typeof error === 'string' ? error : String(error?.message ?? error);
    } finally {
      inFlight--;
    }
  }

  // `handler` receives {event, payload}.
  async function listen(event, handler) {
    let handlers = listeners.get(event);
    if (!handlers) listeners.set(event, (handlers = new Set()));
    const entry = { handler };
    handlers.add(entry);
    await invoke('event:listen', { event });
    let listening = true;
    return () => {
      if (!listening) return;
      listening = false;
      handlers.delete(entry);
      invoke('event:unlisten', { event }).catch(() => {});
    };
  }

  const report = (what, error) => console.error(`ruvo: ${what} failed`, error);

  function __channel(id, message) {
    const channel = channels.get(id);
    if (!channel || typeof channel.onmessage !== 'function') return;
    try {
      channel.onmessage(message);
    } catch (error) {
      report(`channel ${id} handler`, error);
    }
  }

  function __event(name, payload) {
    for (const { handler } of [...(listeners.get(name) ?? [])]) {
      try {
        handler({ event: name, payload });
      } catch (error) {
        report(`listener of ${name}`, error);
      }
    }
  }

  // Resolves once the page has settled: no command in flight and no change to the document for
  // `quietMs`, then two animation frames so the last change has been drawn.
  function __settled(quietMs = 300, timeoutMs = 15000) {
    return new Promise((resolve) => {
      const started = performance.now();
      let last = performance.now();
      const observer = new MutationObserver(() => (last = performance.now()));
      observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
      const check = () => {
        const now = performance.now();
        const quiet =
          inFlight === 0 &&
          now - last >= quietMs &&
          document.readyState === 'complete' &&
          !document.querySelector('[aria-busy="true"]');
        if (quiet || now - started > timeoutMs) {
          observer.disconnect();
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(quiet)));
        } else {
          setTimeout(check, 50);
        }
      };
      check();
    });
  }

  Object.defineProperty(window, '__RUVO_DESKTOP__', { value: true, enumerable: true });
  Object.defineProperty(window, '__RUVO__', {
    value: Object.freeze({ invoke, Channel, listen, __channel, __event, __settled }),
    enumerable: true,
  });
})();
