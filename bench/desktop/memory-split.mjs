// Where the memory of the desktop application goes, process by process and, inside the web
// process, by WebKit's own categories and by JavaScriptCore VM:
//
//   xvfb-run -a node --experimental-websocket bench/desktop/memory-split.mjs [--welcome] [--idle SECONDS]
//                                                  [--binary PATH] [--floors DIR]
//
// The application starts on the chapter in split view (the welcome page with --welcome) with the
// UI served over HTTP so that WebKit's inspector can be reached; once the editor holds the text and
// the preview has settled it idles for --idle seconds (3), then it prints, per process of its tree,
// PSS with its anonymous and file-backed parts and the mappings that hold most; WebKit's resource
// usage categories for the web process (JavaScript heap, JIT code, images, layers, page, other);
// and each JavaScriptCore VM's heap after its last collection (the page's, one per worker), from
// the collector's own log. With --floors DIR (a build of ../shared/floors) the Monaco floor is
// measured the same way after it, without the inspector's figures (it has none).
import { spawn } from 'node:child_process';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { Inspector, freePort, serveUi } from './webkit-inspector.mjs';
import { option, sleep } from './typing-harness.mjs';
import { processTree } from './process-tree.mjs';

const welcome = process.argv.includes('--welcome');
const idle = Number(option('--idle', 3));
const binary = option('--binary', null) ?? desktopBinary().path;
const floors = option('--floors', null);
if (typeof WebSocket === 'undefined') throw new Error('run with node --experimental-websocket (Node 20) or Node 22');
const chapter = join(import.meta.dirname, 'fixtures', 'chapter.md');
const UI_FILES = join(import.meta.dirname, '..', '..', 'dist', 'ruvo', 'browser');


const mb = (kb) => (kb / 1024).toFixed(1);

/** PSS of each process with its parts, and the mappings that hold most of it. */
function processTable(root) {
  const rows = [];
  for (const pid of processTree(root)) {
    let rollup;
    let smaps;
    try {
      rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      smaps = readFileSync(`/proc/${pid}/smaps`, 'utf8');
    } catch {
      continue;
    }
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    const groups = new Map();
    let current = null;
    for (const line of smaps.split('\n')) {
      const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
      if (header) {
        current = header[1].trim().replace(/^.*\//, '') || '[anon]';
        continue;
      }
      const pss = /^Pss:\s+(\d+) kB/.exec(line);
      if (pss && current) groups.set(current, (groups.get(current) ?? 0) + Number(pss[1]));
    }
    const top = [...groups].sort((a, b) => b[1] - a[1]).slice(0, 6);
    rows.push({ pid, name: readFileSync(`/proc/${pid}/comm`, 'utf8').trim(), pss: field('Pss'), anon: field('Pss_Anon'), file: field('Pss_File'), shmem: field('Pss_Shmem'), top });
  }
  console.log('| process | PSS (MB) | anonymous | file-backed | shared memory | largest mappings (MB) |');
  console.log('|---|---|---|---|---|---|');
  for (const r of rows) {
    console.log(`| ${r.name} | ${mb(r.pss)} | ${mb(r.anon)} | ${mb(r.file)} | ${mb(r.shmem)} | ${r.top.map(([m, kb]) => `${m} ${mb(kb)}`).join(', ')} |`);
  }
  const sum = (key) => rows.reduce((total, r) => total + r[key], 0);
  console.log(`| all | ${mb(sum('pss'))} | ${mb(sum('anon'))} | ${mb(sum('file'))} | ${mb(sum('shmem'))} | |`);
}

/** Each JavaScriptCore VM's heap after its last collection, from JSC_logGC's lines. */
function vmTable(log) {
  const vms = new Map();
  for (const line of log.split('\n')) {
    const id = /^\[GC<(0x[0-9a-f]+)>/.exec(line)?.[1];
    if (!id) continue;
    if (!vms.has(id)) vms.set(id, { order: vms.size + 1, afterKb: null, peakKb: 0, ended: false });
    const vm = vms.get(id);
    const start = /: START [A-Z] (\d+)kb/.exec(line);
    if (start) vm.peakKb = Math.max(vm.peakKb, Number(start[1]));
    const after = /=> (\d+)kb/.exec(line);
    if (after) vm.afterKb = Number(after[1]);
    if (/: shutdown/.test(line)) vm.ended = true;
  }
  console.log('| JavaScriptCore VM (start order) | heap after the last collection (MB) | largest heap collected from (MB) | ended |');
  console.log('|---|---|---|---|');
  for (const vm of vms.values()) console.log(`| ${vm.order} | ${vm.afterKb === null ? '-' : mb(vm.afterKb)} | ${vm.peakKb ? mb(vm.peakKb) : '-'} | ${vm.ended ? 'yes' : 'no'} |`);
}

async function evaluate(inspector, expression) {
  const { result, wasThrown } = await inspector.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
  if (wasThrown) throw new Error(`page: ${result.description}`);
  return result.value;
}

async function waitIn(inspector, expression, timeout = 60000) {
  const start = Date.now();
  while (Date.now() - start < timeout) {
    if (await evaluate(inspector, expression).catch(() => false)) return;
    await sleep(100);
  }
  throw new Error(`timed out: ${expression}`);
}

/** WebKit's own split of the web process (the inspector's memory timeline), one sample. */
async function resourceUsage(inspector) {
  const sample = new Promise((resolve) => inspector.on('Memory.trackingUpdate', ({ event }) => resolve(event)));
  await inspector.send('Memory.startTracking');
  const event = await Promise.race([sample, sleep(5000).then(() => null)]);
  await inspector.send('Memory.stopTracking').catch(() => undefined);
  if (!event) {
    console.log('WebKit gave no resource usage sample');
    return;
  }
  console.log('| web process, WebKit category | MB |');
  console.log('|---|---|');
  for (const { type, size } of event.categories) console.log(`| ${type} | ${(size / 1024 / 1024).toFixed(1)} |`);
}

/** The page's scripts and style sheets by size: their source stays in memory once loaded. */
async function scripts(inspector) {
  const names = await evaluate(inspector, `performance.getEntriesByType('resource').map((e) => e.name)`);
  const files = names
    .map((url) => new URL(url).pathname.slice(1))
    .filter((file) => /\.(m?js|css)$/.test(file))
    .map((file) => [file, statSync(join(UI_FILES, file)).size])
    .sort((a, b) => b[1] - a[1]);
  const total = files.reduce((sum, [, bytes]) => sum + bytes, 0);
  console.log(`\nscripts and style sheets loaded: ${files.length}, ${(total / 1024 / 1024).toFixed(1)} MB; largest: ${files
    .slice(0, 8)
    .map(([file, bytes]) => `${file} ${(bytes / 1024).toFixed(0)} KB`)
    .join(', ')}`);
}

function collect(app) {
  let log = '';
  app.stderr.on('data', (chunk) => (log += chunk));
  return () => log;
}

async function measureRuvo() {
  const server = await serveUi();
  const keepAlive = setInterval(() => undefined, 1000);
  const port = await freePort();
  const fixture = makeFixture({ viewMode: 'split' });
  const app = spawn(binary, welcome ? [] : [chapter], {
    env: { ...fixture.env, JSC_logGC: '1', RUVO_DEV_URL: `http://127.0.0.1:${server.address().port}/`, WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${port}` },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const log = collect(app);
  let inspector = null;
  try {
    inspector = await Inspector.connect(port);
    if (welcome) await waitIn(inspector, `!!document.querySelector('app-root') && document.readyState === 'complete'`);
    else {
      await waitIn(inspector, `(document.querySelector('app-monaco-editor > div')?.ruvoEditor?.getModel()?.getValueLength() ?? 0) > 20000`);
      await waitIn(inspector, `(() => { const p = document.querySelector('app-markdown-preview'); return !!p && p.getAttribute('aria-busy') === 'false'; })()`);
    }
    await sleep(idle * 1000);
    console.log(`\nruvo (${binary}), ${welcome ? 'welcome page' : 'the chapter in split view'}, ${idle} s idle; load ${readFileSync('/proc/loadavg', 'utf8').trim()}\n`);
    processTable(app.pid);
    console.log('');
    await resourceUsage(inspector);
    await scripts(inspector);
  } finally {
    inspector?.close();
    app.kill();
    await new Promise((resolve) => app.once('exit', resolve));
    server.close();
    clearInterval(keepAlive);
  }
  console.log('');
  vmTable(log());
}

async function measureFloor() {
  const fixture = makeFixture({});
  const app = spawn(join(floors, 'page_dir'), [join(floors, 'monaco')], {
    env: { ...fixture.env, JSC_logGC: '1', WEBKIT_DISABLE_DMABUF_RENDERER: '1' },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const log = collect(app);
  // The floor says nothing when it is ready: its page is whole within a few seconds.
  await sleep(6000 + idle * 1000);
  console.log(`\nMonaco floor, ${idle} s idle after 6 s; load ${readFileSync('/proc/loadavg', 'utf8').trim()}\n`);
  processTable(app.pid);
  app.kill();
  await new Promise((resolve) => app.once('exit', resolve));
  console.log('');
  vmTable(log());
}

await measureRuvo();
if (floors) await measureFloor();
