// The native menu bar of the desktop application: what the UI installs, read back from the
// window shell, and what its items do.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { menuKeys, openMenuBar, xkey } from './x11.mjs';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { replaceEditorText } from './editor.mjs';

const binary = desktopBinary();

let fixture;
let app;
let stop;

const waitFor = (script, message, timeout = 10000) => app.waitFor(script, { message, timeout });

async function installedMenu() {
  const answer = await app.invoke('menu:get_app_menu');
  assert.ok(!('error' in answer), answer.error);
  return answer.ok;
}

function submenu(menu, ...titles) {
  let items = menu.items;
  for (const title of titles) {
    const next = items.find((e) => e.kind === 'submenu' && e.text === title);
    assert.ok(next, `no submenu ${title}`);
    items = next.items;
  }
  return items;
}

function findItem(items, id) {
  for (const e of items) {
    if (e.kind === 'item' && e.id === id) return e;
    if (e.kind === 'submenu') {
      const found = findItem(e.items, id);
      if (found) return found;
    }
  }
  return null;
}

const DOCUMENT_ITEMS = ['file-save', 'file-save-as', 'file-save-all', 'file-close', 'folder-close'];

/** The document items that are enabled in the installed menu. */
async function enabledDocumentItems() {
  const menu = await installedMenu();
  return DOCUMENT_ITEMS.filter((id) => findItem(menu.items, id)?.enabled !== false);
}

/** Waits until the installed menu's enabled document items are `expected`. */
function expectEnabled(expected, message) {
  return eventuallyEqual(enabledDocumentItems, expected, message);
}

async function clickTreeRow(name) {
  const index = await app.execute(
    `return [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].findIndex((b) => b.textContent.trim() === ${JSON.stringify(name)})`,
  );
  assert.ok(index >= 0, `no tree row named ${name}`);
  await (await app.findAll('app-file-tree button[role="treeitem"]'))[index].click();
}

describe('native menu bar', { skip: binary.skip }, () => {
  before(async () => {
    fixture = makeFixture();
    // Recent lists seeded before start: two files and one folder.
    const settingsFile = join(fixture.data, 'dev.ruvo.Ruvo', 'settings.json');
    const stored = JSON.parse(readFileSync(settingsFile, 'utf8'));
    stored['ruvo-settings'].recentFiles = [join(fixture.docs, 'a.md'), join(fixture.docs, 'notes', 'b.md')];
    writeFileSync(settingsFile, JSON.stringify(stored));
    ({ app, stop } = await launchApp({ env: fixture.env, binary: binary.path }));
  });

  after(async () => {
    await stop?.();
  });

  it('shows the recent entries\' folders below $HOME as ~, though it is no /home/<name>', async () => {
    await waitFor(`return document.querySelectorAll('[data-testid="recent-files"] button').length === 2`, 'recent files');
    const folders = await app.execute(
      `return [...document.querySelectorAll('[data-testid^="recent-"] button .font-mono')].map((e) => e.textContent.trim())`,
    );
    assert.deepEqual(folders, ['~/docs', '~/docs/notes', '~']);
  });

  it('installs the seven submenus with Open Recent built from the recent lists', async () => {
    await waitFor(
      `return window.__RUVO__.invoke('menu:get_app_menu', {}).then((m) => m && m.items.length === 7)`,
      'menu installed',
    );
    const menu = await installedMenu();
    assert.deepEqual(menu.items.map((e) => e.text), ['Ruvo', 'File', 'Edit', 'Format', 'View', 'Window', 'Help']);
    const outline = (items) => items.map((e) => (e.kind === 'separator' ? '-' : `${e.text}${e.accelerator ? ` [${e.accelerator}]` : ''}`));
    assert.deepEqual(outline(submenu(menu, 'View')), [
      'Editor [CmdOrCtrl+1]',
      'Split [CmdOrCtrl+2]',
      'Preview [CmdOrCtrl+3]',
      '-',
      'Toggle Sidebar [CmdOrCtrl+Shift+L]',
      'Terminal [CmdOrCtrl+`]',
      '-',
      'Zoom In [CmdOrCtrl+=]',
      'Zoom Out [CmdOrCtrl+-]',
      'Reset Zoom [CmdOrCtrl+0]',
    ]);
    assert.deepEqual(outline(submenu(menu, 'Edit')).slice(-6), [
      '-',
      'Find [CmdOrCtrl+F]',
      'Replace [CmdOrCtrl+H]',
      'Find in Folder… [CmdOrCtrl+Shift+F]',
      '-',
      'Preferences… [CmdOrCtrl+,]',
    ]);
    assert.deepEqual(outline(submenu(menu, 'Help')), ['Keyboard Shortcuts', '-', 'About Ruvo']);
    // A Linux menu bar: no macOS items, About once, and a letter for Alt on every menu.
    assert.deepEqual(outline(submenu(menu, 'Ruvo')), ['Check for Updates…', '-', 'Quit Ruvo [CmdOrCtrl+Q]']);
    assert.deepEqual(outline(submenu(menu, 'Window')), ['Minimize', 'Full Screen']);
    const roles = (items) => items.flatMap((e) => (e.kind === 'submenu' ? roles(e.items) : e.kind === 'predefined' ? [e.item] : []));
    const all = roles(menu.items);
    assert.equal(all.filter((r) => r === 'about').length, 1, 'About once');
    for (const mac of ['hide', 'hideOthers', 'showAll', 'bringAllToFront']) assert.ok(!all.includes(mac), mac);
    assert.deepEqual(menu.items.map((e) => e.mnemonic), ['R', 'F', 'E', 'O', 'V', 'W', 'H']);
    const recent = submenu(menu, 'File', 'Open Recent').map((e) => (e.kind === 'separator' ? '-' : e.text));
    assert.deepEqual(recent, ['a.md', 'b.md', '-', 'docs — Folder']);
    assert.equal(findItem(menu.items, 'app-quit').accelerator, 'CmdOrCtrl+Q');
    assert.deepEqual(await enabledDocumentItems(), [], 'nothing open: every document item is disabled');
  });

  it('follows the workspace: a single file, nothing, a folder, a folder with a text document', async () => {
    await (await app.find('[data-testid="recent-files"] button')).click();
    await waitFor(`return !!document.querySelector('app-monaco-editor > div')?.ruvoEditor`, 'editor');
    await expectEnabled(['file-save', 'file-save-as', 'file-save-all', 'file-close'], 'a single file: no Close Folder');

    // Close File through its accelerator: GTK action, menu event, coordinator.
    xkey('ctrl+w');
    await waitFor(`return document.querySelector('app-welcome')`, 'welcome page after Close File');
    await expectEnabled([], 'nothing open');

    await (await app.find('[data-testid="recent-folders"] button')).click();
    await waitFor(`return document.querySelectorAll('app-file-tree button[role="treeitem"]').length === 4`, 'folder tree');
    await expectEnabled(['folder-close'], 'a folder without a document');

    await clickTreeRow('a.md');
    await waitFor(`return !!document.querySelector('app-monaco-editor > div')?.ruvoEditor`, 'editor');
    await expectEnabled(DOCUMENT_ITEMS, 'a text document in a folder');
  });

  it('zooms the editor and the preview together by keys, keeps the zoom, and switches views', async () => {
    await waitFor(`return !!document.querySelector('.ruvo-preview')`, 'preview in split view');
    const sizes = () =>
      app.execute(`const ed = document.querySelector('app-monaco-editor > div').ruvoEditor;
        return [ed.getRawOptions().fontSize, parseFloat(getComputedStyle(document.querySelector('.ruvo-preview')).fontSize)]`);
    const storedZoom = async () =>
      (await app.invoke('store:get', { path: 'settings.json', key: 'ruvo-settings' })).ok?.zoom;
    const [editor1, preview1] = await sizes();
    assert.equal(editor1, 13);

    xkey('ctrl+equal');
    xkey('ctrl+equal');
    await waitFor(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getRawOptions().fontSize === 16`, 'zoomed editor');
    await eventually(async () => {
      const [, preview2] = await sizes();
      assert.ok(Math.abs(preview2 - preview1 * 1.2) < 0.5, `preview ${preview1} -> ${preview2}`);
    }, { message: 'the preview zoomed with the editor' });
    await eventuallyEqual(storedZoom, 1.2, 'the zoom stored');
    // The sidebar's tree and the outline follow the zoom too.
    await (await app.find('[data-testid="outline-toggle"]')).click();
    await eventuallyEqual(
      () => app.execute(`const row = document.querySelector('app-file-tree button[role="treeitem"]');
        const outline = document.querySelector('[data-testid="outline"]');
        return outline && [parseFloat(getComputedStyle(row).fontSize), row.getBoundingClientRect().height, parseFloat(getComputedStyle(outline).fontSize)]
          .map((v) => Math.round(v * 10) / 10)`),
      [14.4, 28.8, 14.4],
      'the tree and the outline zoomed',
    );
    await (await app.find('[data-testid="outline-toggle"]')).click();

    xkey('ctrl+minus');
    await waitFor(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getRawOptions().fontSize === 14`, 'zoomed out');
    // Ctrl++ (a shifted key) and the keypad's + zoom in as Ctrl+= does.
    xkey('ctrl+plus');
    await waitFor(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getRawOptions().fontSize === 16`, 'Ctrl++');
    xkey('ctrl+KP_Add');
    await waitFor(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getRawOptions().fontSize === 17`, 'Ctrl+keypad +');
    xkey('ctrl+0');
    await waitFor(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getRawOptions().fontSize === 13`, 'reset');
    await eventuallyEqual(storedZoom, 1, 'the reset zoom stored');

    xkey('ctrl+3');
    await waitFor(`return document.querySelector('[data-view-mode]')?.dataset.viewMode === 'preview'`, 'preview only');
    xkey('ctrl+2');
    await waitFor(`return document.querySelector('[data-view-mode]')?.dataset.viewMode === 'split'`, 'split again');
  });

  it('answers the updater rows through the bridge, off the main thread', async () => {
    const unknown = await app.invoke('updater:download_and_install', { rid: 99, onEvent: '__RUVO_CHANNEL__:1' });
    assert.deepEqual(unknown, { error: 'update not found: 99' });
    assert.deepEqual(await app.invoke('updater:install', { rid: 99 }), { error: 'update not found: 99' });
    assert.deepEqual(await app.invoke('resources:close', { rid: 99 }), { ok: null });
  });

  it('"Check for Updates…" opens the update dialog; a build-tree copy is not the updater\'s to replace', async () => {
    // Keyboard navigation of the shown bar: F10 opens "Ruvo", Down reaches its first item.
    await openMenuBar();
    menuKeys('Down', 'Return');
    await waitFor(`return document.querySelector('[aria-labelledby="update-title"]')`, 'update dialog');
    await waitFor(
      `return document.querySelector('[data-testid="update-body"]')?.dataset.phase === 'managed'`,
      'managed phase',
      40000,
    );
    // The program runs from the build folder, a folder shared with everything else built there.
    const message = await app.execute(`return document.querySelector('[data-testid="update-managed"]').textContent.trim()`);
    assert.match(message, /updated by your system's package manager/);
    await (await app.find('[data-testid="update-close"]')).click();
    await waitFor(`return !document.querySelector('[aria-labelledby="update-title"]')`, 'dialog closed');
  });

  it('Quit from the menu with unsaved changes asks first, and Cancel keeps the application running', async () => {
    await replaceEditorText(app, 'unsaved words');
    await waitFor(`return document.querySelector('[data-testid="save-state"]').textContent.includes('Unsaved')`, 'dirty');
    // F10 opens "Ruvo"; Up wraps round to its last item, Quit.
    await openMenuBar();
    menuKeys('Up', 'Return');
    await waitFor(`return document.querySelector('[aria-labelledby="unsaved-title"]')`, 'unsaved dialog after Quit');
    await (await app.find('[data-testid="unsaved-cancel"]')).click();
    await waitFor(`return !document.querySelector('[aria-labelledby="unsaved-title"]')`, 'dialog closed');
    const menu = await installedMenu();
    assert.equal(menu.items.length, 7, 'the application is still running');
  });

  it('Ctrl+Q with unsaved changes asks first', async () => {
    xkey('ctrl+q');
    await waitFor(`return document.querySelector('[aria-labelledby="unsaved-title"]')`, 'unsaved dialog after Ctrl+Q');
    await (await app.find('[data-testid="unsaved-cancel"]')).click();
  });
});
