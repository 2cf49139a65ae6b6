// WebKit's remote inspector for the desktop benchmarks: the built UI served over HTTP the way a
// development build loads it (the inspector exists only there), and a client of the inspector's
// socket that talks to the page's target.
import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import { extname, join, normalize } from 'node:path';
import { createServer as netServer } from 'node:net';
import { sleep } from './typing-harness.mjs';

const UI = join(import.meta.dirname, '..', '..', 'dist', 'ruvo', 'browser');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.svg': 'image/svg+xml', '.wasm': 'application/wasm', '.woff2': 'font/woff2', '.png': 'image/png', '.ico': 'image/x-icon' };

/** Serves the built UI the way a development server would: files, and the index for routes. */
export function serveUi() {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(UI, path);
    try {
      if (!statSync(file).isFile()) file = join(UI, 'index.html');
    } catch {
      file = join(UI, 'index.html');
    }
    response.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function freePort() {
  return new Promise((resolve) => {
    const probe = netServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

/** The page's inspector: commands to the page target, and its events by method. */
export class Inspector {
  static async connect(port) {
    let socketPath = null;
    for (let tries = 0; tries < 100 && !socketPath; tries++) {
      try {
        const listing = await (await fetch(`http://127.0.0.1:${port}/`)).text();
        socketPath = listing.match(/\/socket\/\d+\/\d+\/WebPage/)?.[0] ?? null;
      } catch {
        // Not listening yet.
      }
      if (!socketPath) await sleep(50);
    }
    if (!socketPath) throw new Error('the inspector lists no page');
    const inspector = new Inspector(new WebSocket(`ws://127.0.0.1:${port}${socketPath}`));
    await inspector.target;
    return inspector;
  }

  constructor(socket) {
    this.socket = socket;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = new Map();
    this.target = new Promise((resolve, reject) => {
      socket.onerror = () => reject(new Error('inspector socket failed'));
      socket.onclose = (event) => {
        const error = new Error(`the inspector closed its socket (${event.code} ${event.reason})`);
        for (const waiting of this.waiting.values()) waiting.reject(error);
        this.waiting.clear();
        for (const listener of this.listeners.get('closed') ?? []) listener(error);
      };
      socket.onmessage = (event) => {
        const message = JSON.parse(String(event.data));
        if (message.method === 'Target.targetCreated') {
          this.targetId = message.params.targetInfo.targetId;
          resolve();
        } else if (message.method === 'Target.dispatchMessageFromTarget') {
          this.dispatch(JSON.parse(message.params.message));
        }
      };
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.waiting.get(message.id);
      this.waiting.delete(message.id);
      if (message.error) waiting?.reject(new Error(`${message.error.message}`));
      else waiting?.resolve(message.result);
      return;
    }
    for (const listener of this.listeners.get(message.method) ?? []) listener(message.params);
  }

  on(method, listener) {
    if (!this.listeners.has(method)) this.listeners.set(method, []);
    this.listeners.get(method).push(listener);
  }

  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      const message = JSON.stringify({ id, method, params });
      this.socket.send(JSON.stringify({ id: this.nextId++, method: 'Target.sendMessageToTarget', params: { targetId: this.targetId, message } }));
    });
  }

  close() {
    this.socket.close();
  }
}
