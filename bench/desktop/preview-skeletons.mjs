// The accessible skeletons of a long document's stand-in blocks, built in idle time after the
// preview's render, in the real application under Xvfb (WebKitWebDriver):
//
//   xvfb-run -a node bench/desktop/preview-skeletons.mjs [--size BYTES] [--before OTHER_RUVO]
//
// A document of --size bytes (2 MiB unless told) from the bench corpus opens in split view. Per
// build: the time to the preview settled (its render painted), then from there the time until every
// stand-in holds its skeleton, the longest time without a frame meanwhile (what a key pressed then
// could wait), the stand-ins and elements on the page, and a key's frame time right after (keydown
// to the frame that drew it, 20 keys). With --before, another build (e.g. main's, which builds no
// skeletons) runs first under the same load, as the baseline of settle time and key time.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { SETUP, keyboard, markdownOfSize, openDocument, option, previewSettled, sleep } from './typing-harness.mjs';

const bytes = Number(option('--size', 2 * 1024 * 1024));
const before = option('--before', null);
const binary = desktopBinary();
if (binary.skip) throw new Error(`no desktop binary: ${binary.skip}`);

const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

/** Watches the frames from now on: the longest gap between two is kept. */
const WATCH_FRAMES = `
  const watch = (window.__frames = { last: 0, longest: 0, over50: 0, frames: 0, stop: false });
  const tick = (now) => {
    if (watch.last) {
      watch.longest = Math.max(watch.longest, now - watch.last);
      if (now - watch.last > 50) watch.over50++;
      watch.frames++;
    }
    watch.last = now;
    if (!watch.stop) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);`;

const COUNTS = `
  const content = document.querySelector('app-markdown-preview .ruvo-preview');
  return {
    standIns: content.querySelectorAll(':scope > .ruvo-deferred').length,
    skeletons: content.querySelectorAll(':scope > .ruvo-deferred > .ruvo-skeleton').length,
    elements: content.getElementsByTagName('*').length,
  };`;

async function measure(binaryPath, label) {
  const fixture = makeFixture({ viewMode: 'split' });
  const text = markdownOfSize(bytes);
  writeFileSync(join(fixture.docs, 'big.md'), text);
  const { app, stop } = await openDocument(fixture, binaryPath, 'big.md', text);
  try {
    const settled = await previewSettled(app);
    if (settled === null) throw new Error(`${label}: the preview did not settle`);
    await app.run(WATCH_FRAMES);
    const start = Date.now();
    let counts = await app.execute(COUNTS);
    // A build without skeletons has none to wait for.
    while (counts.skeletons > 0 || Date.now() - start < 500) {
      if (counts.skeletons === counts.standIns) break;
      if (Date.now() - start > 120000) throw new Error(`${label}: skeletons still missing after 120 s`);
      await sleep(100);
      counts = await app.execute(COUNTS);
    }
    const built = Date.now() - start;
    const frames = await app.execute('window.__frames.stop = true; return window.__frames');
    await sleep(1000);
    const middle = Math.floor(text.split('\n').length / 2);
    await app.run(SETUP, middle, {});
    const actions = [];
    for (let i = 0; i < 20; i++) actions.push({ type: 'keyDown', value: 'x' }, { type: 'keyUp', value: 'x' }, { type: 'pause', duration: 120 });
    await keyboard(app, actions);
    await sleep(500);
    const keys = (await app.execute('return window.__typing.keys')).filter((key) => key.painted !== null);
    console.log(`${label}: ${(text.length / 1024).toFixed(0)} KB, split view`);
    console.log(`  preview settled after ${(settled / 1000).toFixed(1)} s`);
    console.log(`  every stand-in with its skeleton ${counts.skeletons === 0 ? '(none built)' : `${(built / 1000).toFixed(1)} s after that`}; longest time without a frame meanwhile ${frames.longest.toFixed(0)} ms, ${frames.over50} of ${frames.frames} frames more than 50 ms after the one before`);
    console.log(`  ${counts.standIns} stand-ins, ${counts.skeletons} skeletons, ${counts.elements} elements in the preview`);
    console.log(`  then keydown to painted frame: median ${median(keys.map((key) => key.painted)).toFixed(0)} ms (n=${keys.length})`);
  } finally {
    await stop();
  }
}

if (before) await measure(before, 'before');
await measure(binary.path, 'this build');
