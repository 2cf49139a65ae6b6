// Terminal throughput: a session runs `cat` of a 64 MiB text file, timed from the request until
// its exit message has been written, with the host's output going to /dev/null. The floor is the
// same `cat` through `script -q -c` (a bare pseudo-terminal relay to /dev/null).
//
//   node bench/terminal_throughput.mjs [runs]      (RUVO_HEADLESS names the host binary)
//
// The exit message is the reader thread's last act before it ends, so the run is over when the
// host's thread count is back where it was before the session started.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = resolve(fileURLToPath(import.meta.url), '../..');
const HOST = process.env.RUVO_HEADLESS ?? join(repo, 'build/src/headless/ruvo-headless');
const RUNS = Number(process.argv[2] ?? 5);
const SIZE = 64 * 1024 * 1024;

function makeFile(dir) {
  // Source-like lines of printable ASCII.
  const line = 'const value = compute(alpha, beta) + 42; // a line of ordinary program text\n';
  const file = join(dir, 'input.txt');
  writeFileSync(file, line.repeat(Math.ceil(SIZE / line.length)).slice(0, SIZE));
  return file;
}

const threads = (pid) => readdirSync(`/proc/${pid}/task`).length;

// CPU seconds of a process and of its reaped children (user + system), from /proc/<pid>/stat.
function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  // utime, stime, cutime, cstime are fields 14 to 17 of the line, 12 to 15 after the name.
  return fields.slice(11, 15).reduce((sum, f) => sum + Number(f), 0) / 100;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitUntil(fn) {
  while (!fn()) await sleep(1);
}

async function hostRun(file) {
  const devnull = openSync('/dev/null', 'w');
  const host = spawn(HOST, [], { stdio: ['pipe', devnull, 'inherit'] });
  host.stdin.write('{"id":0,"cmd":"pty_list"}\n');
  await sleep(200);
  const idle = threads(host.pid);
  const cpuBefore = cpuSeconds(host.pid);
  const start = performance.now();
  host.stdin.write(JSON.stringify({
    id: 1, cmd: 'pty_create', args: { cols: 120, rows: 40, shell: '/bin/sh', onEvent: '__RUVO_CHANNEL__:1' },
  }) + '\n');
  host.stdin.write(JSON.stringify({ id: 2, cmd: 'pty_write', args: { id: 1, data: `exec cat '${file}'\n` } }) + '\n');
  await waitUntil(() => threads(host.pid) > idle);
  await waitUntil(() => threads(host.pid) === idle);
  const elapsed = performance.now() - start;
  const cpu = cpuSeconds(host.pid) - cpuBefore; // the host, the shell and cat
  host.stdin.end();
  await new Promise((r) => host.on('exit', r));
  return { elapsed, cpu };
}

function floorRun(file) {
  const start = performance.now();
  // `times` reports the CPU of the finished children: script, its shell and cat.
  const out = spawnSync('bash', ['-c', `script -q -c "cat '${file}'" /dev/null >/dev/null && times`], {
    stdio: ['ignore', 'pipe', 'inherit'], encoding: 'utf8',
  });
  const elapsed = performance.now() - start;
  if (out.status !== 0) throw new Error(`script failed: ${out.status}`);
  const [user, system] = out.stdout.trim().split('\n')[1].split(' ').map((t) => {
    const [, m, sec] = t.match(/(\d+)m([\d.]+)s/);
    return Number(m) * 60 + Number(sec);
  });
  return { elapsed, cpu: user + system };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const dir = mkdtempSync(join(tmpdir(), 'ruvo-bench-'));
try {
  const file = makeFile(dir);
  const ours = [];
  const floor = [];
  for (let i = 0; i < RUNS; i++) {
    floor.push(floorRun(file));
    ours.push(await hostRun(file));
  }
  const report = (name, runs) => {
    const wall = median(runs.map((r) => r.elapsed));
    const cpu = median(runs.map((r) => r.cpu));
    console.log(`${name}: wall median ${wall.toFixed(0)} ms (${(64 / (wall / 1000)).toFixed(0)} MiB/s), ` +
      `CPU median ${cpu.toFixed(2)} s; wall runs ${runs.map((r) => r.elapsed.toFixed(0)).join(' ')}`);
    return { wall, cpu };
  };
  const f = report('script -q -c cat (floor)', floor);
  const o = report('ruvo-headless session   ', ours);
  console.log(`ratio to the floor: wall ${(o.wall / f.wall).toFixed(2)} x, CPU ${(o.cpu / f.cpu).toFixed(2)} x`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
