// Typing with X key events (xdotool, the way a keyboard reaches the window) into Ruvo and into the
// Monaco floor (../shared/floors: Monaco beside markdown-it's render, in split view), the same
// chapter open in both, rounds taking turns, each program under its own Xvfb with a window manager:
//
//   node bench/desktop/xtyping.mjs [--rounds N] [--keys N] [--floors DIR] [--cpus LIST]
//                                  [--ruvo NAME=BINARY ...] [--settings JSON] [--size BYTES]
//
// Per key, keydown to the end of the frame that drew the change (a message posted when the editor's
// lines change runs right after that frame), measured by the page itself the same way in both
// programs; median, p95 and p99 per program over all rounds, and the ratio of Ruvo's to the
// floor's. Ruvo is started through WebKitWebDriver only to put the timing into its page and read it
// back; the keys are X events. `--cpus 0-1` runs both programs (and their WebKit processes) on the
// same cores with taskset. `--size` types into a document of that size made from the bench corpus
// (the floor keeps its chapter). `--ruvo main=/path/ruvo` adds another build to the same run.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startDriver } from '../../e2e/desktop/webdriver.mjs';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { SETUP, markdownOfSize, option, previewSettled, sleep } from './typing-harness.mjs';

const root = join(import.meta.dirname, '..', '..');
// The floors sit beside the main checkout (../shared/floors); a worktree is one level deeper.
const floorsSource =
  process.env.RUVO_FLOORS_SOURCE ?? [join(root, '..', 'shared', 'floors'), join(root, '..', '..', 'shared', 'floors')].find((dir) => existsSync(dir));
const chapter = join(floorsSource, 'fixtures', 'chapter.md');
const rounds = Number(option('--rounds', 3));
const keyCount = Number(option('--keys', 60));
const cpus = option('--cpus', null);
const settings = JSON.parse(option('--settings', '{}'));
const size = option('--size', null);
const raw = process.argv.includes('--raw');

const ruvos = [{ name: 'ruvo', binary: process.env.RUVO_BINARY ?? join(root, 'build', 'src', 'platform', 'ruvo') }];
process.argv.forEach((arg, i) => {
  if (arg !== '--ruvo') return;
  const [name, binary] = process.argv[i + 1].split('=');
  ruvos.push({ name: `ruvo ${name}`, binary });
});

let floors = option('--floors', null);
if (!floors) {
  floors = mkdtempSync(join(tmpdir(), 'ruvo-floors-'));
  execFileSync(join(floorsSource, 'build'), [floors, join(root, 'node_modules')], { stdio: 'ignore' });
}

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const pinned = (command, args) => (cpus ? ['taskset', ['-c', cpus, command, ...args]] : [command, args]);

/** An Xvfb on a display it picks itself, with openbox so that windows can be activated. */
async function display() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.once('exit', () => reject(new Error('Xvfb did not start')));
  });
  const name = `:${number}`;
  const wm = spawn('openbox', [], { env: { ...process.env, DISPLAY: name }, stdio: 'ignore' });
  await sleep(500);
  return {
    name,
    xdotool: (...args) => execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: name }, encoding: 'utf8' }).trim(),
    stop() {
      wm.kill();
      xvfb.kill();
    },
  };
}

/** Activates the window, clicks into its editor and types the keys at about 8 a second. */
async function typeInto(x, window, at) {
  x.xdotool('windowactivate', '--sync', window);
  x.xdotool('mousemove', '--window', window, String(at.x), String(at.y), 'click', '1');
  await sleep(300);
  for (let i = 0; i < keyCount; i++) {
    x.xdotool('key', 'x');
    await sleep(90 + ((i * 37) % 70));
  }
}

async function floorRound() {
  const x = await display();
  const [command, args] = pinned(join(floors, 'page_dir'), [join(floors, 'monaco'), '#typing']);
  const page = spawn(command, args, { env: { ...process.env, DISPLAY: x.name, WEBKIT_DISABLE_DMABUF_RENDERER: '1' }, stdio: 'ignore' });
  try {
    let window = '';
    for (let i = 0; i < 200 && !window; i++) {
      await sleep(100);
      try {
        window = x.xdotool('search', '--onlyvisible', '--name', '^floor').split('\n')[0];
      } catch {
        // not mapped yet
      }
    }
    await sleep(3000); // the floor's page has no mark for "settled": give it the time it needs
    await typeInto(x, window, { x: 200, y: 200 });
    // The page types its own position: it put the cursor on line 3 and counts every keydown.
    let title = '';
    for (let i = 0; i < 50 && !title.includes('median'); i++) {
      await sleep(100);
      title = x.xdotool('getwindowname', window);
    }
    const m = title.match(/median (\d+) p95 (\d+) p99 (\d+)/);
    return m ? { median: Number(m[1]), p95: Number(m[2]), p99: Number(m[3]) } : null;
  } finally {
    page.kill();
    x.stop();
  }
}

async function ruvoRound(binary) {
  const x = await display();
  const fixture = makeFixture({ viewMode: 'split', ...settings });
  let document = chapter;
  if (size) {
    document = join(fixture.docs, 'big.md');
    writeFileSync(document, markdownOfSize(Number(size)));
  }
  const text = readFileSync(document, 'utf8');
  const env = { ...fixture.env, DISPLAY: x.name };
  // The driver starts the application: pinned, it hands its cores down to every process.
  const driverBinary = cpus ? join(fixture.base, 'driver') : '/usr/bin/WebKitWebDriver';
  if (cpus) writeFileSync(driverBinary, `#!/bin/sh\nexec taskset -c ${cpus} /usr/bin/WebKitWebDriver "$@"\n`, { mode: 0o755 });
  const driver = await startDriver({ env, binary: driverBinary });
  let app = null;
  try {
    app = await driver.newSession({ binary, args: ['--automation', document] });
    await app.waitFor(
      `return (document.querySelector('app-monaco-editor > div')?.ruvoEditor?.getModel()?.getValueLength() ?? 0) >= ${text.length - 1}`,
      { timeout: 120000, message: 'the editor holding the document' },
    );
    await previewSettled(app);
    await sleep(2000);
    await app.run(SETUP, 3, {});
    const box = await app.execute(`const r = document.querySelector('app-monaco-editor').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + 60), title: document.title };`);
    const window = x.xdotool('search', '--onlyvisible', '--name', 'Ruvo|\\.md').split('\n')[0];
    await typeInto(x, window, box);
    await sleep(1000);
    const keys = await app.execute('return window.__typing.keys.map((key) => key.painted).filter((ms) => ms !== null)');
    if (raw) {
      const each = await app.execute('return window.__typing.keys.map((key) => [key.task, key.painted].map((ms) => ms === null ? null : Math.round(ms)))');
      console.log(`  each key (its task / painted, ms): ${each.map((k) => k.join('/')).join(' ')}`);
    }
    return { keys };
  } finally {
    await app?.close().catch(() => {});
    await driver.stop();
    x.stop();
  }
}

const results = { floor: [] };
for (const r of ruvos) results[r.name] = [];
for (let round = 0; round < rounds; round++) {
  const order = round % 2 === 0 ? ['floor', ...ruvos.map((r) => r.name)] : [...ruvos.map((r) => r.name), 'floor'];
  for (const name of order) {
    if (name === 'floor') {
      const got = await floorRound();
      console.log(`round ${round + 1} floor: ${JSON.stringify(got)}`);
      if (got) results.floor.push(got);
    } else {
      const got = await ruvoRound(ruvos.find((r) => r.name === name).binary);
      const summary = { median: quantile(got.keys, 0.5), p95: quantile(got.keys, 0.95), p99: quantile(got.keys, 0.99), n: got.keys.length };
      console.log(`round ${round + 1} ${name}: ${JSON.stringify(summary)}`);
      results[name].push(summary);
    }
  }
}
const med = (rows, field) => quantile(rows.map((row) => row[field]), 0.5);
console.log(`\nload: ${readFileSync('/proc/loadavg', 'utf8').trim()}${cpus ? `, pinned to cores ${cpus}` : ''}`);
console.log('program | median of rounds: median / p95 / p99 (ms) | against the floor');
for (const [name, rows] of Object.entries(results)) {
  if (rows.length === 0) continue;
  const line = ['median', 'p95', 'p99'].map((f) => med(rows, f).toFixed(1)).join(' / ');
  const ratio = name === 'floor' ? '' : ['median', 'p95'].map((f) => (med(rows, f) / med(results.floor, f)).toFixed(2) + ' x').join(', ');
  console.log(`${name} | ${line} | ${ratio}`);
}
