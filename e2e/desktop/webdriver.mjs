// A small W3C WebDriver client over fetch, enough to drive the desktop
// application through WebKitWebDriver.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/** WebDriver's codes of the keys that are not characters. */
export const KEYS = {
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Escape: '\uE00C',
  Space: '\uE00D',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Delete: '\uE017',
  F2: '\uE032',
  F6: '\uE036',
  F10: '\uE03A',
};

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

export class WebDriverError extends Error {
  constructor(status, value) {
    super(`${value?.error ?? status}: ${value?.message ?? ''}`);
    this.value = value;
  }
}

/** Starts WebKitWebDriver on a free port; `env` is handed to the driver and so to the application. */
export async function startDriver({ env = process.env, binary = '/usr/bin/WebKitWebDriver' } = {}) {
  const port = await freePort();
  const child = spawn(binary, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const base = `http://127.0.0.1:${port}`;
  for (const deadline = Date.now() + 30000; ; await sleep(50)) {
    try {
      const response = await fetch(`${base}/status`);
      if (response.ok) break;
    } catch {
      // not listening yet
    }
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${stderr}`);
    if (Date.now() > deadline) {
      child.kill('SIGTERM');
      throw new Error(`WebKitWebDriver did not answer on port ${port} within 30 s: ${stderr}`);
    }
  }
  return {
    base,
    /** Process ids of everything the driver started (the application among them). */
    started: () => descendantsOf(child.pid),
    /** What the driver and the application it started have written to stderr so far. */
    stderr: () => stderr,
    /** A session on the application `binary`, started with `args`. */
    newSession(options) {
      return Session.create(this, options);
    },
    /**
     * Stops the driver and whatever it started. An application that outlives
     * its session (one kept open by an unsaved-changes prompt, say) is ended by
     * its process id, and the driver's stderr is let go, so a straggler can
     * never keep the test process alive.
     */
    async stop() {
      const started = descendantsOf(child.pid);
      if (child.exitCode === null) {
        child.kill('SIGTERM');
        await new Promise((ok) => child.once('exit', ok));
      }
      for (let i = 0; i < 30 && started.some(alive); i++) await sleep(100);
      for (const pid of started.filter(alive)) process.kill(pid, 'SIGKILL');
      child.stderr.destroy();
    },
  };
}

/** Process ids of everything `pid` started, children first. */
function descendantsOf(pid) {
  let children = [];
  try {
    children = readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
  return children.flatMap((child) => [child, ...descendantsOf(child)]);
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function call(base, method, path, body, timeoutMs) {
  const response = await fetch(base + path, {
    signal: timeoutMs ? AbortSignal.timeout(timeoutMs) : undefined,
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  const json = text ? JSON.parse(text) : {};
  if (!response.ok) throw new WebDriverError(response.status, json.value);
  return json.value;
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }
  #path(suffix) {
    return `/element/${this.id}${suffix}`;
  }
  click() {
    return this.session.cmd('POST', this.#path('/click'), {});
  }
  text() {
    return this.session.cmd('GET', this.#path('/text'));
  }
  attribute(name) {
    return this.session.cmd('GET', this.#path(`/attribute/${name}`));
  }
  property(name) {
    return this.session.cmd('GET', this.#path(`/property/${name}`));
  }
  type(text) {
    return this.session.cmd('POST', this.#path('/value'), { text });
  }
  toJSON() {
    return { [ELEMENT]: this.id };
  }
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(driver, { binary, args = ['--automation'] }) {
    const value = await call(driver.base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    return new Session(driver.base, value.sessionId);
  }

  cmd(method, path, body) {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  async execute(script, ...args) {
    const value = await this.cmd('POST', '/execute/sync', { script, args });
    return value;
  }

  async executeAsync(script, ...args) {
    return this.cmd('POST', '/execute/async', { script, args });
  }

  navigate(url) {
    return this.cmd('POST', '/url', { url });
  }

  url() {
    return this.cmd('GET', '/url');
  }

  title() {
    return this.cmd('GET', '/title');
  }

  /** Runs `body`, the body of an async function, in the page with `args` and returns what it
   * resolves to (undefined comes back as null); a rejection is thrown here as an Error. */
  async run(body, ...args) {
    const result = await this.executeAsync(
      `const done = arguments[arguments.length - 1];
       Promise.resolve((async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)))
         .then((ok) => done({ ok: ok ?? null }), (error) => done({ error: String(error) }));`,
      ...args,
    );
    if (result && 'error' in result) throw new Error(result.error);
    return result?.ok;
  }

  /** window.__RUVO__.invoke in the page, settled as {ok} or {error}; an ArrayBuffer answer comes
   * back as {bytes: byteLength, head: [its first bytes]}. */
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.__RUVO__.invoke(cmd, args).then(
         (ok) => done(ok instanceof ArrayBuffer
           ? { bytes: ok.byteLength, head: Array.from(new Uint8Array(ok, 0, Math.min(16, ok.byteLength))) }
           : { ok }),
         (error) => done({ error }));`,
      cmd,
      args,
    );
  }

  /**
   * Presses keys in the page through WebDriver key actions, one chord after another. A chord is a
   * key name of KEYS or a character, or an array of them held together (modifiers first).
   */
  async keys(...chords) {
    const code = (key) => KEYS[key] ?? key;
    const actions = chords.flatMap((chord) => {
      const held = (Array.isArray(chord) ? chord : [chord]).map(code);
      return [...held.map((value) => ({ type: 'keyDown', value })), ...held.reverse().map((value) => ({ type: 'keyUp', value }))];
    });
    await this.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.cmd('DELETE', '/actions');
  }

  async find(css) {
    const value = await this.cmd('POST', '/element', { using: 'css selector', value: css });
    return new Element(this, value[ELEMENT]);
  }

  async findAll(css) {
    const values = await this.cmd('POST', '/elements', { using: 'css selector', value: css });
    return values.map((value) => new Element(this, value[ELEMENT]));
  }

  /** Polls `script` (a function body returning a value) until it is truthy; its value. */
  async waitFor(script, { timeout = 15000, args = [], message = script } = {}) {
    const deadline = Date.now() + timeout;
    let last;
    while (Date.now() < deadline) {
      try {
        last = await this.execute(script, ...args);
        if (last) return last;
      } catch (error) {
        last = error;
      }
      await sleep(50);
    }
    throw new Error(`timed out after ${timeout} ms waiting for: ${message} (last: ${last})`);
  }

  /**
   * A later sign that the page and the shell have caught up, for a check that something did not
   * happen: the page draws `frames` more frames and then answers a command through the shell, so
   * what an earlier action set going in either has had its turn first.
   */
  async roundTrip({ frames = 2 } = {}) {
    await this.run(
      `for (let i = 0; i < args[0]; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
       if (window.__RUVO__) await window.__RUVO__.invoke('app:name', {});`,
      frames,
    );
  }

  async screenshot() {
    return Buffer.from(await this.cmd('GET', '/screenshot'), 'base64');
  }

  async close() {
    try {
      // The driver waits for the application to close its window, which it may not do.
      await call(this.base, 'DELETE', `/session/${this.id}`, undefined, 15000);
    } catch {
      // the application may already have gone
    }
  }
}

/**
 * Starts a driver and the application `binary` on it with `env` (and `paths` to open, as on the
 * command line), and waits until `ready` (a function body) answers truthy, by default the welcome
 * page. `stop` ends the session, the driver and what it started.
 */
export async function launchApp({ env, binary, paths = [], ready = `return document.querySelector('app-welcome')` }) {
  const driver = await startDriver({ env });
  try {
    const app = await Session.create(driver, { binary, args: ['--automation', ...paths] });
    await app.waitFor(ready, { message: 'the first page' });
    return { app, driver, stop: async () => (await app.close(), await driver.stop()) };
  } catch (error) {
    await driver.stop();
    throw error;
  }
}
