// Go to File's filter on 100,000 paths: the time of one key, for each prefix of a few queries
// typed a letter at a time (each key goes on from what the key before matched, as the picker does),
// beside a plain `includes` pass over the same paths, which is the least any filter costs. The
// figure to meet is a frame (16.7 ms) a key. Node runs the picker's own module, bundled by esbuild.
//
//   node bench/ui/go-to-file.mjs [paths]
import { build } from 'esbuild';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const COUNT = Number(process.argv[2] ?? 100000);
const out = await build({
  entryPoints: [join(here, '../../ui/session/fuzzy-match.ts')],
  bundle: true, format: 'esm', write: false, platform: 'node',
});
const { fuzzyFilter, fuzzyTarget } = await import(`data:text/javascript;base64,${Buffer.from(out.outputFiles[0].text).toString('base64')}`);

// A project's shape: nested folders of notes, code-like names, a few deep paths.
const parts = ['notes', 'docs', 'archive', 'journal', 'projects', 'drafts', 'research', 'meetings', 'ideas', 'reference'];
const words = ['alpha', 'garden', 'river', 'market', 'winter', 'summary', 'planning', 'review', 'readme', 'chapter', 'index', 'todo'];
let seed = 7;
const rand = (n) => (((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 16) % n);
const paths = [];
for (let i = 0; i < COUNT; i++) {
  const depth = 1 + rand(4);
  const folders = Array.from({ length: depth }, () => parts[rand(parts.length)] + (rand(3) === 0 ? `-${rand(50)}` : ''));
  paths.push(`${folders.join('/')}/${words[rand(words.length)]}-${words[rand(words.length)]}-${i}.md`);
}
const targets = paths.map(fuzzyTarget);

const RUNS = 21;
const quantile = (xs, f) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * f))];
const median = (xs) => quantile(xs, 0.5);
const queries = ['garrev', 'notes/plan', 'readme', 'jrnlwin', 'x'];
console.log(`${COUNT} paths; per key over ${RUNS} runs, the filter's median and 95th percentile beside the includes pass's median (the machine may be shared):`);
const worst = [];
for (const query of queries) {
  const keys = [];
  const plain = [];
  for (let run = 0; run < RUNS; run++) {
    let previous = null;
    for (let n = 1; n <= query.length; n++) {
      const typed = query.slice(0, n);
      const t0 = performance.now();
      previous = fuzzyFilter(targets, typed, 50, previous);
      keys[n - 1] = [...(keys[n - 1] ?? []), performance.now() - t0];
      const t1 = performance.now();
      let hits = 0;
      for (const p of paths) if (p.includes(typed)) hits++;
      plain[n - 1] = [...(plain[n - 1] ?? []), performance.now() - t1 + hits * 0];
    }
  }
  for (const k of keys) worst.push([median(k), quantile(k, 0.95)]);
  const line = keys.map((k, i) => `${query.slice(0, i + 1)} ${median(k).toFixed(1)}/${quantile(k, 0.95).toFixed(1)}/${median(plain[i]).toFixed(1)}`).join('  ');
  console.log(`  ${query.padEnd(12)} ms a key (filter median/p95/includes): ${line}`);
}
const { results } = fuzzyFilter(targets, 'garrev', 5);
console.log(`  worst key: median ${Math.max(...worst.map((w) => w[0])).toFixed(1)} ms, p95 ${Math.max(...worst.map((w) => w[1])).toFixed(1)} ms; load ${(await import('node:os')).loadavg().map((x) => x.toFixed(1)).join(' ')}`);
console.log('  best for "garrev":', results.map((r) => r.target.path).join(', '));
