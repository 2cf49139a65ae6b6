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
  entryPoints: [join(here, 'entry.ts')],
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
  await page.goto(server.url);
  await page.waitForFunction(() => 'runBench' in window);
  const figures = await page.evaluate((source) => window.runBench(source), makeDocument());
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const f = (ms) => `${ms.toFixed(1)} ms`;
  console.log(`document: ${(figures.sourceBytes / 1048576).toFixed(2)} MiB, 200 fenced blocks`);
  console.log(`markdown-it render (floor):          ${f(figures.floorMs)}`);
  console.log(`first render, top of the page shown: ${f(figures.firstMs)}  (${(figures.firstMs / figures.floorMs).toFixed(2)} x floor)`);
  console.log(`  whole document on the page:       ${f(figures.phases[0].allMs)}  (${(figures.phases[0].allMs / figures.floorMs).toFixed(2)} x floor)`);
  const p = figures.phases[0];
  console.log(`  of which render ${f(p.render)}, sanitise ${f(p.sanitize)}, DOM and layout ${f(p.domAndLayout)}`);
  console.log(`  all 200 blocks highlighted after:  ${f(figures.highlightedMs)}`);
  console.log(`  longest main-thread task:          ${f(figures.firstLongestTaskMs)}`);
  console.log(`later render + apply (median of 5):  ${f(median(figures.laterMs))}  (${(median(figures.laterMs) / figures.floorMs).toFixed(2)} x floor)`);
  console.log(`  longest main-thread task:          ${f(figures.laterLongestTaskMs)}`);
} finally {
  await browser.close();
  await server.close();
}
