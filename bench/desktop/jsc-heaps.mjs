// The JavaScript heaps of the desktop application in WebKit itself, one line per JavaScriptCore VM
// (the page's, and one per worker), from JavaScriptCore's own collector log:
//
//   xvfb-run -a node bench/desktop/jsc-heaps.mjs [--binary PATH] [--seconds N] [--welcome]
//
// The application starts on the chapter (fixtures/chapter.md; the welcome page with --welcome)
// with JSC_logGC=1, is left idle for N seconds (15), and the web process's log is read: for each
// VM, in the order they started, its collections, the heap it kept after the last one, the largest
// heap a collection started from (what it held, garbage included, before collecting), and whether
// it ended. heap-owners.mjs splits the same heaps by owner in Chromium; this is WebKit's figure.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { option, sleep } from './typing-harness.mjs';

const binary = option('--binary', null) ?? desktopBinary().path;
const seconds = Number(option('--seconds', 15));
const fixture = makeFixture({ viewMode: 'split' });
const args = process.argv.includes('--welcome') ? [] : [join(import.meta.dirname, 'fixtures', 'chapter.md')];

const app = spawn(binary, args, { env: { ...fixture.env, JSC_logGC: '1' }, stdio: ['ignore', 'ignore', 'pipe'] });
let log = '';
app.stderr.on('data', (chunk) => (log += chunk));
await sleep(seconds * 1000);
app.kill();
await new Promise((resolve) => app.once('exit', resolve));

const vms = new Map();
const vm = (id) => {
  if (!vms.has(id)) vms.set(id, { order: vms.size + 1, collections: 0, afterKb: null, peakKb: 0, ended: false });
  return vms.get(id);
};
for (const line of log.split('\n')) {
  const id = /^\[GC<(0x[0-9a-f]+)>/.exec(line)?.[1];
  if (!id) continue;
  const entry = vm(id);
  const start = /: START [A-Z] (\d+)kb/.exec(line);
  if (start) {
    entry.collections++;
    entry.peakKb = Math.max(entry.peakKb, Number(start[1]));
  }
  const after = /=> (\d+)kb/.exec(line);
  if (after) entry.afterKb = Number(after[1]);
  if (/: shutdown/.test(line)) entry.ended = true;
}
const mb = (kb) => (kb === null ? '-' : (kb / 1024).toFixed(1));
console.log(`${args.length ? 'chapter open' : 'welcome page'}, ${seconds} s idle: ${vms.size} JavaScriptCore VMs`);
console.log('| VM (in start order) | collections | heap after the last (MB) | largest heap collected from (MB) | ended |');
console.log('|---|---|---|---|---|');
for (const entry of vms.values()) {
  console.log(`| ${entry.order} | ${entry.collections} | ${mb(entry.afterKb)} | ${mb(entry.peakKb || null)} | ${entry.ended ? 'yes' : 'no'} |`);
}
