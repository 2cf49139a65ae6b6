// A 10 MiB Markdown document made the way a user makes one (the editor opens at most 2 MiB): a
// small document is opened in split view, then about 10 MiB of Markdown is pasted into it with
// Ctrl+V from the system clipboard. In the real application under Xvfb, through WebKitWebDriver:
//
//   xvfb-run -a node bench/desktop/bigpaste.mjs [--before PATH_TO_OTHER_RUVO] [--size BYTES]
//                                               [--keys N] [--watch SECONDS] [--settings JSON]
//                                               [--editor-options JSON]
//
// 1. The paste: a monitor of requestAnimationFrame gaps from the key press until --watch seconds
//    later (20 unless told): the longest time the window went without a frame (the editor taking
//    the text, then the preview, the outline, the counts, spell check, drafts and autosave catching
//    up), and how many gaps were over 100 ms and over 1 s.
// 2. Typing into the pasted document at its top, its middle and its end: bursts of 20 keys at
//    about 8 a second with a pause after each, keydown to the end of the frame that drew the key
//    (the same timing as typing.mjs), per place and all together.
// 3. Ctrl+S: the file on disk must then hold the whole document (its length is checked).
//
// With --before, the same run is made with another build first (e.g. main's), under the same load.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { xkey } from '../../e2e/desktop/x11.mjs';
import { SETUP, keyboard, pressPaste, openDocument, option, previewSettled, sleep } from './typing-harness.mjs';
import { makeDocument } from '../preview/corpus.mjs';

const pasteBytes = Number(option('--size', 10 * 1024 * 1024));
const keysPerPlace = Number(option('--keys', 60));
const watchMs = Number(option('--watch', 20)) * 1000;
const extraSettings = JSON.parse(option('--settings', '{}'));
// Code editor options set before the paste, e.g. '{"links":false}', to see what a feature costs.
const editorOptions = JSON.parse(option('--editor-options', '{}'));
const before = option('--before', null);
const binary = desktopBinary();
if (binary.skip) throw new Error(`no desktop binary: ${binary.skip}`);

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const fmt = (xs) =>
  xs.length === 0
    ? 'no keys seen drawn'
    : `median ${quantile(xs, 0.5).toFixed(1)} ms, p95 ${quantile(xs, 0.95).toFixed(1)} ms, p99 ${quantile(xs, 0.99).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms (n=${xs.length})`;

const GAPS = `
  const monitor = (window.__gaps = { gaps: [], last: 0, start: 0, stop: false });
  const tick = (now) => {
    if (monitor.last) monitor.gaps.push({ at: monitor.last, gap: now - monitor.last });
    monitor.last = now;
    if (!monitor.stop) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  document.addEventListener('keydown', (event) => { if (event.key === 'v' && monitor.start === 0) monitor.start = performance.now(); }, true);`;

async function run(binaryPath, label) {
  const fixture = makeFixture({ viewMode: 'split', ...extraSettings });
  const name = 'notes.md';
  const start = '# Notes\n\nA short document that a long one is pasted into.\n\n';
  writeFileSync(join(fixture.docs, name), start);
  // Many blocks of every kind, as in a long real document: about 1 KB per paragraph.
  const clip = makeDocument(pasteBytes, Math.max(200, Math.round(pasteBytes / 10000)));
  const { app, stop } = await openDocument(fixture, binaryPath, name, start);
  try {
    await previewSettled(app);
    await sleep(2000);
    const wrote = await app.invoke('clipboard:write_text', { text: clip });
    if (wrote && 'error' in wrote) throw new Error(`clipboard: ${JSON.stringify(wrote.error)}`);
    await app.run(`
      const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
      editor.updateOptions(args[0]);
      const end = editor.getModel().getLineCount();
      editor.setPosition({ lineNumber: end, column: 1 });
      editor.focus();
      ${GAPS}`, editorOptions);
    await sleep(500);
    await pressPaste(app);
    const pasted = Date.now();
    await app.waitFor(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getModel().getValueLength() >= ${clip.length}`, { timeout: 120000 });
    const arrived = Date.now() - pasted;
    await sleep(Math.max(0, watchMs - arrived));
    const result = await app.run(`
      const monitor = window.__gaps;
      monitor.stop = true;
      const after = monitor.gaps.filter((g) => g.at + g.gap >= monitor.start);
      return { started: monitor.start > 0, gaps: after.map((g) => g.gap), length: document.querySelector('app-monaco-editor > div').ruvoEditor.getModel().getValueLength() };`);
    const gaps = [...result.gaps].sort((a, b) => b - a);
    console.log(`${label}: paste of ${(clip.length / 1048576).toFixed(2)} MiB into an open document (${result.length} characters now${result.started ? '' : ', no key seen'}); the text in the editor ${(arrived / 1000).toFixed(1)} s after the key`);
    console.log(`  longest time without a frame over ${watchMs / 1000} s: ${gaps[0]?.toFixed(1)} ms; next: ${gaps.slice(1, 6).map((g) => g.toFixed(0)).join(', ')} ms`);
    console.log(`  frames over 100 ms apart: ${gaps.filter((g) => g > 100).length}; over 1 s: ${gaps.filter((g) => g > 1000).length}`);

    // Typing at the top, the middle and the end, each place after its own jump.
    const lines = await app.run(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getModel().getLineCount()`);
    const all = [];
    let setUp = false;
    for (const [place, line] of [['top', 3], ['middle', Math.floor(lines / 2)], ['end', lines]]) {
      if (!setUp) {
        await app.run(SETUP, line, editorOptions);
        setUp = true;
      } else {
        await app.run(`
          const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
          editor.setPosition({ lineNumber: args[0], column: 1 });
          editor.revealLineInCenter(args[0]);
          editor.focus();
          window.__typing.keys = [];`, line);
      }
      await sleep(1500);
      for (let typed = 0; typed < keysPerPlace; typed += 20) {
        const actions = [];
        for (let i = 0; i < 20; i++) actions.push({ type: 'keyDown', value: 'x' }, { type: 'keyUp', value: 'x' }, { type: 'pause', duration: 90 + ((i * 37) % 70) });
        await keyboard(app, actions);
        await sleep(700);
      }
      await sleep(500);
      const keys = await app.execute('return window.__typing.keys');
      const done = keys.filter((key) => key.painted !== null).map((key) => key.painted);
      all.push(...done);
      // Where the slowest keys fell: the first of a burst waits on whatever the pause before it started.
      const slowest = keys.map((key, i) => ({ i, painted: key.painted })).filter((key) => key.painted !== null).sort((a, b) => b.painted - a.painted);
      console.log(`  typing at the ${place} (line ${line}), keydown -> painted frame: ${fmt(done)}; slowest keys (number: ms): ${slowest.slice(0, 3).map((key) => `${key.i + 1}: ${key.painted.toFixed(0)}`).join(', ')}`);
    }
    console.log(`  typing, all places:                          ${fmt(all)}`);

    // Saving keeps all of it.
    const length = await app.run(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getModel().getValue().length`);
    xkey('ctrl+s');
    const path = join(fixture.docs, name);
    const deadline = Date.now() + 60000;
    let saved = '';
    while (Date.now() < deadline) {
      saved = readFileSync(path, 'utf8');
      if (saved.length === length) break;
      await sleep(250);
    }
    console.log(`  saved with Ctrl+S: ${saved.length === length ? `all ${length} characters on disk` : `ONLY ${saved.length} of ${length} characters on disk`}`);
  } finally {
    await stop();
  }
}

const builds = [...(before ? [{ path: before, label: 'before' }] : []), { path: binary.path, label: 'this build' }];
for (const build of builds) await run(build.path, build.label);
