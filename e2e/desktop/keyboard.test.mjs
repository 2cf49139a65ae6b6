// The desktop application driven with keys alone: keys inside the page through WebDriver key
// actions, the menu's accelerators through the X server (xdotool), as a user without a mouse would.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { xkey } from './x11.mjs';

const binary = desktopBinary();
const skip = binary.skip;

let fixture;
let app;
let stop;

/** What has the focus: the tree row's name, the editor, the preview, a dialog button's test id... */
const FOCUSED = `const a = document.activeElement;
  if (!a || a === document.body) return null;
  if (a.closest('app-monaco-editor')) return 'editor';
  if (a.matches('app-markdown-preview')) return 'preview';
  if (a.classList.contains('xterm-helper-textarea')) return 'terminal';
  if (a.matches('app-footer')) return 'footer';
  if (a.matches('app-tree-name-input input')) return 'name field';
  if (a.matches('[role="treeitem"]')) return 'row ' + a.textContent.trim();
  if (a.matches('[role="menuitem"]')) return 'item ' + a.textContent.trim();
  return a.dataset.testid ?? a.getAttribute('aria-label') ?? a.tagName;`;
const focused = () => app.execute(FOCUSED);
const focusIs = (expected, message) => eventuallyEqual(focused, expected, message ?? `focus on ${expected}`, { timeout: 15000 });

/** A key chord to the window through the X server: the menu's accelerators are GTK's, not the page's. */

const editorText = () => app.execute(`return document.querySelector('app-monaco-editor > div')?.ruvoEditor?.getValue() ?? null`);

describe('desktop application from the keyboard alone', { skip }, () => {
  before(async () => {
    fixture = makeFixture();
    ({ app, stop } = await launchApp({ env: fixture.env, binary: binary.path }));
  });

  after(async () => {
    await stop?.();
  });

  it('opens the recent folder with Tab and Enter', async () => {
    // Tab through the welcome page until the recent folder has the focus.
    await eventually(
      async () => {
        if ((await focused()) === 'recent-folder' || (await app.execute(`return document.activeElement?.closest('[data-testid="recent-folders"]') !== null`))) return;
        await app.keys('Tab');
        throw new Error(`focus on ${await focused()}`);
      },
      { timeout: 15000, interval: 50, message: 'Tab reaches the recent folder' },
    );
    await app.keys('Enter');
    await app.waitFor(`return document.querySelectorAll('app-file-tree [role="treeitem"]').length === 4`, { message: 'the tree' });
  });

  it('walks the tree to a nested file, opens it into the editor and types', async () => {
    await app.keys('F6');
    await focusIs('row notes', 'F6 goes to the tree');
    await app.keys('ArrowRight');
    await app.waitFor(`return document.querySelector('app-file-tree [data-path$="/notes/b.md"]')`, { message: 'the folder opened' });
    await app.keys('ArrowRight');
    await focusIs('row b.md', 'Right goes to the first child');
    await app.keys('Enter');
    await focusIs('editor', 'the opened document has the focus');
    await app.keys('End', 'Space', 'k', 'e', 'y', 's');
    await eventuallyEqual(editorText, '# Beta keys\n', 'the typed text');
  });

  it('moves to the preview with F6 and back with Shift+F6', async () => {
    await app.waitFor(`return document.querySelector('app-markdown-preview h1')`, { message: 'the preview' });
    await app.keys('F6');
    await focusIs('preview');
    await app.keys(['Shift', 'F6']);
    await focusIs('editor');
    // Ctrl+Tab leaves the editor too, instead of typing a tab.
    await app.keys(['Control', 'Tab']);
    await focusIs('preview');
    await app.keys(['Shift', 'F6'], ['Shift', 'F6']);
    await focusIs('row b.md', 'back to the tree, on the row last focused');
  });

  it('renames the focused row with F2', async () => {
    await app.keys('F2');
    await focusIs('name field');
    await app.keys('c', '.', 'm', 'd', 'Enter');
    await eventually(() => assert.ok(existsSync(join(fixture.docs, 'notes', 'c.md')) && !existsSync(join(fixture.docs, 'notes', 'b.md'))), {
      message: 'b.md renamed to c.md',
    });
    await focusIs('row c.md', 'the renamed row has the focus again');
  });

  it('answers the unsaved-changes question with keys: Escape keeps the document, Shift+Tab and Enter discard', async () => {
    xkey('ctrl+w');
    await focusIs('unsaved-save', 'the question opens on Save');
    await app.keys('Escape');
    await app.waitFor(`return document.querySelector('[aria-labelledby="unsaved-title"]') === null`, { message: 'the question answered' });
    assert.equal(await app.execute(`return location.hash`), '#/editor');
    xkey('ctrl+w');
    await focusIs('unsaved-save');
    await app.keys(['Shift', 'Tab']);
    await focusIs('unsaved-discard');
    await app.keys('Enter');
    await app.waitFor(`return location.hash === '#/empty'`, { message: 'the document closed' });
    assert.equal(readFileSync(join(fixture.docs, 'notes', 'c.md'), 'utf8'), '# Beta\n');
  });

  it('opens the settings with Ctrl+, and leaves them with Escape, the focus back where it was', async () => {
    await app.keys('F6');
    const before = await focused();
    assert.match(before, /^row /);
    xkey('ctrl+comma');
    await app.waitFor(`return document.querySelector('[aria-labelledby="settings-title"]')`, { message: 'the settings dialog' });
    await eventually(async () => assert.ok(await app.execute(`return document.querySelector('.ruvo-modal-box').contains(document.activeElement)`)), {
      message: 'the focus in the dialog',
    });
    await app.keys('Escape');
    await app.waitFor(`return document.querySelector('[aria-labelledby="settings-title"]') === null`, { message: 'the dialog closed' });
    await focusIs(before, 'the focus back on the tree');
  });

  it("moves a file to the Trash from the row's menu opened with Shift+F10", async () => {
    await app.execute(`document.querySelector('app-file-tree [data-path$="/a.md"]').focus()`);
    await focusIs('row a.md');
    await app.keys(['Shift', 'F10']);
    await focusIs('item Rename', 'the menu opens on its first item');
    await app.keys('Escape');
    await focusIs('row a.md', 'Escape gives the focus back to the row');
    await app.keys(['Shift', 'F10']);
    await focusIs('item Rename');
    await app.keys('End');
    await focusIs('item Delete');
    await app.keys('Enter');
    await focusIs('delete-cancel', 'the question opens on Cancel');
    await app.keys('Tab');
    await focusIs('delete-confirm');
    await app.keys('Enter');
    await eventually(() => assert.ok(!existsSync(join(fixture.docs, 'a.md')) && readdirSync(fixture.trash).includes('a.md')), {
      message: 'a.md in the Trash',
    });
  });

  it('takes the terminal into the round of regions once it is open', async () => {
    xkey('ctrl+grave');
    await focusIs('terminal', 'the opened terminal has the focus');
    await app.keys('F6');
    await focusIs('footer');
    await app.keys('F6');
    await focusIs('row notes', 'round to the tree');
    await app.keys(['Shift', 'F6'], ['Shift', 'F6']);
    await focusIs('terminal', 'back to the terminal');
  });
});
