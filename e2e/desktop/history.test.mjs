// The local history in the real application under Xvfb: saves keep what they replaced, the panel
// shows the versions and a diff, a restore is one undoable edit, and a reload and autosaves keep
// versions too.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { xkey } from './x11.mjs';
import { replaceEditorText } from './editor.mjs';

const binary = desktopBinary();
const skip = binary.skip;
const EDITOR = 'app-monaco-editor > div';
const ORIGINAL = '# Alpha\n\nFirst document.\n';

let app;
let running;

const waitFor = (script, message) => app.waitFor(script, { message });
const click = async (css) => (await app.find(css)).click();
const shown = (css) => `return !!document.querySelector('${css}')`;
const gone = (css) => `return !document.querySelector('${css}')`;
const editorText = () => app.execute(`return document.querySelector('${EDITOR}')?.ruvoEditor?.getValue() ?? null`);
const saveState = (word) =>
  waitFor(`return document.querySelector('[data-testid="save-state"]')?.textContent.includes('${word}')`, `footer says ${word}`);
/** The panel's versions as the user reads them: "<time> | <size> · <what made it>". */
const versionRows = () =>
  app.execute(
    `return [...document.querySelectorAll('[data-testid="history-version"]')].map((b) => b.querySelectorAll('span')[1].textContent.trim())`,
  );

async function launch(fixture) {
  running = await launchApp({ env: fixture.env, binary: binary.path });
  app = running.app;
}

async function stop() {
  await running?.stop();
  running = undefined;
}

async function openFolderDocument() {
  await click('[data-testid="recent-folders"] button');
  await waitFor(
    `const row = [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].find((b) => b.textContent.trim() === 'a.md');
     row?.click(); return !!row;`,
    'tree row a.md',
  );
  await waitFor(`return !!document.querySelector('${EDITOR}')?.ruvoEditor && document.querySelector('${EDITOR}').ruvoEditor.getValue() !== ''`, 'a.md open');
}

async function save(text) {
  await replaceEditorText(app, text, { undoStop: true });
  await saveState('Unsaved');
  xkey('ctrl+s');
  await saveState('Saved');
  await eventuallyEqual(() => readFileSync(join(fixtureDocs, 'a.md'), 'utf8'), text, 'the file holds the save');
}

async function openHistory() {
  await click('[data-testid="footer-local-history"]');
  await waitFor(shown('[data-testid="history-dialog"]'), 'Local History panel');
}

async function closeHistory() {
  await click('[data-testid="history-close"]');
  await waitFor(gone('[data-testid="history-dialog"]'), 'panel closed');
}

let fixtureDocs;

describe('local history', { skip }, () => {
  const fixture = makeFixture();
  fixtureDocs = fixture.docs;
  after(stop);

  it('keeps a version for each of three saves, offered from the File menu and the footer', async () => {
    await launch(fixture);
    await openFolderDocument();
    await eventually(async () => {
      const { ok: menu } = await app.invoke('menu:get_app_menu');
      const file = menu.items.find((e) => e.kind === 'submenu' && e.text === 'File');
      const item = file.items.find((e) => e.id === 'file-local-history');
      assert.equal(item?.text, 'Local History…');
      assert.notEqual(item.enabled, false, 'enabled for a named text document');
    }, { message: 'File > Local History…' });
    await save('one');
    await save('two');
    await save('three');
    await openHistory();
    await eventuallyEqual(versionRows, ['3 B · Save', '3 B · Save', `${ORIGINAL.length} B · Save`], 'three versions, newest first');
    const when = await app.execute(`return document.querySelector('[data-testid="history-version-time"]').textContent.trim()`);
    assert.match(when, /now|second/, 'the newest was kept just now');
    const hover = await app.execute(`return document.querySelector('[data-testid="history-version"]').title`);
    assert.ok(hover.length > 0 && hover !== when, 'the date on hover');
  });

  it('shows a version against the current text, side by side or inline', async () => {
    const rows = await app.findAll('[data-testid="history-version"]');
    await rows[2].click();
    await waitFor(shown('[data-testid="history-diff"] .monaco-diff-editor'), 'diff editor');
    await eventually(async () => {
      const sides = await app.execute(
        `const d = document.querySelector('[data-testid="history-diff"]');
         return [d.querySelector('.editor.original .view-lines')?.textContent ?? '', d.querySelector('.editor.modified .view-lines')?.textContent ?? ''];`,
      );
      // The editor draws spaces as no-break spaces.
      assert.match(sides[0], /First\sdocument\./, 'the version on the left');
      assert.match(sides[1], /three/, 'the current text on the right');
    }, { message: 'both sides drawn' });
    await click('[data-testid="history-copy"]');
    await waitFor(`return document.querySelector('[data-testid="history-copy"]').textContent.trim() === 'Copied'`, 'the version copied');
    await click('[data-testid="history-inline"]');
    await waitFor(gone('[data-testid="history-diff"] .monaco-diff-editor.side-by-side'), 'inline view');
    await click('[data-testid="history-side-by-side"]');
    await waitFor(shown('[data-testid="history-diff"] .monaco-diff-editor.side-by-side'), 'side by side again');
  });

  it('restores the version as one undoable edit and writes nothing until saved', async () => {
    await click('[data-testid="history-restore"]');
    await waitFor(gone('[data-testid="history-dialog"]'), 'panel closed by the restore');
    await eventuallyEqual(editorText, ORIGINAL, 'the restored text in the editor');
    await saveState('Unsaved');
    assert.equal(readFileSync(join(fixture.docs, 'a.md'), 'utf8'), 'three', 'nothing written');

    await app.execute(`const e = document.querySelector('${EDITOR}').ruvoEditor; e.focus(); e.trigger('e2e', 'undo', null);`);
    await eventuallyEqual(editorText, 'three', 'one undo takes the whole restore back');
    await saveState('Saved');
  });

  it('keeps the text it had loaded when another program changes the file', async () => {
    writeFileSync(join(fixture.docs, 'a.md'), 'from another program');
    await eventuallyEqual(editorText, 'from another program', 'the clean document reloads');
    await openHistory();
    await eventually(async () => {
      const rows = await versionRows();
      assert.equal(rows.length, 4);
      assert.equal(rows[0], '5 B · Changed by another program');
    }, { message: 'the version from the reload' });
    await (await app.findAll('[data-testid="history-version"]'))[0].click();
    await waitFor(shown('[data-testid="history-diff"] .monaco-diff-editor'), 'diff editor');
    await eventually(async () => {
      const left = await app.execute(`return document.querySelector('[data-testid="history-diff"] .editor.original .view-lines')?.textContent ?? ''`);
      assert.match(left, /three/);
    }, { message: 'the loaded text on the left' });
    await closeHistory();
  });
});

describe('local history with autosave', { skip }, () => {
  const fixture = makeFixture({ autosave: true });
  after(stop);

  it('keeps a version for each autosave', async () => {
    fixtureDocs = fixture.docs;
    await launch(fixture);
    await openFolderDocument();
    for (const text of ['typed once', 'typed twice']) {
      await replaceEditorText(app, text, { undoStop: true });
      await eventuallyEqual(() => readFileSync(join(fixture.docs, 'a.md'), 'utf8'), text, `autosaved "${text}"`);
      await saveState('Saved');
    }
    await openHistory();
    await eventuallyEqual(versionRows, ['10 B · Autosave', `${ORIGINAL.length} B · Autosave`], 'one version per autosave');
    await app.keys('Escape');
    await waitFor(gone('[data-testid="history-dialog"]'), 'Escape closes the panel');
  });
});
