// Settings dialog, language switching and the keyboard shortcuts' composition rule.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { afterFrames, recordHandled, startBrowserSession } from '../support/browser.mjs';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';

let session;
before(async () => {
  session = await startBrowserSession();
});
after(async () => {
  await session?.close();
});

const settingsDialog = (page) => page.locator('[role="dialog"][aria-labelledby="settings-title"]');
const storedSettings = async (page) => JSON.parse(await page.evaluate(() => localStorage.getItem('ruvo-settings') ?? '{}'));

describe('settings dialog', () => {
  it('closes on Escape, the close button and the backdrop, and reopens on the last section', async () => {
    const { page, context } = await session.openPage();
    const dialog = settingsDialog(page);
    await page.getByTestId('open-settings').click();
    await dialog.waitFor();
    await eventuallyEqual(() => page.locator('#settings-title').textContent(), 'Settings', 'the dialog title');
    await eventuallyEqual(() => page.getByTestId('settings-general').getAttribute('aria-selected'), 'true', 'General chosen first');
    // Browser mode: launch at login cannot be switched.
    await eventuallyEqual(() => page.getByTestId('settings-autostart').isDisabled(), true, 'launch at login disabled');
    await eventuallyEqual(() => page.getByTestId('settings-desktop-only').textContent(), 'Available in the desktop app only', 'the desktop-only note');

    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    await page.getByTestId('open-settings').click();
    await page.getByTestId('settings-updates').click();
    await page.getByTestId('settings-check-updates').check();
    await page.getByTestId('settings-close').click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('ruvo-settings') ?? '{}').checkUpdatesEnabled === true);

    await page.getByTestId('open-settings').click();
    await eventuallyEqual(() => page.getByTestId('settings-updates').getAttribute('aria-selected'), 'true', 'reopened on the last section');
    await eventuallyEqual(() => page.getByTestId('settings-check-updates').isChecked(), true, 'the update check still on');
    await page.getByTestId('modal-backdrop').click({ position: { x: 10, y: 10 } });
    await dialog.waitFor({ state: 'detached' });
    await context.close();
  });

  it('chooses the theme from its select and keeps it across a reload', async () => {
    const { page, context } = await session.openPage();
    await page.getByTestId('open-settings').click();
    await eventuallyEqual(() => page.getByTestId('settings-theme').inputValue(), 'light', 'the theme select on Light');
    await page.getByTestId('settings-theme').selectOption('dark');
    await eventuallyEqual(() => page.locator('html').getAttribute('data-theme'), 'ruvo-dark', 'the page in the dark theme');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('ruvo-settings') ?? '{}').theme === 'dark');
    await page.reload();
    await page.locator('app-welcome').waitFor();
    await eventuallyEqual(() => page.locator('html').getAttribute('data-theme'), 'ruvo-dark', 'the dark theme after the reload');
    await context.close();
  });

  it('"System" follows the browser\'s colour scheme as it changes, without a reload', async () => {
    const { page, context } = await session.openPage({ settings: { theme: 'system' } });
    await page.emulateMedia({ colorScheme: 'light' });
    await page.locator('app-welcome').waitFor();
    await eventuallyEqual(() => page.locator('html').getAttribute('data-theme'), 'ruvo-light', 'the light scheme followed');
    await page.evaluate(() => (window.__ruvoSamePage = 1));
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'ruvo-dark');
    await page.emulateMedia({ colorScheme: 'light' });
    await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'ruvo-light');
    assert.equal(await page.evaluate(() => window.__ruvoSamePage), 1);
    await page.getByTestId('open-settings').click();
    await eventuallyEqual(() => page.getByTestId('settings-theme').inputValue(), 'system', 'the theme select on System');
    await context.close();
  });
});

describe('language', () => {
  it('reloads into the chosen language from the settings select and from the header menu', async () => {
    const { page, context } = await session.openPage();
    await page.getByTestId('open-settings').click();
    await Promise.all([page.waitForEvent('load'), page.getByTestId('settings-language').selectOption('es')]);
    await page.locator('app-welcome').waitFor();
    assert.equal((await storedSettings(page)).language, 'es');
    await eventually(async () => assert.notEqual((await page.locator('app-welcome section h2').first().textContent()).trim(), 'Get started'), { message: 'the welcome page translated' });

    await page.getByTestId('welcome-newFile').click();
    await page.getByTestId('language-button').click();
    const items = page.locator('[role="menuitem"]');
    await eventuallyEqual(() => items.allTextContents().then((t) => t.map((s) => s.trim())), ['English', '日本語', '中文', '한국어', 'Español'], 'the language menu');
    await Promise.all([page.waitForEvent('load'), items.nth(0).click()]);
    await page.locator('app-welcome').waitFor();
    assert.equal((await storedSettings(page)).language, 'en');
    await eventuallyEqual(() => page.locator('app-welcome section h2').first().textContent().then((t) => t.trim()), 'Get started', 'the welcome page in English');
    await context.close();
  });
});

describe('shortcuts and input methods', () => {
  async function composition(page, type, data = '') {
    await page.evaluate(([t, d]) => document.body.dispatchEvent(new CompositionEvent(t, { bubbles: true, data: d })), [type, data]);
  }
  /** Dispatches Ctrl+`key` and answers whether a shortcut took it (handlers run inside dispatchEvent,
   *  and a shortcut that acts prevents the default). */
  async function ctrlKey(page, key, extra = {}) {
    return page.evaluate(
      ([k, e]) =>
        !document.body.dispatchEvent(new KeyboardEvent('keydown', { key: k, ctrlKey: true, bubbles: true, cancelable: true, ...e })),
      [key, extra],
    );
  }
  const onEditor = (page) => page.evaluate(() => location.hash === '#/editor');

  it('ignores Ctrl+N while composing and the first key after a composition that ended without Enter', async () => {
    const { page, context } = await session.openPage();
    await composition(page, 'compositionstart');
    assert.equal(await ctrlKey(page, 'n'), false, 'Ctrl+N while composing');
    assert.equal(await ctrlKey(page, 'n', { isComposing: true }), false, 'Ctrl+N of the composition');
    await composition(page, 'compositionend', 'か');
    assert.equal(await ctrlKey(page, 'n'), false, 'the key after a composition that ended without Enter');
    await afterFrames(page);
    assert.equal(await onEditor(page), false);
    assert.equal(await ctrlKey(page, 'n'), true, 'the next Ctrl+N');
    await page.waitForFunction(() => location.hash === '#/editor');
    await context.close();
  });

  it('does not swallow the next key when the composition was committed with Enter', async () => {
    const { page, context } = await session.openPage();
    await composition(page, 'compositionstart');
    await page.evaluate(() => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, bubbles: true })));
    await composition(page, 'compositionend', '変換');
    assert.equal(await ctrlKey(page, 'N', { shiftKey: true }), true, 'Ctrl+Shift+N after a composition committed with Enter');
    await page.waitForFunction(() => location.hash === '#/editor');
    await context.close();
  });

  it('opens no picker and saves nothing on Ctrl+S for an untitled document', async () => {
    const { page, context, errors } = await session.openPage();
    await ctrlKey(page, 'n');
    await page.locator('app-monaco-editor .monaco-editor').waitFor();
    await page.locator('app-monaco-editor .view-lines').click();
    await page.keyboard.type('x');
    await page.getByTestId('save-state').filter({ hasText: 'Unsaved' }).waitFor();
    const keys = await recordHandled(page, 'keydown');
    await page.keyboard.press('Control+s');
    // The key went through the page's handlers (the shortcut took it from the browser), and a frame was drawn.
    await eventuallyEqual(async () => (await keys.handled()).slice(-1), [true], 'Ctrl+S reached the page');
    await afterFrames(page);
    assert.equal((await page.getByTestId('save-state').textContent()).trim(), 'Unsaved');
    assert.equal(await page.locator('[role="dialog"]').count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
