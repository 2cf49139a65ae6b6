// What writers put in Markdown beyond CommonMark, in the real preview: footnotes,
// front matter, math, diagrams and links inside the document; and the editor and
// the preview scrolling in step by source line.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { afterFrames, setEditorText, startBrowserSession } from '../support/browser.mjs';
import { eventuallyEqual } from '../support/eventually.mjs';

let session;
before(async () => {
  session = await startBrowserSession();
});
after(async () => {
  await session?.close();
});

async function openEditor() {
  const opened = await session.openPage();
  await opened.page.getByTestId('welcome-newFile').click();
  await opened.page.locator('app-monaco-editor .monaco-editor').waitFor();
  return opened;
}

const preview = (page) => page.locator('app-markdown-preview .ruvo-preview');

describe('Markdown people write', () => {
  it('shows footnotes, front matter as a table and typeset math, loading KaTeX only for math', async () => {
    const { page, context } = await openEditor();
    const requested = [];
    page.on('request', (request) => requested.push(request.url()));
    await setEditorText(page, '---\ntitle: Notes\ntags: [a, b]\n---\n\n# Notes\n\nA claim[^1] that costs $5 and $10.\n\n[^1]: The source.\n');
    await preview(page).locator('section.footnotes li#user-content-fn1').waitFor();
    await eventuallyEqual(() => preview(page).locator('table.ruvo-front-matter th').allTextContents(), ['title', 'tags'], 'the front matter table');
    assert.equal(await preview(page).locator('hr:not(.footnotes-sep)').count(), 0);
    assert.equal(await preview(page).locator('sup.footnote-ref a').textContent(), '[1]');
    assert.equal(await preview(page).locator('.katex').count(), 0);
    assert.ok(!requested.some((url) => /katex/i.test(url)), 'no KaTeX for a document without math');

    await setEditorText(page, 'Euler: $e^{i\\pi} + 1 = 0$\n\n$$\n\\sum_{k=1}^{n} k = \\frac{n(n+1)}{2}\n$$\n');
    await preview(page).locator('p .katex .katex-html').waitFor();
    await preview(page).locator('.ruvo-math-display .katex-display').waitFor();
    // The stylesheet arrived with its fonts: the formula is laid out, not a run of plain letters.
    await page.waitForFunction(() => [...document.styleSheets].some((sheet) => sheet.href?.endsWith('katex.css')));
    const fontFamily = await preview(page).locator('.katex').first().evaluate((el) => getComputedStyle(el).fontFamily);
    assert.match(fontFamily, /KaTeX_Main/);
    await context.close();
  });

  it('scrolls to a heading or a footnote for # links and never changes the route', async () => {
    const { page, context } = await openEditor();
    const filler = Array.from({ length: 80 }, (_, i) => `Filler paragraph ${i}.`).join('\n\n');
    await setEditorText(page, `[to the end](#the-end) and a note[^n]\n\n${filler}\n\n## The End\n\n${filler}\n\n[^n]: The note.\n`);
    // The heading is far below the view: it may still wait unsanitised when the link is followed.
    await preview(page).locator('a', { hasText: 'to the end' }).waitFor();
    await page.locator('app-markdown-preview[aria-busy="false"]').waitFor();
    const url = page.url();
    const host = page.locator('app-markdown-preview');
    await preview(page).locator('a', { hasText: 'to the end' }).click();
    await page.waitForFunction(() => {
      const host = document.querySelector('app-markdown-preview');
      const heading = document.getElementById('user-content-the-end');
      return Math.abs(heading.getBoundingClientRect().top - host.getBoundingClientRect().top) < 2;
    });
    assert.equal(page.url(), url);
    await host.evaluate((el) => (el.scrollTop = 0));
    await preview(page).locator('sup.footnote-ref a').click();
    // The list of notes ends the document: it comes into view at the bottom.
    await page.waitForFunction(() => {
      const host = document.querySelector('app-markdown-preview');
      const note = document.getElementById('user-content-fn1').getBoundingClientRect();
      const view = host.getBoundingClientRect();
      return host.scrollTop > 0 && note.top >= view.top - 1 && note.bottom <= view.bottom + 1;
    });
    assert.equal(page.url(), url);
    assert.match(url, /#\/editor$/);
    await context.close();
  });

  it('draws a mermaid diagram as sanitised SVG and keeps a broken one as source', async () => {
    const { page, context } = await openEditor();
    await setEditorText(page, '```mermaid\ngraph TD\n  A[Start] --> B["<img src=x onerror=window.__ruvoPwned=1>"]\n```\n\n```mermaid\nnot a diagram at all\n```\n');
    await preview(page).locator('.ruvo-diagram svg').waitFor({ timeout: 20000 });
    assert.ok((await preview(page).locator('.ruvo-diagram svg text').allTextContents()).join(' ').includes('Start'));
    await preview(page).locator('.ruvo-diagram-error').waitFor();
    assert.equal(await preview(page).locator('.ruvo-diagram script, .ruvo-diagram foreignObject, .ruvo-diagram img').count(), 0);
    await afterFrames(page);
    assert.equal(await page.evaluate(() => window.__ruvoPwned), undefined);
    await context.close();
  });
});

describe('scrolling in step', () => {
  const lines = Array.from({ length: 300 }, (_, i) => (i % 25 === 0 ? `## Section ${i}\n` : `Paragraph ${i}\n`)).join('\n');

  async function topLine(page) {
    return page.evaluate(() => {
      const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
      return editor.getVisibleRanges()[0].startLineNumber;
    });
  }

  /** The text of the first preview block whose bottom is below the preview's top. */
  async function previewTop(page) {
    return page.evaluate(() => {
      const host = document.querySelector('app-markdown-preview');
      const top = host.getBoundingClientRect().top;
      const block = [...host.querySelectorAll('.ruvo-preview > *')].find((el) => el.getBoundingClientRect().bottom > top + 1);
      return block?.textContent;
    });
  }

  it('shows the editor top line at the top of the preview, and the other way round, without chasing', async () => {
    const { page, context } = await openEditor();
    await setEditorText(page, lines);
    await page.locator('app-markdown-preview[aria-busy="false"]').waitFor();
    await preview(page).locator('p', { hasText: 'Paragraph 1' }).first().waitFor();
    // Editor to line 203 (zero-based 202, the "Paragraph 101" line).
    await page.evaluate(() => {
      const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
      editor.setScrollTop(editor.getTopForLineNumber(203));
    });
    await page.waitForFunction(() => document.querySelector('app-markdown-preview').scrollTop > 0);
    await eventuallyEqual(() => previewTop(page), 'Paragraph 101', 'the preview follows the editor to its top line');

    // Preview to "Section 200": the editor follows to its line (401). The preview is scrolled down
    // a screen at a time until the heading has come near enough to be on the page.
    await page.evaluate(async () => {
      const host = document.querySelector('app-markdown-preview');
      const find = () => [...host.querySelectorAll('h2')].find((h) => h.textContent === 'Section 200');
      while (!find() && host.scrollTop + host.clientHeight < host.scrollHeight) {
        host.scrollTop += host.clientHeight;
        await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      }
      const heading = find();
      host.scrollTop += heading.getBoundingClientRect().top - host.getBoundingClientRect().top;
    });
    await page.waitForFunction(() => {
      const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
      return Math.abs(editor.getVisibleRanges()[0].startLineNumber - 401) <= 1;
    });
    // Settled: neither pane moves the other any further. Both positions are read on every frame
    // until they have held still for a few frames, and then must hold for many more.
    const stillFor = (frames) =>
      page.evaluate(
        (n) =>
          new Promise((resolve) => {
            const position = () =>
              `${document.querySelector('app-markdown-preview').scrollTop} ${document.querySelector('app-monaco-editor > div').ruvoEditor.getScrollTop()}`;
            const first = position();
            let left = n;
            const next = () => {
              if (position() !== first) resolve(false);
              else if (--left === 0) resolve(true);
              else requestAnimationFrame(next);
            };
            requestAnimationFrame(next);
          }),
        frames,
      );
    await eventuallyEqual(() => stillFor(3), true, 'both panes at rest');
    assert.equal(await stillFor(30), true, 'the panes chase each other');
    assert.ok(Math.abs((await topLine(page)) - 401) <= 1);
    await context.close();
  });
});
