// Browser mode end to end: the production build in Debian's Chromium.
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

async function newDocument(page) {
  await page.getByTestId('welcome-newFile').click();
  await page.locator('app-editor-page app-monaco-editor .monaco-editor').waitFor();
}

describe('welcome page in browser mode', () => {
  it('offers New File only, with the notice, shortcuts and empty history', async () => {
    const { page, context, errors } = await session.openPage();
    assert.match(page.url(), /#\/welcome$/);
    assert.equal(await page.locator('app-welcome h1').textContent(), 'Ruvo');
    assert.equal((await page.locator('app-welcome header p').textContent()).trim(), 'Markdown editor');
    assert.equal(await page.getByTestId('welcome-newFile').isEnabled(), true);
    assert.equal(await page.getByTestId('welcome-openFile').isDisabled(), true);
    assert.equal(await page.getByTestId('welcome-openFolder').isDisabled(), true);
    const notice = await page.getByTestId('browser-notice').textContent();
    assert.match(notice.replace(/\s+/g, ' '), /File access is disabled in the browser\. Launch with scripts\/run ?\./);
    // Chromium on Linux reports a non-Apple platform.
    assert.deepEqual(await page.getByTestId('shortcut').allTextContents(), ['Ctrl+N', 'Ctrl+O', 'Ctrl+Shift+O']);
    assert.equal(await page.getByText('No history yet').count(), 2);
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('lists seeded recent entries disabled, with their folders', async () => {
    const { page, context } = await session.openPage({
      settings: { recentFiles: ['/Users/ana/notes/plan.md', '/srv/docs/readme.md'], recentFolders: ['/home/ana/work'] },
    });
    const files = page.getByTestId('recent-files').locator('button');
    await eventuallyEqual(() => files.count(), 2, 'the recent files');
    const spans = (button) => button.locator('span').allTextContents();
    assert.deepEqual(await spans(files.nth(0)), ['plan.md', '~/notes']);
    assert.equal(await files.nth(0).getAttribute('title'), '/Users/ana/notes/plan.md');
    assert.deepEqual(await spans(files.nth(1)), ['readme.md', '/srv/docs']);
    assert.equal(await files.nth(0).isDisabled(), true);
    const folders = page.getByTestId('recent-folders').locator('button');
    await eventuallyEqual(() => spans(folders.nth(0)), ['work', '~'], 'the recent folder');
    await context.close();
  });
});

describe('editing a new document', () => {
  it('types into the real editor and shows dirty state, cursor and counts in the footer', async () => {
    const { page, context, errors } = await session.openPage();
    await newDocument(page);
    assert.match(page.url(), /#\/editor$/);
    await eventuallyEqual(() => page.getByTestId('save-state').textContent().then((t) => t.trim()), 'Saved', 'a new document is saved');
    await eventuallyEqual(() => page.getByTestId('header-title').textContent(), 'Untitled', 'the title of a new document');
    assert.equal((await page.getByTestId('breadcrumbs').textContent()).trim(), 'Untitled');
    assert.equal(await page.getByTestId('type-label').textContent(), 'Markdown');

    await page.locator('app-monaco-editor .view-lines').click();
    await page.keyboard.type('# Hi');
    await page.keyboard.press('Enter');
    await page.keyboard.type('añ😀');
    await page.getByTestId('save-state').filter({ hasText: 'Unsaved' }).waitFor();
    // "# Hi\nañ😀": the emoji counts as one character and is no word. Counts follow a pause in typing.
    await page.getByTestId('counts').filter({ hasText: '2 words / 8 chars / 2 lines' }).waitFor();
    await eventuallyEqual(() => page.getByTestId('cursor').textContent(), 'Ln 2, Col 5', 'the cursor position');
    await eventuallyEqual(() => page.getByTestId('dirty-dot').count(), 1, 'the unsaved mark');
    await eventuallyEqual(() => page.getByTestId('save').isDisabled(), false, 'Save enabled');
    assert.deepEqual(errors, []);
    await context.close();
  });

  it('asks before replacing a dirty document; a click beside it keeps the question, Escape answers Cancel', async () => {
    const { page, context } = await session.openPage();
    await newDocument(page);
    await setEditorText(page, 'draft');
    await page.getByTestId('save-state').filter({ hasText: 'Unsaved' }).waitFor();
    await page.locator('body').press('Control+n');
    const dialog = page.locator('[role="dialog"][aria-labelledby="unsaved-title"]');
    await dialog.waitFor();
    assert.match(await dialog.textContent(), /"Untitled" has unsaved changes/);
    await page.locator('[role="dialog"]').click({ position: { x: 5, y: 5 }, force: true });
    await afterFrames(page);
    assert.equal(await dialog.isVisible(), true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.getByTestId('counts').filter({ hasText: '1 words / 5 chars / 1 lines' }).waitFor();
    await page.locator('body').press('Control+n');
    await page.getByTestId('unsaved-discard').click();
    await page.getByTestId('counts').filter({ hasText: '0 words / 0 chars / 1 lines' }).waitFor();
    await context.close();
  });
});

describe('desktop-only parts in browser mode', () => {
  it('has no terminal: Ctrl+` opens nothing and the settings offer no terminal option', async () => {
    const { page, context, errors } = await session.openPage();
    await newDocument(page);
    await page.locator('app-monaco-editor .view-lines').click();
    await page.keyboard.press('Control+Backquote');
    await afterFrames(page);
    assert.equal(await page.locator('app-terminal-panel').count(), 0);
    await page.getByTestId('open-settings').click();
    await page.getByTestId('settings-autosave').waitFor();
    assert.equal(await page.getByTestId('settings-terminal-integration').count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
