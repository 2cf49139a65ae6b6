// Typing and pasting in the real application under Xvfb, driven through WebKitWebDriver with real
// key events (WebDriver actions, which WebKit turns into native key presses):
//
//   xvfb-run -a node bench/desktop/typing.mjs [--keys N] [--before PATH_TO_OTHER_RUVO]
//                                             [--settings JSON] [--only typing|paste] [--size BYTES]
//                                             [--editor-options JSON]
//
// 1. A 2 MiB Markdown document in split view (editor and preview): keys typed in bursts of 20 at
//    about 8 a second, with a pause after each burst long enough for the preview to render. Per key:
//    - keydown to painted: from the keydown event to the end of the frame that drew the changed
//      line (a message posted when the editor's lines change runs right after that frame's
//      rendering, layout and paint);
//    - keydown to the next frame: to the first requestAnimationFrame after the lines changed. The
//      editor draws inside a frame callback, so this is one frame interval more than the above;
//    - the key's own task: keydown to the end of the task that handled the key (the work done per
//      keystroke before the browser can draw).
// 2. A 40,000-line document: a paste of 700 KB with Ctrl+V from the system clipboard; a monitor of
//    requestAnimationFrame gaps reports the longest the window went without a frame from the key
//    press until 4 s later (the editor, then the preview and the counts catching up).
//
// With --before, the same runs are made with another build of `ruvo` first (e.g. main's), so the two
// are measured side by side under the same load.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { SETUP, keyboard, pressPaste, markdownOfSize, openDocument, option, previewSettled, sleep } from './typing-harness.mjs';
import { makeDocument } from '../preview/corpus.mjs';

const keyCount = Number(option('--keys', 200));
// Settings stored before each start, e.g. --settings '{"spellLanguage":"off"}', to see what a
// feature costs; --only typing|paste runs one of the two.
const extraSettings = JSON.parse(option('--settings', '{}'));
const only = option('--only', null);
// Code editor options set before typing, e.g. --editor-options '{"links":false}', to see what one
// of its features costs per key.
const editorOptions = JSON.parse(option('--editor-options', '{}'));
// The typed document's size in bytes (2 MiB unless --size says otherwise).
const documentBytes = Number(option('--size', 2 * 1024 * 1024));
const before = option('--before', null);
const binary = desktopBinary();
if (binary.skip) throw new Error(`no desktop binary: ${binary.skip}`);

const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];
const fmt = (xs) =>
  `median ${quantile(xs, 0.5).toFixed(1)} ms, p95 ${quantile(xs, 0.95).toFixed(1)} ms, p99 ${quantile(xs, 0.99).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms (n=${xs.length})`;

async function typing(binaryPath, label) {
  const fixture = makeFixture({ viewMode: 'split', ...extraSettings });
  const name = 'big.md';
  const text = markdownOfSize(documentBytes);
  writeFileSync(join(fixture.docs, name), text);
  const { app, stop } = await openDocument(fixture, binaryPath, name, text);
  try {
    // Let the first preview, the counts and the highlighting settle.
    const settled = await previewSettled(app);
    console.log(`${label}: the opened document's preview settled after ${settled === null ? 'more than 180 s' : `${(settled / 1000).toFixed(1)} s`}`);
    await sleep(3000);
    const middle = Math.floor(text.split('\n').length / 2);
    await app.run(SETUP, middle, editorOptions);
    for (let typed = 0; typed < keyCount; typed += 20) {
      const actions = [];
      for (let i = 0; i < 20; i++) actions.push({ type: 'keyDown', value: 'x' }, { type: 'keyUp', value: 'x' }, { type: 'pause', duration: 90 + ((i * 37) % 70) });
      await keyboard(app, actions);
      await sleep(700); // a pause in typing: the preview renders the change
    }
    await sleep(500);
    const keys = await app.execute('return window.__typing.keys');
    const done = keys.filter((key) => key.painted !== null && key.task !== null);
    console.log(`${label}: ${(text.length / 1024).toFixed(0)} KB document in split view, ${done.length} of ${keyCount} keys seen drawn`);
    console.log(`  keydown -> painted frame:      ${fmt(done.map((key) => key.painted))}`);
    console.log(`  keydown -> next frame (rAF):   ${fmt(done.map((key) => key.frame))}`);
    console.log(`  keydown -> end of its task:    ${fmt(done.map((key) => key.task))}`);
    // Where the slowest keys fell: the first of a burst waits on whatever the pause before it started.
    const slowest = keys.map((key, i) => ({ i, painted: key.painted })).filter((key) => key.painted !== null);
    slowest.sort((a, b) => b.painted - a.painted);
    console.log(`  slowest keys (key number: ms): ${slowest.slice(0, 5).map((key) => `${key.i + 1}: ${key.painted.toFixed(0)}`).join(', ')}`);
  } finally {
    await stop();
  }
}

async function paste(binaryPath, label) {
  const fixture = makeFixture({ viewMode: 'split', ...extraSettings });
  const name = 'lines.md';
  const lines = Array.from({ length: 40000 }, (_, i) => (i % 50 === 0 ? `## Part ${i / 50}` : `Line ${i}: some words of prose in a paragraph.`));
  const text = lines.join('\n') + '\n';
  writeFileSync(join(fixture.docs, name), text);
  const clip = makeDocument(700 * 1024, 60);
  const { app, stop } = await openDocument(fixture, binaryPath, name, text);
  try {
    const settled = await previewSettled(app);
    console.log(`${label}: the opened document's preview settled after ${settled === null ? 'more than 180 s' : `${(settled / 1000).toFixed(1)} s`}`);
    await sleep(3000);
    const wrote = await app.invoke('clipboard:write_text', { text: clip });
    if (wrote && 'error' in wrote) throw new Error(`clipboard: ${JSON.stringify(wrote.error)}`);
    await app.run(`
      const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
      editor.setPosition({ lineNumber: 20000, column: 1 });
      editor.revealLineInCenter(20000);
      editor.focus();
      const monitor = (window.__gaps = { gaps: [], last: 0, start: 0, stop: false, length: editor.getModel().getValueLength() });
      const tick = (now) => {
        if (monitor.last) monitor.gaps.push({ at: monitor.last, gap: now - monitor.last });
        monitor.last = now;
        if (!monitor.stop) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      document.addEventListener('keydown', (event) => { if (event.key === 'v') monitor.start = performance.now(); }, true);`);
    await sleep(500);
    await pressPaste(app);
    await sleep(4000);
    const result = await app.run(`
      const monitor = window.__gaps;
      monitor.stop = true;
      const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
      const grew = editor.getModel().getValueLength() - monitor.length;
      const after = monitor.gaps.filter((g) => g.at + g.gap >= monitor.start);
      return { grew, started: monitor.start > 0, gaps: after.map((g) => g.gap) };`);
    const gaps = [...result.gaps].sort((a, b) => b - a);
    console.log(`${label}: paste of ${(clip.length / 1024).toFixed(0)} KB into a 40,000-line document (${result.grew} characters arrived${result.started ? '' : ', no key seen'})`);
    console.log(`  longest time without a frame over 4 s: ${gaps[0]?.toFixed(1)} ms; next: ${gaps.slice(1, 6).map((g) => g.toFixed(0)).join(', ')} ms`);
    console.log(`  frames over 100 ms apart: ${gaps.filter((g) => g > 100).length}`);
  } finally {
    await stop();
  }
}

const builds = [...(before ? [{ path: before, label: 'before' }] : []), { path: binary.path, label: 'this build' }];
if (only !== 'paste') for (const build of builds) await typing(build.path, build.label);
if (only !== 'typing') for (const build of builds) await paste(build.path, build.label);
