// Find in folder beside ripgrep: a generated folder of 20,000 Markdown files (about 200 MB) in
// 200 folders, warm cache, each query run in turn by search_folder through ruvo-headless and by
// `rg` on the same folder, interleaved; prints the medians and their ratio, and the time from the
// request to the first file's message.
//
//   node bench/search_folder.mjs [files] [rounds]     (RUVO_HEADLESS names the host binary)
//
// ripgrep is for this bench only: it is installed here when missing (Debian's `ripgrep`).
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Host } from '../tests/headless/host.mjs';

const FILES = Number(process.argv[2] ?? 20000);
const ROUNDS = Number(process.argv[3] ?? 7);

if (spawnSync('rg', ['--version']).status !== 0) {
  const sudo = process.getuid() === 0 ? [] : ['sudo'];
  execFileSync(sudo[0] ?? 'apt-get', [...sudo.slice(1), ...(sudo.length ? ['apt-get'] : []), 'install', '-y', '-qq', 'ripgrep'], { stdio: 'inherit' });
}

// Prose from a fixed word list with a seeded generator, so every run searches the same bytes.
const WORDS = ('the of and to in is that for it as with was on be by this are at from or an have not they which one ' +
  'garden river stone window letter morning evening light shadow paper table chapter voice silence market ' +
  'harbour winter summer bridge forest candle mirror station journey promise answer question number story ' +
  'gardening wandering ordinary remarkable quietly suddenly carefully').split(' ');
let seed = 0x2545f491;
const rand = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 8) / 0x1000000;
function document(i) {
  const lines = [`# Note ${i}`, ''];
  let size = 0;
  while (size < 10000) {
    const words = [];
    for (let w = 12 + Math.floor(rand() * 10); w > 0; w--) words.push(WORDS[Math.floor(rand() * WORDS.length)]);
    if (rand() < 0.0005) words.push('quetzalcoatl');
    const line = rand() < 0.1 ? `- ${words.join(' ')}` : words.join(' ') + '.';
    lines.push(line);
    size += line.length + 1;
  }
  return lines.join('\n') + '\n';
}

const dir = mkdtempSync(join(tmpdir(), 'ruvo-search-bench-'));
const host = new Host();
try {
  for (let i = 0; i < FILES; i++) {
    const folder = join(dir, `part-${String(i % 200).padStart(3, '0')}`);
    if (i < 200) mkdirSync(folder);
    writeFileSync(join(folder, `note-${i}.md`), document(i));
  }
  const bytes = Number(execFileSync('du', ['-sb', dir]).toString().split('\t')[0]);
  await host.invoke('set_root_dir', { path: dir });

  let channel = 1;
  // Resolves with [ms to the final message, ms to the first file message, the final message].
  function ours(args) {
    const n = channel++;
    const start = performance.now();
    let first = null;
    return new Promise((done, fail) => {
      const seen = () => {
        for (; host.lines.length > 0; ) {
          const line = host.lines.shift();
          if (line.channel !== n) continue;
          if (!line.message.done) first ??= performance.now() - start;
          else return done([performance.now() - start, first ?? NaN, line.message]);
        }
        setImmediate(seen);
      };
      host.invoke('search_folder', { ...args, onEvent: `__RUVO_CHANNEL__:${n}` }).then(seen, fail);
    });
  }
  function rg(args) {
    const start = performance.now();
    const run = spawnSync('rg', ['--line-number', '--column', '--no-heading', ...args, dir], { maxBuffer: 1 << 30 });
    if (run.status !== 0 && run.status !== 1) throw new Error(`rg failed: ${run.stderr}`);
    return performance.now() - start;
  }

  const cases = [
    { name: 'literal word, rare', ours: { query: 'quetzalcoatl', caseSensitive: true }, rg: ['--fixed-strings', 'quetzalcoatl'] },
    { name: 'common word (to the cap)', ours: { query: 'remarkable', caseSensitive: true }, rg: ['--fixed-strings', 'remarkable'] },
    { name: 'literal word, any case', ours: { query: 'quetzalcoatl' }, rg: ['--fixed-strings', '--ignore-case', 'quetzalcoatl'] },
    { name: 'regular expression', ours: { query: 'qu[a-z]+coatl', regex: true, caseSensitive: true }, rg: ['qu[a-z]+coatl'] },
    { name: 'regular expression, words', ours: { query: '\\b[Qq]uetzal\\w+\\b', regex: true, caseSensitive: true }, rg: ['\\b[Qq]uetzal\\w+\\b'] },
  ];
  // Warm the cache and check both find the same number of lines' worth of matches.
  for (const c of cases) {
    const [, , done] = await ours(c.ours);
    const count = spawnSync('rg', ['--count-matches', '--no-filename', ...c.rg, dir]).stdout.toString()
      .split('\n').filter(Boolean).reduce((a, b) => a + Number(b), 0);
    c.check = `${done.matches} matches (rg ${count})`;
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`${FILES} files, ${(bytes / 1e6).toFixed(0)} MB, ${ROUNDS} rounds, medians (the machine may be shared):`);
  for (const c of cases) {
    const mine = [], firsts = [], native = [], theirs = [];
    for (let r = 0; r < ROUNDS; r++) {
      const [ms, first, done] = await ours(c.ours);
      mine.push(ms); firsts.push(first); native.push(done.elapsedMs);
      theirs.push(rg(c.rg));
    }
    const a = median(mine), b = median(theirs);
    console.log(`  ${c.name.padEnd(28)} search_folder ${a.toFixed(1).padStart(7)} ms (native ${median(native)} ms, ` +
      `first file ${median(firsts).toFixed(1)} ms)  rg ${b.toFixed(1).padStart(7)} ms  ratio ${(a / b).toFixed(2)}  ${c.check}`);
  }
} finally {
  await host.close();
  rmSync(dir, { recursive: true, force: true });
}
