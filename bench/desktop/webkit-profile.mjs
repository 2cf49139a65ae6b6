// Where the web process's main thread spends its time while typing, in WebKit itself: the real
// application under Xvfb, profiled through WebKit's remote inspector.
//
//   xvfb-run -a node --experimental-websocket bench/desktop/webkit-profile.mjs [--keys N] [--size BYTES]
//                                                  [--settings JSON] [--top N] [--settle SECONDS]
//                                                  [--start]
//
// The page is served from a local HTTP server as a development build is (the inspector exists only
// there), and the inspector's own socket gives JavaScriptCore's sampling profiler (stacks every
// millisecond or so) and WebKit's timeline (style, layout, paint and script records). Typing is the
// typing bench's: keys in bursts with pauses between them, into a document in split view
// (200 KB unless --size says otherwise).
//
// The profiler hands all its samples over in one message when it stops, and this WebKit's
// inspector socket never delivers one of several megabytes: each burst of ten keys is recorded on
// its own, and on much more than 300 KB even that can be too much (the script then stops with an
// error after 60 s).
//
// With --start it records the application's start instead, launched with a 24 KB chapter
// (fixtures/chapter.md, or --size bytes of the corpus): from the moment the inspector first lists
// the page until the code editor holds the text. What ran before the inspector was reachable is not
// in it; the script says how long after the launch that was.
//
// It prints the JavaScript functions by samples on the stack (inclusive) and at the top (self),
// and how many records of each type (layouts, style recalculations, paints...) the timeline saw.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Inspector, freePort, serveUi } from './webkit-inspector.mjs';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { execFileSync, spawn } from 'node:child_process';
import { SETUP, markdownOfSize, option, sleep } from './typing-harness.mjs';

const keyCount = Number(option('--keys', 60));
const startUp = process.argv.includes('--start');
const documentBytes = Number(option('--size', 200 * 1024));
const settings = JSON.parse(option('--settings', '{}'));
const top = Number(option('--top', 30));
const binary = desktopBinary();
if (binary.skip) throw new Error(`no desktop binary: ${binary.skip}`);
if (typeof WebSocket === 'undefined') throw new Error('run with node --experimental-websocket (Node 20) or Node 22');

/** Starts the sampling profiler and the timeline; `stop` resolves with their samples and records. */
async function record(inspector) {
  const records = [];
  let open = true;
  inspector.on('Timeline.eventRecorded', ({ record }) => open && records.push(record));
  const complete = new Promise((resolve, reject) => {
    inspector.on('ScriptProfiler.trackingComplete', resolve);
    inspector.on('closed', reject);
    setTimeout(() => reject(new Error('no samples from the profiler after 60 s: too many for the inspector socket?')), 60000).unref();
  });
  inspector.timeline ??= inspector.send('Timeline.enable');
  await inspector.timeline;
  await inspector.send('ScriptProfiler.startTracking', { includeSamples: true });
  await inspector.send('Timeline.start', { maxCallStackDepth: 0 });
  return {
    async stop() {
      await inspector.send('Timeline.stop');
      await inspector.send('ScriptProfiler.stopTracking');
      const { samples } = await complete;
      open = false;
      return { stacks: samples?.stackTraces ?? [], records };
    },
  };
}

const frameName = (frame) => {
  const file = (frame.url ?? '').split('/').pop() || '(native)';
  return `${frame.name || '(anonymous)'} ${file}:${frame.line}`;
};

/**
 * Samples by function: inclusive (anywhere on the stack, once per sample) and self (at the top).
 * This WebKit hands out no clock with its samples and records (every timestamp is 0), so a sample
 * counts as the profiler's interval, about 1 ms of script; records are counted, not timed.
 */
function summarise({ stacks, records }) {
  const self = new Map();
  const inclusive = new Map();
  for (const trace of stacks) {
    const frames = trace.stackFrames ?? [];
    if (frames.length === 0) continue;
    const topName = frameName(frames[0]);
    self.set(topName, (self.get(topName) ?? 0) + 1);
    for (const name of new Set(frames.map(frameName))) inclusive.set(name, (inclusive.get(name) ?? 0) + 1);
  }
  const byType = new Map();
  const walk = (record) => {
    byType.set(record.type, (byType.get(record.type) ?? 0) + 1);
    (record.children ?? []).forEach(walk);
  };
  records.forEach(walk);
  const table = (map, unit) =>
    [...map]
      .sort((a, b) => b[1] - a[1])
      .slice(0, top)
      .map(([name, n]) => `  ${String(n).padStart(7)} ${unit}  ${name}`)
      .join('\n');
  console.log(`JavaScript samples on the main thread: ${stacks.length} (about 1 ms each)`);
  console.log(`\nBy samples on the stack (inclusive):\n${table(inclusive, 'samples')}`);
  console.log(`\nBy samples at the top of the stack (self):\n${table(self, 'samples')}`);
  console.log(`\nTimeline records by type:\n${table(byType, 'records')}`);
}

const server = await serveUi();
// The inspector's socket alone does not keep Node running while the page answers.
const keepAlive = setInterval(() => undefined, 1000);
const inspectorPort = await freePort();
const fixture = makeFixture({ viewMode: 'split', ...settings });
const pageUrl = `http://127.0.0.1:${server.address().port}/`;
const name = 'big.md';
const text =
  startUp && !process.argv.includes('--size')
    ? readFileSync(join(import.meta.dirname, 'fixtures', 'chapter.md'), 'utf8')
    : markdownOfSize(documentBytes);
const path = join(fixture.docs, name);
writeFileSync(path, text);

/** Runs an expression in the page; awaits a promise it returns. */
async function evaluate(inspector, expression) {
  const { result, wasThrown } = await inspector.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
  if (wasThrown) throw new Error(`page: ${result.description}`);
  return result.value;
}

async function waitIn(inspector, expression, timeout = 180000, every = 250) {
  const start = Date.now();
  while (Date.now() - start < timeout) {
    // A page still loading has no result to give: it is asked again.
    if (await evaluate(inspector, expression).catch(() => false)) return Date.now() - start;
    await sleep(every);
  }
  throw new Error(`timed out: ${expression}`);
}

const EDITOR_HOLDS_TEXT = `(document.querySelector('app-monaco-editor > div')?.ruvoEditor?.getModel()?.getValueLength() ?? 0) >= ${text.length - 1}`;

// The application is started on the document directly (WebDriver's automation and the inspector's
// HTTP server cannot share one process); keys go through the X server.
const app = spawn(binary.path, [path], {
  env: { ...fixture.env, RUVO_DEV_URL: pageUrl, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${inspectorPort}` },
  stdio: ['ignore', 'ignore', 'inherit'],
});
const launchedAt = Date.now();
let inspector = null;
try {
  inspector = await Inspector.connect(inspectorPort);
  if (startUp) {
    const recording = await record(inspector);
    const listedMs = Date.now() - launchedAt;
    const readyMs = listedMs + (await waitIn(inspector, EDITOR_HOLDS_TEXT, 120000, 20));
    console.log(`start with ${(text.length / 1024).toFixed(0)} KB: recorded from ${listedMs} ms after the launch (the inspector's first listing) ` +
      `to the editor holding the text at ${readyMs} ms`);
    summarise(await recording.stop());
  } else {
    await waitIn(inspector, EDITOR_HOLDS_TEXT);
    const settled = await waitIn(inspector, `(() => { const p = document.querySelector('app-markdown-preview'); return !p || p.getAttribute('aria-busy') === 'false'; })()`);
    console.log(`the opened document's preview settled after ${(settled / 1000).toFixed(1)} s`);
    await sleep(Number(option('--settle', 3)) * 1000);
    const middle = Math.floor(text.split('\n').length / 2);
    await evaluate(inspector, `(async () => { const args = [${middle}, {}]; ${SETUP} })()`);
    const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Ruvo'], { encoding: 'utf8' }).trim().split('\n');
    execFileSync('xdotool', ['windowfocus', '--sync', ids[0]]);
    const taken = { stacks: [], records: [] };
    const started = Date.now();
    for (let typed = 0; typed < keyCount; typed += 10) {
      const recording = await record(inspector);
      // Ten keys about 8 a second, then a pause in typing.
      execFileSync('xdotool', ['key', '--delay', '120', ...Array(10).fill('x')]);
      await sleep(700);
      const { stacks, records } = await recording.stop();
      taken.stacks.push(...stacks);
      taken.records.push(...records);
    }
    await sleep(500);
    const keys = await evaluate(inspector, 'window.__typing.keys.map((key) => key.painted)');
    const sorted = keys.filter((ms) => ms !== null).sort((a, b) => a - b);
    console.log(`${keyCount} keys typed into ${(text.length / 1024).toFixed(0)} KB in split view over ${((Date.now() - started) / 1000).toFixed(1)} s; ` +
      `keydown to painted frame: median ${sorted[Math.floor(sorted.length / 2)]?.toFixed(0)} ms (n=${sorted.length}, while profiled)`);
    summarise(taken);
  }
} finally {
  inspector?.close();
  app.kill();
  server.close();
  clearInterval(keepAlive);
}
