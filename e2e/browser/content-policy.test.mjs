// The UI's Content Security Policy in Chromium: what the UI itself does raises no violation, and
// script injected into the page does not run.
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

// A 1x1 PNG, so the image viewer and the preview show a real picture.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
).toString('latin1');

describe('content security policy', () => {
  it('is declared by the page itself', async () => {
    const { page, context } = await session.openPage();
    const policy = await page.evaluate(
      () => document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.getAttribute('content') ?? '',
    );
    assert.match(policy, /script-src 'self';/);
    assert.doesNotMatch(policy, /unsafe-eval/);
    await context.close();
  });

  // Browser mode opens no files of its own (the stand-in shell does it here); the PDF viewer is
  // checked in the desktop application, whose engine shows it.
  it('lets the editor, the preview and the image viewer work without a violation', async () => {
    const files = { '/w/notes.md': '# Notes', '/w/pixel.png': PNG };
    const { page, context, errors, violations } = await session.openPage({
      shell: { files, dialogAnswers: ['/w'] },
    });
    await page.getByTestId('welcome-openFolder').click();
    const row = (name) => page.locator('app-file-tree button[role="treeitem"]', { hasText: name });
    await row('pixel.png').click();
    await page.locator('img[src^="blob:"]').first().waitFor();
    // Last, as typing leaves the document with unsaved changes.
    await row('notes.md').click();
    await page.locator('app-monaco-editor .monaco-editor').waitFor();
    await setEditorText(page, '# Title\n\n```js\nconst a = 1;\n```\n\n![dot](data:image/png;base64,iVBORw0KGgo=)\n\n| a | b |\n|---|---|\n| 1 | 2 |\n');
    await page.waitForFunction(() => document.querySelector('app-markdown-preview')?.textContent.includes('Title'));
    // Everything the preview draws for this text is on the page: the highlighted code, the table, the picture.
    await page.locator('app-markdown-preview[aria-busy="false"] pre.shiki').waitFor();
    await page.locator('app-markdown-preview table').waitFor();
    await page.waitForFunction(() => [...document.querySelectorAll('app-markdown-preview img')].every((img) => img.complete));
    await afterFrames(page);
    assert.deepEqual(await violations(), []);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('does not run script injected into the page', async () => {
    const { page, context, violations } = await session.openPage();
    await page.evaluate(() => {
      const inline = document.createElement('script');
      inline.textContent = 'window.__ruvoInjected = "inline script";';
      document.head.append(inline);
      const handler = document.createElement('div');
      handler.innerHTML = '<img src="data:," onerror="window.__ruvoInjected = \'event handler\'">';
      document.body.append(handler);
      const link = document.createElement('a');
      link.href = 'javascript:window.__ruvoInjected = "javascript URL"';
      document.body.append(link);
      link.click();
    });
    // Each of the three was refused and reported.
    await eventuallyEqual(async () => (await violations()).length, 3, 'three violations reported');
    await afterFrames(page);
    assert.equal(await page.evaluate(() => window.__ruvoInjected ?? null), null);
    const blocked = await violations();
    assert.ok(blocked.some((v) => v.startsWith('script-src-elem inline')), blocked.join('\n'));
    assert.ok(blocked.some((v) => v.startsWith('script-src-attr inline')), blocked.join('\n'));
    assert.equal(blocked.length, 3, `the javascript: link was not refused: ${blocked.join('\n')}`);
    await context.close();
  });
});
