// A small W3C WebDriver client over fetch, for driving the desktop application through
// WebKitWebDriver. No dependencies beyond Node 20.
//
//   const driver = await startDriver({ env });                  // spawns WebKitWebDriver
//   const session = await driver.newSession({ binary, args: ['--automation'] });
//   await session.navigate('ruvo://localhost/');
//   const info = await session.invoke('app_info');              // window.__RUVO__.invoke in the page
//   await session.close(); await driver.stop();

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { setTimeout as delay } from 'node:timers/promises';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export class WebDriverError extends Error {
  constructor(status, error, message) {
    super(`${error ?? status}: ${message ?? ''}`);
    this.status = status;
    this.error = error;
  }
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function request(method, url, body) {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  const json = text ? JSON.parse(text) : {};
  if (!response.ok) throw new WebDriverError(response.status, json.value?.error, json.value?.message);
  return json.value;
}

// Starts WebKitWebDriver on a free port. `env` is the environment of the driver and therefore of
// the application it launches (HOME, XDG_*, DBUS_SESSION_BUS_ADDRESS, DISPLAY).
export async function startDriver({ driver = process.env.WEBKIT_WEBDRIVER ?? 'WebKitWebDriver', env = process.env } = {}) {
  const port = await freePort();
  const child = spawn(driver, [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => (output += d));
  child.stderr.on('data', (d) => (output += d));
  const url = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${output}`);
    try {
      await request('GET', `${url}/status`);
      break;
    } catch {
      await delay(100);
    }
  }
  return {
    url,
    // Everything the driver and the application it started wrote to stdout and stderr so far.
    output: () => output,
    async newSession({ binary, args = ['--automation'], capabilities = {} }) {
      const value = await request('POST', `${url}/session`, {
        capabilities: {
          alwaysMatch: { 'webkitgtk:browserOptions': { binary, args }, ...capabilities },
        },
      });
      return new Session(url, value.sessionId);
    },
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await Promise.race([exited, delay(3000)]);
      if (child.exitCode === null) child.kill('SIGKILL');
    },
  };
}

export class Session {
  constructor(driverUrl, id) {
    this.base = `${driverUrl}/session/${id}`;
  }

  command(method, path, body) {
    return request(method, `${this.base}${path}`, body);
  }

  navigate(url) { return this.command('POST', '/url', { url }); }
  url() { return this.command('GET', '/url'); }
  title() { return this.command('GET', '/title'); }
  refresh() { return this.command('POST', '/refresh', {}); }
  setTimeouts(timeouts) { return this.command('POST', '/timeouts', timeouts); }

  // Runs `script` (a function body; `arguments` holds args) in the page.
  execute(script, args = []) { return this.command('POST', '/execute/sync', { script, args }); }
  // As execute; the script ends by calling arguments[arguments.length - 1](result).
  executeAsync(script, args = []) { return this.command('POST', '/execute/async', { script, args }); }

  // window.__RUVO__.invoke in the page: resolves with {ok} or {error}, never throws for a
  // command failure. An ArrayBuffer answer comes back as {bytes: length, head: [first bytes]}.
  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       window.__RUVO__.invoke(cmd, args).then(
         (ok) => done(ok instanceof ArrayBuffer
           ? { bytes: ok.byteLength, head: Array.from(new Uint8Array(ok, 0, Math.min(16, ok.byteLength))) }
           : { ok }),
         (error) => done({ error }));`,
      [cmd, args],
    );
  }

  async find(selector) {
    const value = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return new Element(this, value[ELEMENT]);
  }
  async findAll(selector) {
    const values = await this.command('POST', '/elements', { using: 'css selector', value: selector });
    return values.map((v) => new Element(this, v[ELEMENT]));
  }

  // Base64 PNG of the page.
  screenshot() { return this.command('GET', '/screenshot'); }

  // Waits until `predicate` (a page-side function body returning a value) is truthy.
  async waitFor(predicate, { timeout = 10000, interval = 100, args = [] } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.execute(predicate, args);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for: ${predicate}`);
      await delay(interval);
    }
  }

  close() { return request('DELETE', this.base); }
}

export class Element {
  constructor(session, id) {
    this.session = session;
    this.id = id;
  }
  command(method, path, body) { return this.session.command(method, `/element/${this.id}${path}`, body); }
  click() { return this.command('POST', '/click', {}); }
  sendKeys(text) { return this.command('POST', '/value', { text }); }
  text() { return this.command('GET', '/text'); }
  attribute(name) { return this.command('GET', `/attribute/${encodeURIComponent(name)}`); }
}
