// open_file of a 2 MiB Markdown file through ruvo-headless, against `cat` of the same file.
//   node bench/headless_open_file.mjs      (RUVO_HEADLESS overrides the host binary)
// Three figures, each the median of its runs, all in the same run:
//   cat:        spawn `cat FILE > pipe` and wait for it (the floor for reading the file in a process)
//   host once:  spawn the host, send one open_file, read the answer, end of input
//   round trip: one long-lived host answering open_file again and again (the bridge's steady state)
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repo = resolve(fileURLToPath(import.meta.url), '../..');
const host = process.env.RUVO_HEADLESS ?? join(repo, 'build/src/headless/ruvo-headless');
const RUNS = Number(process.env.RUNS ?? 30);

const dir = mkdtempSync(join(tmpdir(), 'ruvo-bench-open-'));
const file = join(dir, 'big.md');
const para = '## Section\n\nSome *text* with `code`, café, 日本語 and a [link](https://example.org).\n\n';
writeFileSync(file, Buffer.from(para.repeat(Math.ceil(2097152 / Buffer.byteLength(para)))).subarray(0, 2097152));
const request = JSON.stringify({ id: 1, cmd: 'open_file', args: { path: file } }) + '\n';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const timeMs = (fn) => {
  const start = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - start) / 1e6;
};

const cat = [];
const once = [];
for (let i = 0; i < RUNS; i++) {
  cat.push(timeMs(() => spawnSync('cat', [file], { maxBuffer: 1 << 26 })));
  once.push(timeMs(() => {
    const out = spawnSync(host, [], { input: request, maxBuffer: 1 << 26 });
    if (!out.stdout.toString().startsWith('{"id":1,"ok"')) throw new Error(out.stdout.toString().slice(0, 200));
  }));
}

const child = spawn(host, [], { stdio: ['pipe', 'pipe', 'inherit'] });
const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
const trips = [];
for (let i = 0; i < RUNS; i++) {
  const start = process.hrtime.bigint();
  child.stdin.write(request);
  const { value } = await lines.next();
  trips.push(Number(process.hrtime.bigint() - start) / 1e6);
  if (!value.startsWith('{"id":1,"ok"')) throw new Error(value.slice(0, 200));
}
child.stdin.end();
rmSync(dir, { recursive: true, force: true });

console.log(`open_file of a 2 MiB (2097152-byte) Markdown file, median of ${RUNS} runs`);
console.log(`  cat (spawn + read + pipe)            ${median(cat).toFixed(2)} ms`);
console.log(`  ruvo-headless (spawn + one request)  ${median(once).toFixed(2)} ms`);
console.log(`  ruvo-headless round trip (warm)      ${median(trips).toFixed(2)} ms`);
