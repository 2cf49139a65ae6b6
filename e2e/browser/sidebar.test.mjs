// The sidebar against the stand-in desktop shell: inline inputs, the create
// row's place, validation, the context menu inside the window, the resize handle.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startBrowserSession } from '../support/browser.mjs';
import { eventuallyEqual as eventually } from '../support/eventually.mjs';


let session;
before(async () => {
  session = await startBrowserSession();
});
after(async () => {
  await session?.close();
});

const FILES = {
  '/w/docs/guide.md': '# Guide',
  '/w/docs/deep/x.md': 'x',
  '/w/notes.md': 'notes',
  '/w/zeta.txt': 'z',
};

async function openFolder(extra = {}) {
  const opened = await session.openPage({ shell: { files: FILES, dialogAnswers: ['/w'], ...extra } });
  await opened.page.getByTestId('welcome-openFolder').click();
  await opened.page.locator('app-file-tree button[role="treeitem"]').first().waitFor();
  return opened;
}

const rowNames = (page) => page.locator('app-file-tree > *').evaluateAll((rows) =>
  rows.map((row) => (row.querySelector('input') ? `+${row.querySelector('input').getAttribute('placeholder') || row.querySelector('input').value}` : row.textContent.trim())),
);

describe('sidebar', () => {
  it('places the create row at the top, or first inside the selected folder', async () => {
    const { page, context } = await openFolder();
    await eventually(() => rowNames(page), ['docs', 'notes.md', 'zeta.txt'], 'the folder\'s rows');
    await page.getByTestId('new-file').click();
    await eventually(() => rowNames(page), ['+File name (.md)', 'docs', 'notes.md', 'zeta.txt'], 'the create row at the top');
    await page.keyboard.press('Escape');
    // A top-level file selects the root: the row stays at the top.
    await page.locator('app-file-tree button', { hasText: 'notes.md' }).click();
    // Opening is a session action: New File waits for it, as a user sees the document first.
    await page.getByTestId('header-title').filter({ hasText: 'notes.md' }).waitFor();
    await page.getByTestId('new-file').click();
    await eventually(async () => (await rowNames(page))[0], '+File name (.md)', 'the create row at the top with the root selected');
    await page.keyboard.press('Escape');
    await eventually(() => page.locator('app-tree-name-input').count(), 0, 'Escape closes the create row');
    // A folder: expanded, and the row is its first child.
    await page.locator('app-file-tree button', { hasText: 'docs' }).click();
    await page.locator('app-file-tree button', { hasText: 'docs' }).click(); // collapse again
    await page.getByTestId('new-folder').click();
    await eventually(() => rowNames(page), ['docs', '+Folder name', 'deep', 'guide.md', 'notes.md', 'zeta.txt'], 'the create row first inside the folder');
    // Losing the focus cancels.
    await page.locator('app-sidebar [data-testid="sidebar-folder"]').click();
    await eventually(() => rowNames(page), ['docs', 'deep', 'guide.md', 'notes.md', 'zeta.txt'], 'the create row gone on blur');
    await context.close();
  });

  it('validates names as they are typed and creates the file with the default extension', async () => {
    const { page, context } = await openFolder();
    await page.getByTestId('new-file').click();
    const input = page.locator('app-tree-name-input input');
    await input.fill('NOTES');
    await eventually(() => page.locator('.ruvo-tree-error').textContent().then((t) => t.trim()), 'A file or folder with that name already exists');
    await eventually(() => input.getAttribute('aria-invalid'), 'true');
    await input.press('Enter');
    await eventually(() => input.count(), 1, 'an invalid name keeps the row open');
    await input.fill('.hidden');
    await eventually(() => page.locator('.ruvo-tree-error').textContent().then((t) => /Invalid name/.test(t)), true, 'a hidden name is refused');
    await input.fill('   ');
    await eventually(() => page.locator('.ruvo-tree-error').count(), 0);
    await input.press('Enter');
    await eventually(() => input.count(), 0, 'a blank name closes the row');

    await page.getByTestId('new-file').click();
    await page.locator('app-tree-name-input input').fill('ideas');
    await page.locator('app-tree-name-input input').press('Enter');
    await page.getByTestId('header-title').filter({ hasText: 'ideas.md' }).waitFor();
    assert.ok(await page.evaluate(() => window.__fakeShell.fs.has('/w/ideas.md')));
    await context.close();
  });

  it('renames in place, treating the current name as a cancel', async () => {
    const { page, context } = await openFolder();
    await page.locator('app-file-tree button', { hasText: 'zeta.txt' }).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Rename' }).click();
    const input = page.locator('app-tree-name-input input');
    await eventually(() => input.inputValue(), 'zeta.txt');
    await eventually(() => input.evaluate((el) => el.selectionEnd - el.selectionStart), 'zeta.txt'.length);
    await input.fill('  zeta.txt ');
    await input.press('Enter');
    await eventually(() => input.count(), 0);
    // The row closed without a move, and the tree still shows the old name.
    await page.locator('app-file-tree button', { hasText: 'zeta.txt' }).waitFor();
    const moves = await page.evaluate(() => window.__fakeShell.calls.filter((c) => c.cmd === 'move_entry').length);
    assert.equal(moves, 0);
    await page.locator('app-file-tree button', { hasText: 'zeta.txt' }).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Rename' }).click();
    await input.fill('Notes.md');
    await eventually(() => page.locator('.ruvo-tree-error').textContent().then((t) => /already exists/.test(t)), true, 'a taken name is refused');
    await input.fill('omega');
    await input.press('Enter');
    await page.locator('app-file-tree button', { hasText: 'omega.md' }).waitFor();
    await context.close();
  });

  it('keeps the context menu inside the window and disables Paste until something is copied', async () => {
    const { page, context } = await openFolder();
    const row = page.locator('app-file-tree button', { hasText: 'notes.md' });
    await row.evaluate((el) =>
      el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 1090, clientY: 750, button: 2 })),
    );
    const menu = page.getByTestId('node-menu');
    // Moved in from the corner, inside the window.
    await eventually(async () => {
      const { x, y, width } = (await menu.boundingBox()) ?? {};
      return { x, y, width };
    }, { x: 1100 - 216, y: 760 - 264, width: 208 }, 'the menu inside the window');
    await eventually(() => menu.getByRole('menuitem').allTextContents().then((t) => t.map((s) => s.trim())), ['Rename', 'Copy', 'Cut', 'Paste', 'Copy path', 'Delete'], 'the menu items');
    await eventually(() => menu.getByRole('menuitem', { name: 'Paste' }).isDisabled(), true);
    await page.keyboard.press('Escape');
    await eventually(() => menu.count(), 0);

    await row.click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Copy', exact: true }).click();
    await row.click({ button: 'right' });
    await eventually(() => page.getByRole('menuitem', { name: 'Paste' }).isDisabled(), false);
    // Any click elsewhere closes it.
    await page.locator('app-footer').click();
    await eventually(() => menu.count(), 0);
    await context.close();
  });

  it('resizes the sidebar by keyboard and pointer, clamps, and resets on double click', async () => {
    const { page, context } = await openFolder();
    const sidebar = page.locator('app-sidebar');
    const handle = page.getByRole('separator', { name: 'Resize sidebar' });
    const width = async () => Math.round((await sidebar.boundingBox()).width);
    const stored = () => page.evaluate(() => window.__fakeShell.store.get('ruvo-settings')?.sidebarWidth);
    await eventually(() => width(), 240);
    await handle.focus();
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => window.__fakeShell.store.get('ruvo-settings')?.sidebarWidth === 256);
    await eventually(() => handle.getAttribute('aria-valuenow'), '256');
    for (let i = 0; i < 20; i++) await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => window.__fakeShell.store.get('ruvo-settings')?.sidebarWidth === 480);

    // The width eases to its new value; grab the handle where it comes to rest.
    await eventually(() => width(), 480);
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + 3, box.y + 100);
    await page.mouse.down();
    await page.mouse.move(box.x - 600, box.y + 100, { steps: 4 });
    await eventually(() => handle.getAttribute('aria-valuenow'), '180');
    await eventually(() => stored(), 480, 'not stored while dragging');
    await page.mouse.up();
    await page.waitForFunction(() => window.__fakeShell.store.get('ruvo-settings')?.sidebarWidth === 180);
    await eventually(() => width(), 180);
    await handle.dblclick();
    await page.waitForFunction(() => window.__fakeShell.store.get('ruvo-settings')?.sidebarWidth === 240);
    // The width animates back once the drag is over.
    await page.waitForFunction(() => document.querySelector('app-sidebar').getBoundingClientRect().width === 240);
    await context.close();
  });

  it('collapses every folder, clears the selection and closes the create input', async () => {
    const { page, context } = await openFolder();
    await page.locator('app-file-tree button', { hasText: 'docs' }).click();
    await page.locator('app-file-tree button', { hasText: 'deep' }).click();
    await page.getByTestId('new-file').click();
    await eventually(() => page.locator('app-tree-name-input').count(), 1, 'the create row inside the folder');
    await page.getByTestId('collapse-all').click();
    await eventually(() => rowNames(page), ['docs', 'notes.md', 'zeta.txt'], 'every folder collapsed and the create row closed');
    await page.getByTestId('new-file').click();
    await eventually(async () => (await rowNames(page))[0], '+File name (.md)', 'the create row back at the top');
    await context.close();
  });
});
