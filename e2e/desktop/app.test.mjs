// The desktop application under Xvfb, driven through WebKitWebDriver: the real
// window shell, native core, file system and Trash.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { desktopBinary } from './binary.mjs';
import { xkey } from './x11.mjs';
import { eventuallyEqual } from '../support/eventually.mjs';
import { chooseFromRowMenu, treeRow } from './tree-rows.mjs';
import { replaceEditorText } from './editor.mjs';

const binary = desktopBinary();
const skip = binary.skip;

/** What the desktop tests write into a.md: a heading, a line and a fenced block. */
const EDITED = '# Alpha\n\nEdited on the desktop.\n\n```js\nconst answer = 42;\n```\n';

let fixture;
let app;
let stop;

const text = (css) => app.execute(`return document.querySelector(arguments[0])?.textContent?.trim() ?? null`, css);
const count = (css) => app.execute('return document.querySelectorAll(arguments[0]).length', css);
const waitFor = (script, message) => app.waitFor(script, { message });
const clickCss = async (css) => (await app.find(css)).click();

describe('desktop application', { skip }, () => {
  before(async () => {
    fixture = makeFixture();
    ({ app, stop } = await launchApp({ env: fixture.env, binary: binary.path }));
    // Every policy violation from here on: the tests below use the editor, the preview's worker,
    // and the image and PDF viewers, none of which may need what the policy forbids.
    await app.execute(
      `window.__ruvoViolations = [];
       document.addEventListener('securitypolicyviolation', (e) => window.__ruvoViolations.push(e.effectiveDirective + ' ' + e.blockedURI));`,
    );
  });

  after(async () => {
    await stop?.();
  });

  it('opens the folder from the recent list', async () => {
    const entry = await app.find('[data-testid="recent-folders"] button');
    assert.equal(await entry.attribute('title'), fixture.docs);
    await entry.click();
    await waitFor(`return location.hash === '#/empty' && document.querySelectorAll('app-file-tree button[role="treeitem"]').length === 4`, 'folder tree');
    const names = await app.execute(`return [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].map((b) => b.textContent.trim())`);
    assert.deepEqual(names, ['notes', 'a.md', 'doc.pdf', 'pic.png']);
    await eventuallyEqual(() => text('[data-testid="sidebar-folder"]'), 'docs', 'the sidebar names the folder');
  });

  it('opens a document, saves it with Ctrl+S and keeps the text on disk', async () => {
    await (await treeRow(app, 'a.md')).click();
    await waitFor(`return location.hash === '#/editor' && !!document.querySelector('app-monaco-editor > div')?.ruvoEditor`, 'editor page');
    await replaceEditorText(app, EDITED);
    await waitFor(`return document.querySelector('[data-testid="save-state"]').textContent.includes('Unsaved')`, 'dirty state');
    xkey('ctrl+s');
    await waitFor(`return document.querySelector('[data-testid="save-state"]').textContent.includes('Saved')`, 'saved state');
    assert.equal(readFileSync(join(fixture.docs, 'a.md'), 'utf8'), EDITED);
  });

  it('renders the preview beside the editor in its worker, code highlighted', async () => {
    await waitFor(
      `return document.querySelector('app-markdown-preview .ruvo-preview h1')?.textContent === 'Alpha'
          && !!document.querySelector('app-markdown-preview pre.shiki')`,
      'highlighted preview',
    );
    await eventuallyEqual(() => app.execute(`return document.querySelector('app-markdown-preview').dataset.renderedIn`), 'worker', 'rendered in the worker');
    await eventuallyEqual(() => text('app-markdown-preview .ruvo-code-head span'), 'js', 'the code block\'s language label');
  });

  it('creates a file inside the selected folder and opens it', async () => {
    await (await treeRow(app, 'notes')).click();
    await clickCss('[data-testid="new-file"]');
    await waitFor(`return document.activeElement?.matches('app-tree-name-input input')`, 'create input focused');
    await app.execute(
      `const input = document.activeElement; input.value = 'ideas'; input.dispatchEvent(new Event('input', { bubbles: true }));
       input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));`,
    );
    await waitFor(`return document.querySelector('[data-testid="header-title"]')?.textContent.trim() === 'ideas.md'`, 'new file open');
    assert.equal(readFileSync(join(fixture.docs, 'notes', 'ideas.md'), 'utf8'), '');
  });

  it('renames, copies, cuts and pastes entries from the context menu', async () => {
    await chooseFromRowMenu(app, 'b.md', 'Rename');
    await waitFor(`return document.activeElement?.matches('app-tree-name-input input')`, 'rename input');
    await app.execute(
      `const input = document.activeElement; input.value = 'beta.md'; input.dispatchEvent(new Event('input', { bubbles: true }));
       input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));`,
    );
    await waitFor(`return [...document.querySelectorAll('app-file-tree button')].some((b) => b.textContent.trim() === 'beta.md')`, 'renamed row');
    assert.ok(existsSync(join(fixture.docs, 'notes', 'beta.md')));
    assert.ok(!existsSync(join(fixture.docs, 'notes', 'b.md')));

    await chooseFromRowMenu(app, 'a.md', 'Copy');
    await chooseFromRowMenu(app, 'a.md', 'Paste');
    await waitFor(`return [...document.querySelectorAll('app-file-tree button')].some((b) => b.textContent.trim() === 'a copy.md')`, 'copied row');
    assert.equal(readFileSync(join(fixture.docs, 'a copy.md'), 'utf8'), readFileSync(join(fixture.docs, 'a.md'), 'utf8'));

    await chooseFromRowMenu(app, 'a copy.md', 'Cut');
    await eventuallyEqual(() => count('app-file-tree .ruvo-cut'), 1, 'one row drawn as cut');
    await chooseFromRowMenu(app, 'notes', 'Paste');
    await waitFor(`return !document.querySelector('app-file-tree .ruvo-cut')`, 'cut entry pasted');
    assert.ok(existsSync(join(fixture.docs, 'notes', 'a copy.md')));
    assert.ok(!existsSync(join(fixture.docs, 'a copy.md')));
  });

  it('moves a deleted entry to the Trash after confirmation', async () => {
    await chooseFromRowMenu(app, 'beta.md', 'Delete');
    await waitFor(`return document.querySelector('[aria-labelledby="delete-title"]')`, 'delete dialog');
    assert.match(await text('[aria-labelledby="delete-title"] p'), /beta\.md/);
    await clickCss('[data-testid="delete-confirm"]');
    await waitFor(`return ![...document.querySelectorAll('app-file-tree button')].some((b) => b.textContent.trim() === 'beta.md')`, 'row removed');
    assert.ok(!existsSync(join(fixture.docs, 'notes', 'beta.md')));
    assert.ok(readdirSync(fixture.trash).includes('beta.md'), 'entry is in the Trash');
  });

  it('shows an image and a PDF in their viewers', async () => {
    await (await treeRow(app, 'pic.png')).click();
    await waitFor(`const img = document.querySelector('app-image-viewer img'); return img && img.complete && img.naturalWidth === 48 && img.src.startsWith('blob:')`, 'image shown');
    await (await treeRow(app, 'doc.pdf')).click();
    await waitFor(`const e = document.querySelector('app-pdf-viewer embed'); return e && e.type === 'application/pdf' && e.getAttribute('src').startsWith('blob:')`, 'pdf embedded');
    assert.equal(await count('app-image-viewer img'), 0);
  });

  it('serves its pages under a content security policy that stops injected script', async () => {
    assert.deepEqual(await app.execute('return window.__ruvoViolations'), [], 'the UI itself broke the policy');
    const header = await app.run(`return (await fetch('/index.html')).headers.get('Content-Security-Policy');`);
    assert.match(header, /script-src 'self';/);
    await app.execute(
      `const inline = document.createElement('script');
       inline.textContent = 'window.__ruvoInjected = "inline script";';
       document.head.append(inline);
       const holder = document.createElement('div');
       holder.innerHTML = '<img src="data:," onerror="window.__ruvoInjected = \\'event handler\\'">';
       document.body.append(holder);`,
    );
    // The inline script and the event handler: both refused, under whichever script directive
    // this engine reports.
    await waitFor(`return window.__ruvoViolations.length >= 2`, 'both refused');
    assert.equal(await app.execute('return window.__ruvoInjected ?? null'), null);
    const refused = await app.execute('return window.__ruvoViolations');
    assert.ok(refused.every((v) => v.startsWith('script-src')), refused.join('\n'));
  });

  it('asks about unsaved changes when the window is closed', async () => {
    await (await treeRow(app, 'a.md')).click();
    await waitFor(`return document.querySelector('[data-testid="header-title"]')?.textContent.trim() === 'a.md'`, 'a.md open');
    await replaceEditorText(app, 'unsaved words');
    await waitFor(`return document.querySelector('[data-testid="save-state"]').textContent.includes('Unsaved')`, 'dirty');
    await app.run(`await window.__RUVO__.invoke('window:close', {});`);
    await waitFor(`return document.querySelector('[aria-labelledby="unsaved-title"]')`, 'unsaved dialog');
    assert.match(await text('[aria-labelledby="unsaved-title"] p'), /"a\.md" has unsaved changes/);
    await clickCss('[data-testid="unsaved-cancel"]');
    await waitFor(`return !document.querySelector('[aria-labelledby="unsaved-title"]')`, 'dialog closed');
    assert.equal(await text('[data-testid="header-title"]'), 'a.md');
    assert.equal(readFileSync(join(fixture.docs, 'a.md'), 'utf8'), EDITED);
  });
});
