// The session against the disk, in the real application under Xvfb (driven through WebKitWebDriver):
//
//   xvfb-run -a node bench/desktop/disk.mjs [rounds]
//
// 1. External write to the editor showing it: another program rewrites the open document; the
//    page stamps the moment the editor's text holds it. Beside it, the folder watch's own latency
//    (the "modify" message on a watch of the same folder in the headless host).
// 2. A git checkout of 2,000 files (100 new folders of 20) to the tree showing every new folder;
//    beside it the checkout itself and one `list_tree` walk of the result from the page.
// 3. Draft writing on a 2 MiB document: keystroke-to-next-frame latency while typing 30 keys a
//    second for 6 s while drafts are written, beside the same keystrokes with no draft due, and the
//    page's own time per draft: posted to a worker, beside handed to the bridge on the page.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { launchApp } from '../../e2e/desktop/webdriver.mjs';
import { Host } from '../../tests/headless/host.mjs';

const rounds = Number(process.argv[2] ?? 20);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p99 = (xs) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.99))];
const fmt = (xs) => `median ${median(xs).toFixed(1)} ms, p99 ${p99(xs).toFixed(1)} ms (n=${xs.length})`;
const binary = desktopBinary();
if (binary.skip) throw new Error(`no desktop binary: ${binary.skip}`);

async function openInTree(app, name) {
  await app.waitFor(
    `const row = [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].find((b) => b.textContent.trim() === '${name}'); row?.click(); return !!row;`,
  );
  await app.waitFor(`return document.querySelector('[data-testid="header-title"]')?.textContent.trim() === '${name}' && !!document.querySelector('app-monaco-editor > div')?.ruvoEditor`);
}

// ---- 1. external write to the editor ----
async function watchLatency(dir) {
  mkdirSync(dir, { recursive: true });
  const host = new Host();
  const arrived = new Map();
  createInterface({ input: host.child.stdout }).on('line', (text) => {
    const line = JSON.parse(text);
    if (line.channel === 1) for (const p of line.message.paths) if (!arrived.has(p)) arrived.set(p, performance.now());
  });
  await host.invoke('watch_start', { path: dir, recursive: false, onEvent: '__RUVO_CHANNEL__:1' });
  const out = [];
  for (let i = 0; i < rounds; i++) {
    const path = join(dir, 'probe.md');
    arrived.clear();
    const start = performance.now();
    writeFileSync(path, `probe ${i}`);
    while (!arrived.has(path)) await sleep(1);
    out.push(arrived.get(path) - start);
  }
  host.child.stdin.end();
  return out;
}

const fixture = makeFixture();
let { app, stop } = await launchApp({ env: fixture.env, binary: binary.path });
try {
  await (await app.find('[data-testid="recent-folders"] button')).click();
  await openInTree(app, 'a.md');
  const external = [];
  for (let i = 0; i < rounds; i++) {
    const marker = `marker-${i}-${Date.now()}`;
    await app.run(`const e = document.querySelector('app-monaco-editor > div').ruvoEditor;
      window.__seen = null;
      const sub = e.onDidChangeModelContent(() => { if (e.getValue().includes(args[0])) { window.__seen = Date.now(); sub.dispose(); } });`, marker);
    const start = Date.now();
    writeFileSync(join(fixture.docs, 'a.md'), `# Alpha\n\n${marker}\n`);
    const seen = await app.waitFor('return window.__seen', { timeout: 10000 });
    external.push(seen - start);
    await sleep(150);
  }
  console.log(`external write -> editor: ${fmt(external)}`);
  console.log(`  baseline, the watch's own message: ${fmt(await watchLatency(join(fixture.home, 'probe')))}`);
} finally {
  await stop();
}

// ---- 2. git checkout of 2,000 files ----
{
  const repo = makeFixture();
  const git = (...args) => execFileSync('git', ['-c', 'user.email=b@e', '-c', 'user.name=bench', ...args], { cwd: repo.docs, stdio: 'pipe' });
  git('init', '-q', '-b', 'small');
  git('add', '-A');
  git('commit', '-qm', 'small');
  git('checkout', '-q', '-b', 'large');
  for (let d = 0; d < 100; d++) {
    const folder = join(repo.docs, `d${String(d).padStart(3, '0')}`);
    mkdirSync(folder);
    for (let f = 0; f < 20; f++) writeFileSync(join(folder, `f${f}.md`), `# ${d}/${f}\n`);
  }
  git('add', '-A');
  git('commit', '-qm', 'large');
  git('checkout', '-q', 'small');
  ({ app, stop } = await launchApp({ env: repo.env, binary: binary.path }));
  try {
    await (await app.find('[data-testid="recent-folders"] button')).click();
    await app.waitFor(`return document.querySelectorAll('app-file-tree button[role="treeitem"]').length === 4`);
    const shown = [];
    const checkout = [];
    for (let i = 0; i < Math.min(rounds, 5); i++) {
      const start = Date.now();
      git('checkout', '-q', 'large');
      checkout.push(Date.now() - start);
      await app.waitFor(`return [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].filter((b) => /^d\\d{3}$/.test(b.textContent.trim())).length === 100`, { timeout: 30000 });
      shown.push(Date.now() - start);
      git('checkout', '-q', 'small');
      await app.waitFor(`return document.querySelectorAll('app-file-tree button[role="treeitem"]').length === 4`, { timeout: 30000 });
    }
    git('checkout', '-q', 'large');
    await sleep(1000);
    const walk = [];
    for (let i = 0; i < 5; i++) walk.push(await app.run(`const t = performance.now(); await window.__RUVO__.invoke('list_tree', {}); return performance.now() - t;`));
    console.log(`git checkout of 2,000 files -> tree: ${fmt(shown)}`);
    console.log(`  baseline, the checkout itself: ${fmt(checkout)}; one list_tree of the result from the page: ${fmt(walk)}`);
  } finally {
    await stop();
  }
}

// ---- 3. drafts on a 2 MiB document ----
{
  const big = makeFixture({ viewMode: 'editor' }); // the preview's own work kept out of the keystrokes
  const line = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.\n';
  writeFileSync(join(big.docs, 'big.md'), line.repeat(Math.floor(2000000 / line.length)));
  ({ app, stop } = await launchApp({ env: big.env, binary: binary.path }));
  try {
    await (await app.find('[data-testid="recent-folders"] button')).click();
    await openInTree(app, 'big.md');
    // Phase "drafting" types x after x, so the document stays dirty and a draft is written every
    // second. Phase "clean" types x and takes it back, so the document is clean again after each
    // pair and no draft is ever due: the same keystrokes without draft writing, for a baseline.
    const phase = (undo) => app.run(`
      const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
      editor.setPosition({ lineNumber: 1, column: 1 });
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const keys = [];
      const until = performance.now() + 6000;
      while (performance.now() < until) {
        for (const text of args[0] ? ['x', null] : ['x']) {
          const start = performance.now();
          if (text) editor.trigger('keyboard', 'type', { text });
          else editor.trigger('keyboard', 'deleteLeft', null);
          await frame();
          keys.push(performance.now() - start);
          await new Promise((r) => setTimeout(r, 33));
        }
      }
      return keys;`, undo);
    const drafts = join(big.data, 'dev.ruvo.Ruvo', 'drafts');
    const written = new Set();
    const poll = setInterval(() => {
      try {
        for (const name of readdirSync(drafts)) if (name.endsWith('.draft')) written.add(statSync(join(drafts, name)).mtimeMs);
      } catch {
        // not there yet
      }
    }, 20);
    const clean = await phase(true);
    await sleep(1500);
    written.clear();
    const drafting = await phase(false);
    clearInterval(poll);
    // The page's own time per draft: handed to the bridge on the page (JSON escaping and request
    // body here) beside posted to a worker (a copy of the text), which is how drafts go now.
    const handOff = await app.run(`
      const content = document.querySelector('app-monaco-editor > div').ruvoEditor.getValue();
      const worker = new Worker(URL.createObjectURL(new Blob(['onmessage = (e) => postMessage(e.data.length)'], { type: 'text/javascript' })));
      const page = [];
      const posted = [];
      for (let i = 0; i < 10; i++) {
        let start = performance.now();
        const answer = window.__RUVO__.invoke('drafts:write', { key: 'b0', content, meta: { path: null } });
        page.push(performance.now() - start);
        await answer;
        start = performance.now();
        const echoed = new Promise((r) => (worker.onmessage = r));
        worker.postMessage({ content });
        posted.push(performance.now() - start);
        await echoed;
      }
      worker.terminate();
      await window.__RUVO__.invoke('drafts:remove', { key: 'b0' });
      return { page, posted };`);
    console.log(`2 MiB document, keystroke -> next frame while drafts are written: ${fmt(drafting)}; drafts written meanwhile: ${written.size}`);
    console.log(`  baseline, the same keystrokes with no draft due: ${fmt(clean)}`);
    console.log(`  one 2 MiB draft, page busy: posted to the worker ${fmt(handOff.posted)}; handed to the bridge on the page (before) ${fmt(handOff.page)}`);
  } finally {
    await stop();
  }
}
