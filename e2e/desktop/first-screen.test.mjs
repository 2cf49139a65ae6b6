// The first screen of a Markdown document opened at launch, which the shell serves inside the
// first page: it is there from the page's start, holds the document only as text, covers nothing
// once the editor page has drawn the same screen, and is served to that first page only.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';

const binary = desktopBinary();

// Hostile text that would run or load something if it ever became markup.
const HOSTILE =
  '# Notes <img src=x onerror="window.__ruvoInjected=1">\n\n' +
  'Some *text* with `code`, a [link](javascript:window.__ruvoInjected=2) and ' +
  '</div><script>window.__ruvoInjected=3</script>.\n\n' +
  '```js\nconst a = "</code></pre><svg onload=window.__ruvoInjected=4>";\n```\n';

/** What the page holds of the shell's first screen, read in the page. */
const FIRST_SCREEN = `
  const screen = document.getElementById('ruvo-first-screen');
  if (!screen) return null;
  return {
    theme: screen.dataset.theme,
    view: screen.dataset.viewMode,
    heading: screen.querySelector('.ruvo-launch-blocks h1')?.textContent ?? null,
    lines: screen.querySelectorAll('.ruvo-launch-line').length,
    firstLine: screen.querySelector('.ruvo-launch-line')?.textContent ?? null,
    foreign: [...screen.querySelectorAll('script, img, svg[onload], [onerror], [href], [src]')].map((e) => e.outerHTML),
    covers: getComputedStyle(screen).pointerEvents,
  };`;

const EDITOR_DRAWN = `return document.querySelector('app-markdown-preview .ruvo-preview h1') !== null &&
  document.querySelector('app-monaco-editor .monaco-editor') !== null`;

async function launch(settings, text = HOSTILE) {
  const fixture = makeFixture(settings);
  const doc = join(fixture.docs, 'notes.md');
  writeFileSync(doc, text);
  // The first look comes as soon as the page answers at all: the first screen is there already.
  const started = await launchApp({
    env: fixture.env,
    binary: binary.path,
    paths: [doc],
    ready: `return document.readyState !== 'loading' && document.querySelector('app-root') !== null`,
  });
  return { ...started, fixture };
}

describe('the first screen of a document opened at launch', { skip: binary.skip }, () => {
  it('shows the document from the first page, as text only, and goes once the editor page has drawn it', async () => {
    const { app, stop } = await launch({ theme: 'dark', viewMode: 'split' });
    try {
      const first = await app.execute(FIRST_SCREEN);
      assert.ok(first, 'the first page holds the first screen');
      assert.equal(first.theme, 'ruvo-dark');
      assert.equal(first.view, 'split');
      assert.equal(first.heading, 'Notes <img src=x onerror="window.__ruvoInjected=1">');
      assert.equal(first.firstLine, '1# Notes <img src=x onerror="window.__ruvoInjected=1">');
      assert.equal(first.lines, 8, 'the lines the code editor shows, the empty last one too');
      assert.deepEqual(first.foreign, [], 'nothing of the document became an element or an attribute');
      assert.equal(first.covers, 'none', 'clicks and keys reach the page under it');

      await app.waitFor(EDITOR_DRAWN, { message: 'the editor page with the preview and the code editor' });
      await app.waitFor(`return document.getElementById('ruvo-first-screen') === null`, {
        message: 'the first screen goes once the editor page has drawn the document',
      });
      assert.equal(await app.execute(`return window.__ruvoInjected ?? null`), null);
      // The page's own screen shows the same document.
      assert.equal(
        await app.execute(`return document.querySelector('app-markdown-preview .ruvo-preview h1').textContent`),
        first.heading,
      );
    } finally {
      await stop();
    }
  });

  it('is served to the first page only: a reload shows the UI start as it is', async () => {
    const { app, stop } = await launch({ viewMode: 'editor' }, '# Reloaded\n\ntext\n');
    try {
      const first = await app.execute(FIRST_SCREEN);
      assert.equal(first?.view, 'editor');
      assert.equal(first?.heading, null, 'Editor view draws no preview');
      await app.waitFor(`return document.querySelector('app-monaco-editor .monaco-editor') !== null`, {
        message: 'the code editor',
      });
      await app.waitFor(`return document.getElementById('ruvo-first-screen') === null`, { message: 'the first screen goes' });
      await app.execute(`window.__ruvoBeforeReload = true; setTimeout(() => location.reload(), 0)`);
      await app.waitFor(
        `return window.__ruvoBeforeReload === undefined && document.readyState !== 'loading' && document.querySelector('app-root') !== null`,
        { message: 'the reloaded page' },
      );
      assert.equal(await app.execute(FIRST_SCREEN), null);
    } finally {
      await stop();
    }
  });

  it('is not served for a document too large to open: the page says why at once', async () => {
    const { app, stop } = await launch({}, `# Big\n\n${'x'.repeat(2 * 1024 * 1024)}\n`);
    try {
      assert.equal(await app.execute(FIRST_SCREEN), null);
      await app.waitFor(`return document.querySelector('app-error-toast') !== null`, { message: 'the error about the size' });
    } finally {
      await stop();
    }
  });

  it('is not served where it could not look like the window: the system theme, a zoom', async () => {
    for (const settings of [{ theme: 'system' }, { zoom: 1.25 }]) {
      const { app, stop } = await launch(settings, '# Plain\n');
      try {
        assert.equal(await app.execute(FIRST_SCREEN), null, JSON.stringify(settings));
        await app.waitFor(`return document.querySelector('app-monaco-editor .monaco-editor') !== null`, {
          message: `the code editor (${JSON.stringify(settings)})`,
        });
      } finally {
        await stop();
      }
    }
  });
});
