// Settings dialog, language switching and the keyboard shortcuts' composition rule.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startBrowserSession } from '../support/browser.mjs';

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
    assert.equal(await page.locator('#settings-title').textContent(), 'Settings');
    assert.equal(await page.getByTestId('settings-general').getAttribute('aria-selected'), 'true');
    // Browser mode: launch at login cannot be switched.
    assert.equal(await page.getByTestId('settings-autostart').isDisabled(), true);
    assert.equal(await page.getByTestId('settings-desktop-only').textContent(), 'Available in the desktop app only');

    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    await page.getByTestId('open-settings').click();
    await page.getByTestId('settings-updates').click();
    await page.getByTestId('settings-check-updates').check();
    await page.getByTestId('settings-close').click();
    await dialog.waitFor({ state: 'detached' });
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('ruvo-settings') ?? '{}').checkUpdatesEnabled === true);

    await page.getByTestId('open-settings').click();
    assert.equal(await page.getByTestId('settings-updates').getAttribute('aria-selected'), 'true');
    assert.equal(await page.getByTestId('settings-check-updates').isChecked(), true);
    await page.getByTestId('modal-backdrop').click({ position: { x: 10, y: 10 } });
    await dialog.waitFor({ state: 'detached' });
    await context.close();
  });

  it('chooses the theme from its select and keeps it across a reload', async () => {
    const { page, context } = await session.openPage();
    await page.getByTestId('open-settings').click();
    assert.equal(await page.getByTestId('settings-theme').inputValue(), 'light');
    await page.getByTestId('settings-theme').selectOption('dark');
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'ruvo-dark');
    await page.waitForFunction(() => JSON.parse(localStorage.getItem('ruvo-settings') ?? '{}').theme === 'dark');
    await page.reload();
    await page.locator('app-welcome').waitFor();
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'ruvo-dark');
    await context.close();
  });

  it('"System" follows the browser\'s colour scheme as it changes, without a reload', async () => {
    const { page, context } = await session.openPage({ settings: { theme: 'system' } });
    await page.emulateMedia({ colorScheme: 'light' });
    await page.locator('app-welcome').waitFor();
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'ruvo-light');
    await page.evaluate(() => (window.__ruvoSamePage = 1));
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'ruvo-dark');
    await page.emulateMedia({ colorScheme: 'light' });
    await page.waitForFunction(() => document.documentElement.getAttribute('data-theme') === 'ruvo-light');
    assert.equal(await page.evaluate(() => window.__ruvoSamePage), 1);
    await page.getByTestId('open-settings').click();
    assert.equal(await page.getByTestId('settings-theme').inputValue(), 'system');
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
    const heading = await page.locator('app-welcome section h2').first().textContent();
    assert.notEqual(heading.trim(), 'Get started');

    await page.getByTestId('welcome-newFile').click();
    await page.getByTestId('language-button').click();
    const items = page.locator('[role="menuitem"]');
    assert.deepEqual(await items.allTextContents().then((t) => t.map((s) => s.trim())), ['English', '日本語', '中文', '한국어', 'Español']);
    await Promise.all([page.waitForEvent('load'), items.nth(0).click()]);
    await page.locator('app-welcome').waitFor();
    assert.equal((await storedSettings(page)).language, 'en');
    assert.equal((await page.locator('app-welcome section h2').first().textContent()).trim(), 'Get started');
    await context.close();
  });
});

describe('shortcuts and input methods', () => {
  async function composition(page, type, data = '') {
    await page.evaluate(([t, d]) => document.body.dispatchEvent(new CompositionEvent(t, { bubbles: true, data: d })), [type, data]);
  }
  async function ctrlKey(page, key, extra = {}) {
    await page.evaluate(
      ([k, e]) =>
        document.body.dispatchEvent(new KeyboardEvent('keydown', { key: k, ctrlKey: true, bubbles: true, cancelable: true, ...e })),
      [key, extra],
    );
  }
  const onEditor = (page) => page.evaluate(() => location.hash === '#/editor');

  it('ignores Ctrl+N while composing and the first key after a composition that ended without Enter', async () => {
    const { page, context } = await session.openPage();
    await composition(page, 'compositionstart');
    await ctrlKey(page, 'n');
    await ctrlKey(page, 'n', { isComposing: true });
    await page.waitForTimeout(150);
    assert.equal(await onEditor(page), false);
    await composition(page, 'compositionend', 'か');
    await ctrlKey(page, 'n'); // swallowed by the pending guard
    await page.waitForTimeout(150);
    assert.equal(await onEditor(page), false);
    await ctrlKey(page, 'n');
    await page.waitForFunction(() => location.hash === '#/editor');
    await context.close();
  });

  it('does not swallow the next key when the composition was committed with Enter', async () => {
    const { page, context } = await session.openPage();
    await composition(page, 'compositionstart');
    await page.evaluate(() => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', keyCode: 229, bubbles: true })));
    await composition(page, 'compositionend', '変換');
    await ctrlKey(page, 'N', { shiftKey: true });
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
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(200);
    assert.equal((await page.getByTestId('save-state').textContent()).trim(), 'Unsaved');
    assert.equal(await page.locator('[role="dialog"]').count(), 0);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
