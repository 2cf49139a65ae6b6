// Find in folder in the desktop application: a folder of 20,000 generated Markdown files (about
// 200 MB, warm cache), the sidebar's search field typed into with real key events, and per query
// the time from the last key's input event to the frame that drew the first result row, and to the
// summary line (the search's end). The page's pause after typing is included: it is what the user
// waits for. Medians over the rounds.
//
//   xvfb-run -a node bench/desktop/find-in-folder.mjs [rounds]     (RUVO_BINARY picks the program)
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchApp } from '../../e2e/desktop/webdriver.mjs';

const ROUNDS = Number(process.argv[2] ?? 5);
const root = join(import.meta.dirname, '..', '..');
const binary = process.env.RUVO_BINARY ?? join(root, 'build', 'src', 'platform', 'ruvo');
const home = mkdtempSync(join(tmpdir(), 'ruvo-find-bench-'));
const folder = join(home, 'notes');
const words = 'the of and garden river stone window letter morning evening light shadow paper table chapter voice silence market'.split(' ');
let seed = 11;
const rand = (n) => (((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) >>> 16) % n);
for (let d = 0; d < 200; d++) {
  mkdirSync(join(folder, `part-${d}`), { recursive: true });
  for (let f = 0; f < 100; f++) {
    const lines = [];
    for (let size = 0; size < 10000; ) {
      const line = Array.from({ length: 14 }, () => words[rand(words.length)]).join(' ') + (rand(2000) === 0 ? ' quetzalcoatl' : '') + '.';
      lines.push(line);
      size += line.length + 1;
    }
    writeFileSync(join(folder, `part-${d}`, `note-${f}.md`), lines.join('\n') + '\n');
  }
}
const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share'), WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
const { app, stop } = await launchApp({ env, binary, paths: [folder], ready: `return document.querySelector('app-file-tree button[role="treeitem"]')` });
try {
  await (await app.find('[data-testid="toggle-search"]')).click();
  await app.waitFor(`return document.querySelector('[data-testid="search-query"]')`);
  // The page notes each input event and the frame after the first row of a new result list.
  await app.execute(`
    const field = document.querySelector('[data-testid="search-query"]');
    const list = document.querySelector('[data-testid="search-results"]');
    window.__find = { lastInput: 0, firstRow: null };
    field.addEventListener('input', () => { window.__find.lastInput = performance.now(); window.__find.firstRow = null; });
    new MutationObserver(() => {
      if (window.__find.firstRow !== null || !list.querySelector('[data-testid="search-match"]')) return;
      window.__find.firstRow = -1;
      requestAnimationFrame(() => setTimeout(() => { window.__find.firstRow = performance.now(); }));
    }).observe(list, { childList: true, subtree: true });`);
  const field = await app.find('[data-testid="search-query"]');
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const results = {};
  for (const query of ['quetzalcoatl', 'silence', 'window light']) {
    const first = [];
    const done = [];
    for (let r = 0; r < ROUNDS; r++) {
      // Cleared first, so each round is a new result list.
      await app.execute(`const f = document.querySelector('[data-testid="search-query"]'); f.value = ''; f.dispatchEvent(new Event('input'));`);
      await app.waitFor(`return document.querySelectorAll('[data-testid="search-match"]').length === 0`);
      await field.type(query);
      await app.waitFor(`return window.__find.firstRow > 0 && /result/.test(document.querySelector('[data-testid="search-summary"]').textContent)`, { timeout: 60000 });
      const summaryAt = await app.execute(`return performance.now()`);
      const t = await app.execute(`return window.__find`);
      first.push(t.firstRow - t.lastInput);
      done.push(summaryAt - t.lastInput);
    }
    results[query] = { firstRowMs: Math.round(median(first)), summaryBy: Math.round(median(done)) };
  }
  console.log(JSON.stringify({ binary, rounds: ROUNDS, load: (await import('node:os')).loadavg().map((x) => x.toFixed(1)).join(' '), results }, null, 2));
} finally {
  await stop();
  rmSync(home, { recursive: true, force: true });
}
