// A driver for ruvo-headless: spawn it, send requests, await their answers by id, and collect the
// channel messages and events it writes in between.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(fileURLToPath(import.meta.url), '../../..');
export const HOST_BINARY = process.env.RUVO_HEADLESS ?? join(repo, 'build/src/headless/ruvo-headless');

export class Host {
  // `wrap`: a command line to run the host under (e.g. setpriv with fewer capabilities).
  constructor({ env = {}, wrap = [] } = {}) {
    const argv = [...wrap, HOST_BINARY];
    this.child = spawn(argv[0], argv.slice(1), {
      stdio: ['pipe', 'pipe', 'inherit'],
      env: { ...process.env, ...env },
    });
    this.lines = [];     // every line written, parsed, in order
    this.pending = new Map();
    this.nextId = 1;
    this.exited = new Promise((done) => this.child.on('exit', (code, signal) => done({ code, signal })));
    createInterface({ input: this.child.stdout, crlfDelay: Infinity }).on('line', (text) => {
      const line = JSON.parse(text);
      this.lines.push(line);
      if ('id' in line && this.pending.has(line.id)) {
        this.pending.get(line.id)(line);
        this.pending.delete(line.id);
      }
    });
  }

  // Sends a raw line; resolves with the answer carrying `id`.
  sendRaw(text, id) {
    const answer = new Promise((done) => this.pending.set(id, done));
    this.child.stdin.write(text + '\n');
    return answer;
  }

  request(fields) {
    const id = this.nextId++;
    return this.sendRaw(JSON.stringify({ id, ...fields }), id);
  }

  // Resolves with the answer line ({id, ok} | {id, bytes} | {id, error}).
  call(cmd, args) {
    return this.request(args === undefined ? { cmd } : { cmd, args });
  }

  // Resolves with the result, or rejects with the error text.
  async invoke(cmd, args) {
    const answer = await this.call(cmd, args);
    if ('error' in answer) throw new Error(answer.error);
    return 'bytes' in answer ? Buffer.from(answer.bytes, 'base64') : answer.ok;
  }

  // The error text of a call that must fail.
  async error(cmd, args) {
    const answer = await this.call(cmd, args);
    if (!('error' in answer)) throw new Error(`${cmd} succeeded: ${JSON.stringify(answer)}`);
    return answer.error;
  }

  events() {
    return this.lines.filter((l) => 'event' in l);
  }

  async close() {
    this.child.stdin.end();
    return this.exited;
  }
}

// A temporary folder (canonical path) removed after the test.
export function tempDir(t, prefix = 'ruvo-') {
  const dir = realpathSync(mkdtempSync(join(tmpdir(), prefix)));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// Creates files from {"rel/path.md": "content" | Buffer, "folder/": null}; returns the root.
export function makeTree(root, spec) {
  for (const [rel, content] of Object.entries(spec)) {
    const path = join(root, rel);
    if (rel.endsWith('/')) {
      mkdirSync(path, { recursive: true });
    } else {
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, content ?? '');
    }
  }
  return root;
}

// Capabilities that let root ignore file permissions; dropping them makes permission tests
// meaningful when the tests run as root.
export const WITHOUT_DAC = ['setpriv', '--bounding-set', '-dac_override,-dac_read_search'];

// A host that is closed after the test.
export function startHost(t, options) {
  const host = new Host(options);
  t.after(() => host.close());
  return host;
}
