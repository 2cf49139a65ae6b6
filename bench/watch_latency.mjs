// Watch latency: the time from a file's creation to its "create" message on the watch's channel,
// one creation at a time, 1,000 times; prints the median and the 99th percentile.
//
//   node bench/watch_latency.mjs [count]      (RUVO_HEADLESS names the host binary)
import { closeSync, mkdtempSync, openSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Host } from '../tests/headless/host.mjs';

const COUNT = Number(process.argv[2] ?? 1000);
const dir = mkdtempSync(join(tmpdir(), 'ruvo-watch-bench-'));
const host = new Host();
try {
  // A second reader of the host's output notes when each create message arrives.
  const arrived = new Map();
  let waiting = null;
  createInterface({ input: host.child.stdout, crlfDelay: Infinity }).on('line', (text) => {
    const line = JSON.parse(text);
    if (line.channel !== 1 || line.message.kind !== 'create') return;
    arrived.set(line.message.paths[0], performance.now());
    if (waiting && arrived.has(waiting.path)) waiting.done();
  });
  const id = await host.invoke('watch_start', { path: dir, onEvent: '__RUVO_CHANNEL__:1' });
  const latencies = [];
  for (let i = 0; i < COUNT; i++) {
    const path = join(dir, `file-${i}.md`);
    const got = new Promise((done) => { waiting = { path, done }; });
    const start = performance.now();
    closeSync(openSync(path, 'wx'));
    await got;
    latencies.push(arrived.get(path) - start);
  }
  await host.invoke('watch_stop', { id });
  latencies.sort((a, b) => a - b);
  const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
  console.log(`watch latency over ${COUNT} creations: ` +
    `median ${at(0.5).toFixed(3)} ms, p99 ${at(0.99).toFixed(3)} ms, max ${latencies.at(-1).toFixed(3)} ms`);
} finally {
  await host.close();
  rmSync(dir, { recursive: true, force: true });
}
