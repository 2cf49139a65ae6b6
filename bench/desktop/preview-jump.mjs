// Jumping to the middle of a long document in split view, in the real application under Xvfb:
//
//   xvfb-run -a node bench/desktop/preview-jump.mjs [--before PATH_TO_OTHER_RUVO] [--runs N]
//
// A 2 MiB Markdown document is opened and its preview left to settle. Then, per run:
//   - jump: the editor's cursor is put on the middle line and revealed; the time until the frame
//     after it has been drawn (the preview follows, puts the blocks near its view on the page and
//     keeps the line at its top);
//   - forced layouts: how often the page read positions back during that frame, and their time;
//   - insertion: the style work one element put into the middle of the preview's blocks costs the
//     next read (what a block revealed far from the end pays, when the page's style rules make
//     every later sibling depend on it).
// With --before, another build of `ruvo` runs first, under the same load.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { markdownOfSize, openDocument, option, previewSettled, sleep } from './typing-harness.mjs';

const runs = Number(option('--runs', 3));
const before = option('--before', null);
const binary = desktopBinary();
if (binary.skip) throw new Error(`no desktop binary: ${binary.skip}`);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const JUMP = `
  const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
  const reads = { n: 0, ms: 0 };
  const original = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function () {
    const start = performance.now();
    try { return original.call(this); } finally { reads.n++; reads.ms += performance.now() - start; }
  };
  try {
    const start = performance.now();
    editor.setPosition({ lineNumber: args[0], column: 1 });
    editor.revealLineInCenter(args[0]);
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    return { frame: performance.now() - start, reads: reads.n, readMs: reads.ms };
  } finally {
    Element.prototype.getBoundingClientRect = original;
  }`;

const INSERTION = `
  const blocks = document.querySelector('app-markdown-preview .ruvo-preview').children;
  const middle = blocks[blocks.length >> 1];
  const costs = [];
  for (let i = 0; i < 5; i++) {
    const element = document.createElement('div');
    middle.before(element);
    const start = performance.now();
    getComputedStyle(blocks[blocks.length - 1]).color;
    costs.push(performance.now() - start);
    element.remove();
    getComputedStyle(blocks[blocks.length - 1]).color;
  }
  return costs.sort((a, b) => a - b)[2];`;

async function measure(binaryPath, label) {
  const fixture = makeFixture({ viewMode: 'split' });
  const text = markdownOfSize(2 * 1024 * 1024);
  writeFileSync(join(fixture.docs, 'big.md'), text);
  const lines = text.split('\n').length;
  const { app, stop } = await openDocument(fixture, binaryPath, 'big.md', text);
  try {
    const settled = await previewSettled(app);
    if (settled === null) throw new Error(`${label}: the preview did not settle`);
    await sleep(3000);
    const jumps = [];
    // Down to the middle, back to the top, on to three quarters: each lands among blocks not yet shown.
    const targets = [0.5, 0.05, 0.75, 0.25, 0.9].slice(0, runs).map((f) => Math.floor(lines * f));
    for (const line of targets) {
      jumps.push(await app.run(JUMP, line));
      await sleep(1500);
    }
    const insertion = await app.run(INSERTION);
    console.log(`${label}: ${(text.length / 1024).toFixed(0)} KB, split view`);
    console.log(`  jump to a line far away, to the frame after: median ${median(jumps.map((j) => j.frame)).toFixed(0)} ms (${jumps.map((j) => j.frame.toFixed(0)).join(', ')})`);
    console.log(`  position reads in that frame: median ${median(jumps.map((j) => j.reads))}, taking ${median(jumps.map((j) => j.readMs)).toFixed(0)} ms`);
    console.log(`  one element put into the middle of the preview, style work it costs: ${insertion.toFixed(1)} ms`);
  } finally {
    await stop();
  }
}

for (const build of [...(before ? [{ path: before, label: 'before' }] : []), { path: binary.path, label: 'this build' }]) {
  await measure(build.path, build.label);
}
