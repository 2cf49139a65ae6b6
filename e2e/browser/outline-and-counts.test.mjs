// The outline panel and the footer's counts in the real page: headings from
// the preview's parse, nested, going to a heading from the panel, and words
// counted by the browser's segmenter, so Japanese and Chinese count right.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { setEditorText, startBrowserSession } from '../support/browser.mjs';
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

/** Runs `fn(editor, arg)` in the page on the live Monaco editor. */
function withEditor(page, fn, arg) {
  return page.evaluate(
    ([source, value]) => {
      const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
      const model = editor.getModel();
      switch (source) {
        case 'cursorLineText':
          return model.getLineContent(editor.getPosition().lineNumber);
        case 'select':
          editor.setSelection(value);
          return null;
      }
      return null;
    },
    [fn, arg],
  );
}

describe('outline', () => {
  it('lists the headings nested, follows the cursor, and goes to a heading in both panes', async () => {
    const { page, context, errors } = await openEditor();
    const filler = Array.from({ length: 60 }, (_, i) => `Paragraph ${i}.`).join('\n\n');
    await setEditorText(page, `# Guide\n\n${filler}\n\n## Install\n\n${filler}\n\n### On Linux\n\n${filler}\n\n## Use\n\ntext\n`);
    await page.getByTestId('outline-toggle').click();
    const rows = page.getByTestId('outline').locator('button');
    await rows.filter({ hasText: 'Use' }).waitFor();
    await eventuallyEqual(() => rows.allTextContents().then((texts) => texts.map((t) => t.trim())), ['Guide', 'Install', 'On Linux', 'Use'], 'the outline rows');
    assert.deepEqual(await rows.evaluateAll((els) => els.map((el) => el.dataset.depth)), ['0', '1', '2', '1']);
    // The edit left the cursor at the end, in the last section.
    await eventuallyEqual(() => rows.nth(3).getAttribute('aria-current'), 'location', 'the last section marked');
    assert.equal(await page.locator('[data-testid="outline"] [aria-current]').count(), 1);

    await rows.filter({ hasText: 'On Linux' }).click();
    // The cursor is on the heading's line, which is marked, and the preview shows that heading at its top.
    await page.waitForFunction(() => document.querySelector('[data-testid="outline"] [aria-current]')?.textContent.trim() === 'On Linux');
    assert.equal(await withEditor(page, 'cursorLineText'), '### On Linux');
    await page.waitForFunction(() => {
      const host = document.querySelector('app-markdown-preview');
      const heading = document.getElementById('user-content-on-linux');
      return heading && Math.abs(heading.getBoundingClientRect().top - host.getBoundingClientRect().top) < 4;
    });

    // A new heading shows after the preview renders, not before.
    await setEditorText(page, '# Only\n\n## Later\n');
    await rows.filter({ hasText: 'Later' }).waitFor();
    await eventuallyEqual(() => rows.count(), 2, 'the outline of the new text');
    assert.deepEqual(errors, []);
    await context.close();
  });
});

describe('counts', () => {
  it('counts words in Japanese, Chinese and Korean, the selection beside the document, and the reading time', async () => {
    const { page, context, errors } = await openEditor();
    await setEditorText(page, '吾輩は猫である。\n我爱北京天安门\n안녕하세요 세계');
    const counts = page.getByTestId('counts');
    // 5 Japanese words, 4 Chinese, 2 Korean; 25 characters; 3 lines.
    await counts.filter({ hasText: '11 words / 25 chars / 3 lines' }).waitFor();
    await eventuallyEqual(() => counts.getAttribute('title'), 'About 1 min to read', 'the reading time');
    assert.equal(await page.getByTestId('selection-counts').count(), 0);

    await withEditor(page, 'select', { startLineNumber: 2, startColumn: 1, endLineNumber: 2, endColumn: 8 });
    await page.getByTestId('selection-counts').filter({ hasText: 'Selected: 4 words / 7 chars / 1 lines' }).waitFor();
    await withEditor(page, 'select', { startLineNumber: 1, startColumn: 1, endLineNumber: 1, endColumn: 1 });
    await page.getByTestId('selection-counts').waitFor({ state: 'detached' });
    assert.deepEqual(errors, []);
    await context.close();
  });
});
