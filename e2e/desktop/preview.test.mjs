// The preview in the real application under Xvfb: the user's own pictures (off by default, turned
// on from a blocked picture, refused through a link out of the folder, fresh after a change on
// disk), `#` links, and scrolling in step with the editor both ways.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { makeFixture, png } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { desktopBinary } from './binary.mjs';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { replaceEditorText } from './editor.mjs';

const binary = desktopBinary();
const EDITOR = 'app-monaco-editor > div';
const PREVIEW = 'app-markdown-preview';
const APP_ID = 'dev.ruvo.Ruvo';

const filler = Array.from({ length: 60 }, (_, i) => `Filler paragraph ${i}.`).join('\n\n');
const PICTURES = `# Pictures

![beside](pic.png)

![below](img/small%20one.png)

![leak](leak.png)

![remote](https://example.com/remote.png)

[to the end](#the-end)

${filler}

## The End

${filler}
`;

/** What the preview shows for each picture: an image's natural width, or the note's text and offer. */
const PICTURE_STATE = `
  const host = document.querySelector('${PREVIEW}');
  const out = {};
  for (const el of host.querySelectorAll('img, span.ruvo-blocked-image')) {
    // A note's own text is "Image not loaded: <alt>", before any button.
    const alt = el.tagName === 'IMG' ? el.alt : el.firstChild.textContent.replace('Image not loaded: ', '');
    out[alt] = el.tagName === 'IMG'
      ? { src: el.getAttribute('src').slice(0, 5), width: el.complete ? el.naturalWidth : 0 }
      : { offer: !!el.querySelector('button[data-ruvo-show-images]') };
  }
  return out;`;

describe('the preview in the desktop application', { skip: binary.skip }, () => {
  const fixture = makeFixture({ viewMode: 'split' });
  const doc = join(fixture.docs, 'pictures.md');
  const outside = join(fixture.home, 'outside');
  mkdirSync(join(fixture.docs, 'img'));
  mkdirSync(outside);
  writeFileSync(join(fixture.docs, 'img', 'small one.png'), png(24));
  writeFileSync(join(outside, 'secret.png'), png(32));
  symlinkSync(join(outside, 'secret.png'), join(fixture.docs, 'leak.png'));
  writeFileSync(doc, PICTURES);

  let running;
  let app;
  after(() => running?.stop());
  // The machine running these may be busy: rendering waits are generous.
  const waitFor = (script, message, timeout = 30000) => app.waitFor(script, { message, timeout });
  const pictures = () => app.execute(PICTURE_STATE);

  it('opens a document by itself with its pictures blocked, each local one offering to show them', async () => {
    running = await launchApp({
      env: fixture.env,
      binary: binary.path,
      paths: [doc],
      ready: 'return true',
    });
    app = running.app;
    // The notes are at the top, in view: the heading further down may still be a stand-in.
    await waitFor(`return document.querySelectorAll('${PREVIEW} span.ruvo-blocked-image').length === 4`, 'four notes', 120000);
    // Each note takes its offer once the page knows it runs in the desktop application.
    await eventuallyEqual(pictures, {
      beside: { offer: true },
      below: { offer: true },
      leak: { offer: true },
      remote: { offer: false },
    }, 'each local picture offering to show them');
  });

  it('shows the pictures beside the document once asked, but not through a link out of its folder', async () => {
    await app.execute(`document.querySelector('${PREVIEW} button[data-ruvo-show-images]').click()`);
    await waitFor(
      `const images = [...document.querySelectorAll('${PREVIEW} img')];
       return images.length === 2 && images.every((image) => image.complete && image.naturalWidth > 0);`,
      'two pictures shown',
    );
    await eventuallyEqual(pictures, {
      beside: { src: 'blob:', width: 48 },
      below: { src: 'blob:', width: 24 },
      leak: { offer: false },
      remote: { offer: false },
    }, 'the pictures beside the document shown');
    // The choice is kept in the settings record, which is written a moment after a change.
    const stored = () => JSON.parse(readFileSync(join(fixture.data, APP_ID, 'settings.json'), 'utf8'))['ruvo-settings'];
    await eventuallyEqual(() => stored().previewLocalImages, true, 'the choice in the settings record');
  });

  it('shows a picture changed on disk with its new bytes on the next render', async () => {
    writeFileSync(join(fixture.docs, 'pic.png'), png(64, [200, 40, 40]));
    await app.execute(
      `const editor = document.querySelector('${EDITOR}').ruvoEditor;
       editor.executeEdits('e2e', [{ range: { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 1 }, text: 'x' }]);`,
    );
    await waitFor(
      `const image = [...document.querySelectorAll('${PREVIEW} img')].find((i) => i.alt === 'beside');
       return image?.complete && image.naturalWidth === 64;`,
      'the new picture',
    );
  });

  it('scrolls to the heading of a # link without changing the route', async () => {
    const route = await app.execute('return location.href');
    await app.execute(`document.querySelector('${PREVIEW}').scrollTop = 0`);
    await app.execute(`[...document.querySelectorAll('${PREVIEW} a')].find((a) => a.textContent === 'to the end').click()`);
    await waitFor(
      `const host = document.querySelector('${PREVIEW}');
       const heading = document.getElementById('user-content-the-end');
       return host.scrollTop > 0 && Math.abs(heading.getBoundingClientRect().top - host.getBoundingClientRect().top) < 2;`,
      'heading at the top',
    );
    assert.equal(await app.execute('return location.href'), route);
    assert.match(route, /#\/editor$/);
  });

  it('scrolls in step: the editor leads the preview to its top line, and the preview leads the editor', async () => {
    const lines = Array.from({ length: 300 }, (_, i) => (i % 25 === 0 ? `## Section ${i}\n` : `Paragraph ${i}\n`)).join('\n');
    await replaceEditorText(app, lines);
    // Blocks far from the view stand in until they come near it: the end is painted once the
    // preview is scrolled there.
    await waitFor(
      `const host = document.querySelector('${PREVIEW}');
       host.scrollTop = host.scrollHeight;
       return [...host.querySelectorAll('p:not(.ruvo-skeleton *)')].some((p) => p.textContent === 'Paragraph 299');`,
      'long document painted',
    );
    // Editor to line 203, the "Paragraph 101" line: the preview shows that block at its top.
    await app.execute(
      `const editor = document.querySelector('${EDITOR}').ruvoEditor;
       editor.setScrollTop(editor.getTopForLineNumber(203));`,
    );
    await waitFor(
      `const host = document.querySelector('${PREVIEW}');
       const top = host.getBoundingClientRect().top;
       const block = [...host.querySelectorAll('.ruvo-preview > *')].find((el) => el.getBoundingClientRect().bottom > top + 1);
       return host.scrollTop > 0 && block?.textContent === 'Paragraph 101';`,
      'preview at Paragraph 101',
    );
    // Preview to "Section 200": the editor's top line becomes its line, 401.
    // The heading comes onto the page as the preview nears it, a screen at a time.
    await waitFor(
      `const host = document.querySelector('${PREVIEW}');
       const heading = [...host.querySelectorAll('h2:not(.ruvo-skeleton *)')].find((h) => h.textContent === 'Section 200');
       if (!heading) {
         host.scrollTop += host.clientHeight / 2;
         return false;
       }
       host.scrollTop += heading.getBoundingClientRect().top - host.getBoundingClientRect().top;
       return true;`,
      'preview at Section 200',
    );
    const topLine = `return document.querySelector('${EDITOR}').ruvoEditor.getVisibleRanges()[0].startLineNumber`;
    await waitFor(`${topLine.replace('return ', 'return Math.abs(')} - 401) <= 1`, 'editor at line 401');
    // Settled: neither pane moves the other any further. Once both stand still across a round
    // trip, they stay put over the next ten frames.
    const positions = `return [document.querySelector('${PREVIEW}').scrollTop, document.querySelector('${EDITOR}').ruvoEditor.getScrollTop()]`;
    const settled = await eventually(async () => {
      const before = await app.execute(positions);
      await app.roundTrip();
      assert.deepEqual(await app.execute(positions), before);
      return before;
    }, { message: 'both panes standing still' });
    await app.roundTrip({ frames: 10 });
    assert.deepEqual(await app.execute(positions), settled);
  });
});
