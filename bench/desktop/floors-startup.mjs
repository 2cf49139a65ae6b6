// Start-up and memory of Ruvo beside the floors (../shared/floors: the bare WebKitGTK page and the
// Monaco + markdown-it page) and the peers (Apostrophe, ghostwriter), all opening the same chapter,
// measured by the floors' own startup.py (its own Xvfb per run: first drawn frame, time to content:
// the first frame within 10% of the final screen's ink, and PSS over the process tree after 3 s).
//
//   node bench/desktop/floors-startup.mjs [--rounds N] [--floors DIR] [--cpus LIST] [--welcome]
//                                         [--ruvo NAME=BINARY ...] [--only a,b,...]
//
// Rounds take turns over the programs (one run each per round, the order turned every round), so
// the machine's load falls on all of them alike; medians over rounds, and each program's ratio to
// the Monaco floor. `--cpus 0-1` pins every program to the same cores with taskset. `--welcome`
// starts Ruvo without a document (its welcome page), to set beside the bare page.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { option } from './typing-harness.mjs';

const root = join(import.meta.dirname, '..', '..');
const floorsSource =
  process.env.RUVO_FLOORS_SOURCE ?? [join(root, '..', 'shared', 'floors'), join(root, '..', '..', 'shared', 'floors')].find((dir) => existsSync(dir));
const chapter = join(floorsSource, 'fixtures', 'chapter.md');
const rounds = Number(option('--rounds', 3));
const cpus = option('--cpus', null);
const welcome = process.argv.includes('--welcome');
const only = option('--only', null)?.split(',');

let floors = option('--floors', null);
if (!floors) {
  floors = mkdtempSync(join(tmpdir(), 'ruvo-floors-'));
  execFileSync(join(floorsSource, 'build'), [floors, join(root, 'node_modules')], { stdio: 'ignore' });
}

const has = (command) => {
  try {
    execFileSync('sh', ['-c', `command -v ${command}`], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};

const webkit = { WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
const programs = [
  { name: 'ruvo', command: [process.env.RUVO_BINARY ?? join(root, 'build', 'src', 'platform', 'ruvo'), ...(welcome ? [] : [chapter])] },
];
process.argv.forEach((arg, i) => {
  if (arg !== '--ruvo') return;
  const [name, binary] = process.argv[i + 1].split('=');
  programs.push({ name: `ruvo ${name}`, command: [binary, ...(welcome ? [] : [chapter])] });
});
programs.push(
  { name: 'Monaco floor', command: [join(floors, 'page_dir'), join(floors, 'monaco')], env: webkit },
  { name: 'bare page', command: [join(floors, 'bare_page')], env: webkit },
);
if (has('apostrophe')) programs.push({ name: 'Apostrophe', command: ['apostrophe', chapter] });
if (has('ghostwriter')) programs.push({ name: 'ghostwriter', command: ['ghostwriter', chapter], env: { QTWEBENGINE_DISABLE_SANDBOX: '1' } });
const chosen = programs.filter((p) => !only || only.some((o) => p.name.startsWith(o)));

function runOnce(program) {
  const command = cpus ? ['taskset', '-c', cpus, ...program.command] : program.command;
  const out = execFileSync('/usr/bin/python3', [join(floorsSource, 'startup.py'), '--runs', '1', '--', ...command], {
    env: { ...process.env, ...program.env },
    encoding: 'utf8',
    timeout: 120000,
  });
  return JSON.parse(out.trim().split('\n')[0]);
}

const results = new Map(chosen.map((p) => [p.name, []]));
for (let round = 0; round < rounds; round++) {
  const order = round % 2 === 0 ? chosen : [...chosen].reverse();
  for (const program of order) {
    const got = runOnce(program);
    console.log(`round ${round + 1} ${program.name}: ${JSON.stringify(got)}`);
    results.get(program.name).push(got);
  }
}

const median = (xs) => {
  const s = xs.filter((x) => x !== null && x !== undefined).sort((a, b) => a - b);
  if (s.length === 0) return null;
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
// A run that never drew (its Xvfb display was taken by another run on the machine, say) says
// nothing about the program: it is left out of every column, its memory too.
const row = (name) => {
  const runs = (results.get(name) ?? []).filter((r) => r.first_frame_s !== null);
  return { first: median(runs.map((r) => r.first_frame_s)), content: median(runs.map((r) => r.content_s)), pss: median(runs.map((r) => r.pss_mb)) };
};
const floor = row('Monaco floor');
const bare = row('bare page');
const s = (x) => (x === null ? '-' : `${x.toFixed(2)} s`);
const ratio = (a, b) => (a === null || b === null ? '-' : `${(a / b).toFixed(2)} x`);
console.log(`\nload: ${readFileSync('/proc/loadavg', 'utf8').trim()}${cpus ? `, pinned to cores ${cpus}` : ''}; ${rounds} rounds, medians`);
console.log('| | first frame | time to content | PSS | content / Monaco floor | PSS / Monaco floor | PSS / bare page |');
console.log('|---|---|---|---|---|---|---|');
for (const { name } of chosen) {
  const r = row(name);
  console.log(`| ${name} | ${s(r.first)} | ${s(r.content)} | ${r.pss === null ? '-' : `${r.pss.toFixed(0)} MB`} | ${ratio(r.content, floor.content)} | ${ratio(r.pss, floor.pss)} | ${ratio(r.pss, bare.pss)} |`);
}
