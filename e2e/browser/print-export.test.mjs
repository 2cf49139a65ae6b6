// Printing and HTML export in browser mode: Ctrl+P prints through the browser with the print
// stylesheet showing only the rendered document; Ctrl+Shift+E downloads one standalone page.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { setEditorText, startBrowserSession } from '../support/browser.mjs';

let session;
before(async () => {
  session = await startBrowserSession();
});
after(async () => {
  await session?.close();
});

const DOCUMENT = '# Field Notes\n\nSee [the map](https://example.org/map) and [below](#field-notes).\n\n```\n' + 'x'.repeat(400) + '\n```\n';

async function documentIn(page, viewMode) {
  await page.getByTestId('welcome-newFile').click();
  await setEditorText(page, DOCUMENT);
  await page.keyboard.press(viewMode === 'editor' ? 'Control+1' : 'Control+2');
}

describe('print and export in the browser', () => {
  it('prints only the rendered document, also from the editor-only view', async () => {
    const { page, context, errors } = await session.openPage();
    await documentIn(page, 'editor');
    await page.locator('[data-view-mode="editor"]').waitFor();
    // What the page looks like to the printer at the moment the browser prints.
    await page.emulateMedia({ media: 'print' });
    await page.evaluate(() => {
      const original = window.print;
      window.print = () => {
        const root = document.querySelector('.ruvo-print-root');
        const shown = (el) => el && getComputedStyle(el).display !== 'none';
        const link = root?.querySelector('a[href^="https:"]');
        const internal = root?.querySelector('a[href^="#"]');
        const pre = root?.querySelector('pre');
        window.__printed = {
          root: shown(root),
          app: shown(document.querySelector('app-root')),
          heading: root?.querySelector('h1')?.textContent,
          headingBreak: getComputedStyle(root.querySelector('h1')).breakAfter,
          linkAfter: link ? getComputedStyle(link, '::after').content : null,
          internalAfter: internal ? getComputedStyle(internal, '::after').content : null,
          preWrap: pre ? getComputedStyle(pre).whiteSpace : null,
        };
        original.call(window);
      };
    });
    await page.keyboard.press('Control+p');
    await page.waitForFunction(() => window.__printed);
    const { linkAfter, ...printed } = await page.evaluate(() => window.__printed);
    assert.deepEqual(printed, { root: true, app: false, heading: 'Field Notes', headingBreak: 'avoid', internalAfter: 'none', preWrap: 'pre-wrap' });
    // An external link's address follows it on paper.
    assert.match(linkAfter, /attr\(href\)|https:\/\/example\.org\/map/);
    // The copy made for the print goes once it is done.
    await page.waitForFunction(() => !document.querySelector('.ruvo-print-root'));
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('downloads one standalone page on Ctrl+Shift+E', async () => {
    const { page, context, errors } = await session.openPage();
    await documentIn(page, 'split');
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Control+Shift+E')]);
    assert.equal(download.suggestedFilename(), 'Untitled.html');
    const html = readFileSync(await download.path(), 'utf8');
    assert.match(html, /<title>Field Notes<\/title>/);
    assert.match(html, /<h1[^>]*>Field Notes<\/h1>/);
    assert.match(html, /\.ruvo-preview/);
    assert.ok(!/<script|<link/i.test(html));
    // No math: no KaTeX stylesheet.
    assert.ok(!html.includes('KaTeX'));
    assert.deepEqual(errors, []);
    await context.close();
  });
});
