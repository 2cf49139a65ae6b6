// Preview benchmark: node bench/preview/run.mjs
// Bundles the renderer for the browser, serves it on 127.0.0.1 and times it in Chromium.
import { copyFile, mkdir, writeFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { chromium } from 'playwright-core';
import { CHROMIUM } from '../../e2e/support/browser.mjs';
import { startStaticServer } from '../../e2e/support/static-server.mjs';
import { makeDocument } from './corpus.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '..', 'results', 'preview');
await mkdir(out, { recursive: true });
await build({
  entryPoints: {
    entry: join(here, 'entry.ts'),
    'document.worker': join(here, '..', '..', 'ui', 'services', 'document-worker', 'document.worker.ts'),
    'floor.worker': join(here, 'floor.worker.ts'),
  },
  bundle: true,
  splitting: true,
  format: 'esm',
  minify: true,
  outdir: out,
  logLevel: 'warning',
});
await writeFile(
  join(out, 'index.html'),
  '<!doctype html><link rel="stylesheet" href="preview.css"><app-markdown-preview style="height:700px">' +
    '<div id="out" class="ruvo-preview"></div></app-markdown-preview><script type="module" src="entry.js"></script>',
);
await copyFile(join(here, '..', '..', 'ui', 'services', 'markdown', 'markdown-preview.css'), join(out, 'preview.css'));

const server = await startStaticServer(out);
const browser = await chromium.launch({ executablePath: CHROMIUM, args: ['--headless', '--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage();
  page.on('console', (m) => console.log('page:', m.text()));
  await page.goto(server.url);
  await page.waitForFunction(() => 'runBench' in window);
  const source = makeDocument();
  const runs = [
    { inWorker: true, defer: true, title: 'parse, render and highlight in the worker; blocks sanitised as they come near the view (as the application does)' },
    { inWorker: true, defer: false, title: 'the same, every block sanitised at once (before: how the preview painted until blocks waited for the view)' },
    { inWorker: false, defer: true, title: 'everything on the page (the fallback without workers), blocks sanitised near the view' },
  ];
  for (const { inWorker, defer, title } of runs) {
    await page.reload();
    await page.waitForFunction(() => 'runBench' in window);
    const figures = await page.evaluate(([text, worker, lazy]) => window.runBench(text, worker, lazy), [source, inWorker, defer]);
    console.log(`== ${title}`);
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const f = (ms) => `${ms.toFixed(1)} ms`.padStart(10);
    const show = (label, p, floorMs = figures.floorMs) => {
      const x = (ms) => `${(ms / floorMs).toFixed(2)} x floor`;
      console.log(`${label}`);
      console.log(`  top of the page shown:          ${f(p.firstScreenMs)}  (${x(p.firstScreenMs)})`);
      console.log(`  whole document applied:         ${f(p.wholeMs)}  (${x(p.wholeMs)}, ${p.slices} slices)`);
      if (p.deferred > 0 || p.restMs > 0) {
        console.log(`    of its blocks, ${p.deferred} wait as stand-ins, sanitised before they come within a screen of the view`);
        if (p.restMs > 0) {
          const all = p.wholeMs + p.restMs;
          console.log(`  every block sanitised (the rest at once, for this figure): ${f(all)}  (${x(all)}; the rest took ${p.restMs.toFixed(1)} ms)`);
        }
      }
      const longest = Math.max(0, ...p.browserLongTasksMs);
      console.log(
        `  longest main-thread task:       ${longest ? `${f(longest)}  (${x(longest)})` : '  < 50 ms  (the browser saw no long task)'}`,
      );
      console.log(`  of which render ${p.renderMs.toFixed(1)} ms, sanitise ${p.sanitizeMs.toFixed(1)} ms`);
      if (p.browserLongTasksMs.length) console.log(`  long tasks (50 ms or more):     ${p.browserLongTasksMs.join(', ')} ms`);
    };
    console.log(`document: ${(figures.sourceBytes / 1048576).toFixed(2)} MiB, 200 fenced blocks, ${figures.blocks} top-level blocks`);
    const samples = (xs) => `samples ${xs.map((s) => s.toFixed(0)).join(', ')}`;
    console.log(`markdown-it render, first in a fresh context (floor of a first render): ${f(figures.coldFloorMs)}  (${samples(figures.coldFloorSamples)})`);
    console.log(`markdown-it render, warmed up (floor of later renders):              ${f(figures.floorMs)}  (${samples(figures.floorSamples)})`);
    show('first render, against the first-render floor', figures.first, figures.coldFloorMs);
    show(`highlighted blocks painted again (highlighting took ${figures.highlight.highlightMs.toFixed(0)} ms in the background)`, figures.highlight);
    const later = [...figures.later].sort((a, b) => a.wholeMs - b.wholeMs)[Math.floor(figures.later.length / 2)];
    show('later render after a one-line edit (median of 5)', later);
    const laterLong = figures.later.flatMap((p) => p.browserLongTasksMs);
    console.log(`  long tasks over the 5 edits:    ${laterLong.length ? `${laterLong.join(', ')} ms` : 'none'}`);
  }
} finally {
  await browser.close();
  await server.close();
}
