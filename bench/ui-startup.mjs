#!/usr/bin/env node
// Start-up cost of the production UI build in browser mode: the JavaScript and CSS fetched
// before the first view (gzip sizes), and the time from navigation to the first painted frame
// (the splash) and to the first frame of the app itself. Run `npm run build` first.
//
//   node bench/ui-startup.mjs [runs=5]
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const root = fileURLToPath(new URL('../dist/ruvo/browser/', import.meta.url));
const runs = Number(process.argv[2] ?? 5);
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
  '.svg': 'image/svg+xml', '.ico': 'image/x-icon', '.ttf': 'font/ttf' };

const server = createServer(async (req, res) => {
  const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^\/+/, '');
  let file = join(root, path || 'index.html');
  let body;
  try {
    body = await readFile(file);
  } catch {
    file = join(root, 'index.html');
    body = await readFile(file);
  }
  res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
  res.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run'],
});

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const firstPaint = [];
const appFrame = [];
let assets = null;

for (let i = 0; i < runs; i++) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const fetched = [];
  page.on('request', (r) => fetched.push(new URL(r.url()).pathname.replace(/^\//, '')));
  page.on('console', (m) => { if (m.type() === 'error') console.error('page error:', m.text()); });
  await page.goto(base, { waitUntil: 'commit' });
  // The app's first frame: the splash is gone and the routed page is on screen.
  await page.waitForFunction(() => !document.querySelector('.ruvo-splash') && location.hash === '#/welcome');
  const t = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
    const paint = performance.getEntriesByName('first-paint')[0]?.startTime ?? NaN;
    resolve({ paint, app: performance.now() });
  })));
  firstPaint.push(t.paint);
  appFrame.push(t.app);
  if (assets === null) {
    assets = fetched.filter((p) => p.endsWith('.js') || p.endsWith('.css') || p.endsWith('.json'));
  }
  await context.close();
}
await browser.close();
server.close();

// Text that only the code editor, the Markdown parser or the preview's sanitizer carry.
const HEAVY = { 'code editor': 'StandaloneCodeEditor', 'markdown-it': 'linkify', sanitizer: 'uponSanitizeElement' };
const heavyFound = [];
let js = 0;
let css = 0;
const rows = [];
for (const p of new Set(assets)) {
  const body = await readFile(join(root, p));
  for (const [name, marker] of Object.entries(HEAVY)) {
    if (p.endsWith('.js') && body.includes(marker)) heavyFound.push(`${name} in ${p}`);
  }
  const gz = gzipSync(body, { level: 9 }).length;
  rows.push(`  ${p.padEnd(28)} ${(gz / 1024).toFixed(1).padStart(7)} KiB gzip`);
  if (p.endsWith('.js')) js += gz;
  if (p.endsWith('.css')) css += gz;
}
console.log('fetched before the first app frame:');
console.log(rows.join('\n'));
console.log(`initial JS  ${(js / 1024).toFixed(1)} KiB gzip`);
console.log(`initial CSS ${(css / 1024).toFixed(1)} KiB gzip`);
console.log(`editor or preview code before the first frame: ${heavyFound.length ? heavyFound.join(', ') : 'none'}`);
console.log(`first paint (splash), median of ${runs}: ${median(firstPaint).toFixed(0)} ms`);
console.log(`first app frame, median of ${runs}:      ${median(appFrame).toFixed(0)} ms`);
