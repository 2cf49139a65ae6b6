// The preview beside the real editor: view modes, theme,
// copy buttons, and hostile Markdown that must stay inert.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { REPO, afterFrames, recordHandled, setEditorText, startBrowserSession } from '../support/browser.mjs';
import { eventuallyEqual } from '../support/eventually.mjs';

let session;
before(async () => {
  session = await startBrowserSession();
});
after(async () => {
  await session?.close();
});

async function openEditor(options) {
  const opened = await session.openPage(options);
  await opened.page.getByTestId('welcome-newFile').click();
  await opened.page.locator('app-monaco-editor .monaco-editor').waitFor();
  return opened;
}

describe('view modes', () => {
  it('renders the preview after a pause and switches between split, preview and editor', async () => {
    const { page, context } = await openEditor();
    const warnings = [];
    page.on('console', (message) => message.type() === 'warning' && warnings.push(message.text()));
    await eventuallyEqual(() => page.locator('[data-view-mode]').getAttribute('data-view-mode'), 'split', 'a new document opens in split view');
    await setEditorText(page, '# Title\n\n- [x] done\n\n```ts\nconst a = 1;\n```\n');
    const preview = page.locator('app-markdown-preview .ruvo-preview');
    await preview.locator('h1').filter({ hasText: 'Title' }).waitFor();
    await eventuallyEqual(() => preview.locator('li.ruvo-task-item input[checked]').count(), 1, 'the ticked task box');
    await preview.locator('pre.shiki.github-light').waitFor();
    // Parsing and highlighting ran in the document worker, not in a fallback on the page; the
    // counts share that one worker instead of starting their own.
    const names = await Promise.all(page.workers().map((worker) => worker.evaluate(() => self.name)));
    assert.deepEqual(names.filter((name) => name.startsWith('ruvo-')), ['ruvo-documents'], `workers: ${names.join(', ')}`);
    await eventuallyEqual(() => page.locator('app-markdown-preview').getAttribute('data-rendered-in'), 'worker', 'the render came from the worker');
    assert.deepEqual(warnings.filter((text) => text.includes('ruvo:')), []);

    await page.getByTestId('view-preview').click();
    await eventuallyEqual(() => page.locator('app-monaco-editor').count(), 0, 'Preview view drops the editor');
    await preview.locator('h1').waitFor();
    await eventuallyEqual(() => page.getByTestId('view-preview').isDisabled(), true, 'the Preview button disabled in Preview view');

    await page.getByTestId('view-editor').click();
    await page.locator('app-monaco-editor .monaco-editor').waitFor();
    await eventuallyEqual(() => page.locator('app-markdown-preview').count(), 0, 'Editor view drops the preview');
    // A recreated editor starts from the current text.
    const text = await page.evaluate(() => document.querySelector('app-monaco-editor > div').ruvoEditor.getValue());
    assert.match(text, /^# Title/);
    await context.close();
  });
});

describe('long documents', () => {
  it('shows the top of a long document early, ends with every block once, in order, sanitised as it comes near the view, then edits in place', async () => {
    const { page, context } = await openEditor();
    const blocks = 12000;
    const text = Array.from({ length: blocks }, (_, i) => (i % 50 === 0 ? `## Part ${i}\n` : `Paragraph ${i} with *some* \`code\` and a [link](https://example.com/${i}).\n`)).join('\n');
    // A long document's blocks sit in runs of blocks: a block is a child of the content or of a run.
    const BLOCK = '.ruvo-preview > :not(.ruvo-run), .ruvo-preview .ruvo-run > :not(.ruvo-run)';
    await page.evaluate((selector) => {
      // Record how many blocks were on the page each time the content changed while the render was busy.
      window.__counts = [];
      const host = document.querySelector('app-markdown-preview');
      new MutationObserver(() => {
        if (host.getAttribute('aria-busy') === 'true') window.__counts.push(host.querySelectorAll(selector).length);
      }).observe(host.querySelector('.ruvo-preview'), { childList: true, subtree: true });
    }, BLOCK);
    await setEditorText(page, text);
    const host = page.locator('app-markdown-preview');
    await page.waitForFunction(([n, selector]) => document.querySelectorAll(`app-markdown-preview :is(${selector})`).length === n && document.querySelector('app-markdown-preview').getAttribute('aria-busy') === 'false', [blocks, BLOCK], { timeout: 60000 });
    // The content element holds runs, not thousands of blocks side by side.
    assert.ok((await host.locator('.ruvo-preview').evaluate((el) => el.childElementCount)) < blocks / 32);
    const expected = (i) => (i % 50 === 0 ? `Part ${i}` : `Paragraph ${i} `);
    // Every block is on the page: sanitised, or, away from the view, an empty stand-in for it.
    const shown = () =>
      host.locator(BLOCK).evaluateAll((nodes) => nodes.map((node) => (node.classList.contains('ruvo-deferred') ? null : node.textContent)));
    let texts = await shown();
    assert.equal(texts.length, blocks);
    texts.forEach((content, i) => assert.equal(content === null || content.startsWith(expected(i)), true, `block ${i}: ${content}`));
    assert.equal(texts[0], 'Part 0');
    assert.ok(texts.filter((content) => content === null).length > blocks / 2, 'blocks far from the view wait');
    // A stand-in holds none of the block's markup: at most its skeleton, made of its text and controls.
    assert.deepEqual(
      await host.locator('.ruvo-preview .ruvo-deferred').evaluateAll((nodes) =>
        nodes.filter((node) => !(node.childNodes.length === 0 || (node.childNodes.length === 1 && node.firstElementChild?.className === 'ruvo-skeleton'))).length,
      ),
      0,
    );
    await page.waitForFunction(
      (selector) => {
        const last = [...document.querySelectorAll(`app-markdown-preview :is(${selector})`)].at(-1);
        return last.matches('.ruvo-deferred') && last.firstElementChild?.className === 'ruvo-skeleton';
      },
      BLOCK,
      { timeout: 60000 },
    );
    assert.equal(
      await page.evaluate((selector) => [...document.querySelectorAll(`app-markdown-preview :is(${selector})`)].at(-1).firstElementChild.outerHTML, BLOCK),
      `<div class="ruvo-skeleton"><p>Paragraph ${blocks - 1} with some code and a <a data-ruvo-twin="0" role="link" tabindex="0">link</a>.</p></div>`,
    );
    // Scrolled to the end, the last blocks are sanitised and in place.
    await host.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await page.waitForFunction((selector) => ![...document.querySelectorAll(`app-markdown-preview :is(${selector})`)].at(-1).classList.contains('ruvo-deferred'), BLOCK);
    texts = await shown();
    assert.equal(texts.length, blocks);
    assert.equal(texts[blocks - 1].startsWith(expected(blocks - 1)), true);
    texts.forEach((content, i) => assert.equal(content === null || content.startsWith(expected(i)), true, `block ${i}: ${content}`));
    await host.evaluate((el) => (el.scrollTop = 0));
    // The page grew in steps rather than all at once.
    const counts = await page.evaluate(() => window.__counts);
    assert.ok(counts.some((count) => count > 0 && count < blocks), `counts: ${counts.slice(0, 10).join(', ')}`);

    // An edit in the middle replaces that block only; it shows once scrolled to.
    for (const at of [6001, 6002]) await host.locator(BLOCK).nth(at).evaluate((node) => (node.__kept = true));
    await setEditorText(page, text.replace('Paragraph 6001 ', 'Paragraph 6001 edited '));
    await page.waitForFunction((selector) => !document.querySelectorAll(`app-markdown-preview :is(${selector})`)[6001].__kept, BLOCK);
    assert.equal(await host.locator(BLOCK).nth(6002).evaluate((node) => node.__kept === true), true);
    assert.equal(await host.locator(BLOCK).count(), blocks);
    await host.locator(BLOCK).nth(6001).evaluate((node) => node.scrollIntoView());
    await host.locator(BLOCK).nth(6001).filter({ hasText: 'Paragraph 6001 edited' }).waitFor();
    assert.match(await host.locator(BLOCK).nth(6002).textContent(), /^Paragraph 6002 /);
    await context.close();
  });
});

describe('theme', () => {
  it('recolours the page, the editor and the code blocks without recreating the editor', async () => {
    const { page, context } = await openEditor();
    await setEditorText(page, '```js\nlet x = 1\n```\n');
    await page.locator('app-markdown-preview pre.shiki.github-light').waitFor();
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'ruvo-light');
    await page.evaluate(() => (document.querySelector('app-monaco-editor > div').ruvoEditor.__marker = 1));
    await page.getByTestId('theme-toggle').click();
    await eventuallyEqual(() => page.locator('html').getAttribute('data-theme'), 'ruvo-dark', 'the page in the dark theme');
    await page.locator('app-markdown-preview pre.shiki.github-dark').waitFor();
    const background = () => page.evaluate(() => getComputedStyle(document.querySelector('.monaco-editor-background')).backgroundColor);
    await eventuallyEqual(background, 'rgb(11, 20, 34)', 'the editor in the dark theme');
    assert.equal(await page.evaluate(() => document.querySelector('app-monaco-editor > div').ruvoEditor.__marker), 1);
    const stored = async () => JSON.parse(await page.evaluate(() => localStorage.getItem('ruvo-settings'))).theme;
    await eventuallyEqual(stored, 'dark', 'the theme stored');
    await context.close();
  });
});

describe('copy buttons and links', () => {
  it('copies the raw block and shows "Copied" for a moment', async () => {
    const { page, context } = await openEditor({ permissions: ['clipboard-read', 'clipboard-write'] });
    await setEditorText(page, 'Intro [web](https://example.invalid/) [here](#here)\n\n```\nline one\nline two\n```\n');
    const button = page.locator('app-markdown-preview .ruvo-copy-button');
    await button.waitFor();
    await button.click();
    await eventuallyEqual(() => button.textContent(), 'Copied', 'the button says "Copied"');
    await eventuallyEqual(() => page.evaluate(() => navigator.clipboard.readText()), 'line one\nline two\n', 'the raw block on the clipboard');
    await page.waitForFunction(() => document.querySelector('.ruvo-copy-button').textContent === 'Copy', null, { timeout: 3000 });

    const before = page.url();
    const clicks = await recordHandled(page, 'click');
    // A web address opens on its own, in a new page with no way back to this one; the editor stays.
    const [opened] = await Promise.all([context.waitForEvent('page'), page.locator('app-markdown-preview a', { hasText: 'web' }).click()]);
    await eventuallyEqual(() => clicks.handled(), [true], 'the link click handled by the preview');
    assert.equal(await opened.evaluate(() => window.opener), null);
    await opened.close();
    // An in-page link moves nothing but the preview: no page, no route change.
    await page.locator('app-markdown-preview a', { hasText: 'here' }).click();
    await eventuallyEqual(() => clicks.handled(), [true, true], 'the in-page link handled by the preview');
    await afterFrames(page);
    assert.equal(page.url(), before);
    assert.equal(context.pages().length, 1);
    await context.close();
  });
});

describe('hostile Markdown', () => {
  const corpusSource = readFileSync(join(REPO, 'ui/services/markdown/testing/xss-corpus.ts'), 'utf8');
  const corpus = [...corpusSource.matchAll(/source: '((?:[^'\\]|\\.)*)'/g)].map((m) => eval(`'${m[1]}'`));

  it('renders the whole corpus without running script or fetching anything', async () => {
    assert.ok(corpus.length > 20, 'corpus parsed');
    const { page, context } = await openEditor();
    const foreign = [];
    page.on('request', (request) => {
      if (!request.url().startsWith(session.server.url) && !request.url().startsWith('data:') && !request.url().startsWith('blob:')) {
        foreign.push(request.url());
      }
    });
    const served = session.server.requests.length;
    await setEditorText(page, corpus.join('\n\n'));
    await page.locator('app-markdown-preview .ruvo-blocked-image').first().waitFor();
    // Every block rendered and every picture that stayed has loaded or failed, so any payload has had its chance.
    await page.locator('app-markdown-preview[aria-busy="false"]').waitFor();
    await page.waitForFunction(() => [...document.querySelectorAll('app-markdown-preview img')].every((img) => img.complete));
    await afterFrames(page);
    assert.equal(await page.evaluate(() => window.__ruvoPwned), undefined);
    assert.deepEqual(foreign, []);
    // The corpus has math, so the preview's own KaTeX stylesheet may come; nothing else may.
    const fetchedHere = session.server.requests
      .slice(served)
      .filter((path) => path !== '/katex.css' && /\.(png|jpg|css|swf|pdf)$|passwd|images\//.test(path));
    assert.deepEqual(fetchedHere, []);
    assert.equal(await page.locator('app-markdown-preview script, app-markdown-preview iframe, app-markdown-preview img:not([src^="data:"])').count(), 0);
    // The stand-ins' skeletons hold text and controls only: nothing to fetch, follow or run.
    assert.equal(await page.locator('app-markdown-preview .ruvo-skeleton :is([href], [src], [style], [id], img, svg, script, iframe, object, embed)').count(), 0);
    // Clicking every link in the preview must not run anything either; a skeleton's link (never
    // seen, so never under the pointer) is activated as assistive technology does it.
    const clicks = await recordHandled(page, 'click');
    const links = await page.locator('app-markdown-preview a:not(.ruvo-skeleton a)').all();
    for (const link of links) await link.click({ force: true });
    await eventuallyEqual(async () => (await clicks.handled()).length, links.length, 'every link click reached the page');
    await page.evaluate(() => {
      for (const link of document.querySelectorAll('app-markdown-preview .ruvo-skeleton a')) if (link.isConnected) link.click();
    });
    await afterFrames(page);
    assert.equal(await page.evaluate(() => window.__ruvoPwned), undefined);
    assert.match(page.url(), /#\/editor$/);
    await context.close();
  });
});
