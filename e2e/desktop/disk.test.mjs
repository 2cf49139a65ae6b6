// The open document and the tree against the disk, drafts that survive kill -9, and session
// restore, in the real application under Xvfb.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { desktopBinary } from './binary.mjs';
import { xkey } from './x11.mjs';
import { eventually } from '../support/eventually.mjs';
import { replaceEditorText } from './editor.mjs';

const binary = desktopBinary();
const skip = binary.skip;
const EDITOR = 'app-monaco-editor > div';

let app;
let running;

const waitFor = (script, message, timeout) => app.waitFor(script, { message, timeout });
const editorText = () => app.execute(`return document.querySelector('${EDITOR}')?.ruvoEditor?.getValue() ?? null`);
const waitForText = (text, message) =>
  waitFor(`return document.querySelector('${EDITOR}')?.ruvoEditor?.getValue() === ${JSON.stringify(text)}`, message);
const saveState = (word) => waitFor(`return document.querySelector('[data-testid="save-state"]')?.textContent.includes('${word}')`, word);
const click = async (css) => (await app.find(css)).click();
const shown = (css) => `return !!document.querySelector('${css}')`;
const gone = (css) => `return !document.querySelector('${css}')`;

async function launch(fixture, ready) {
  running = await launchApp({ env: fixture.env, binary: binary.path, ready });
  app = running.app;
}

async function stop() {
  await running?.stop();
  running = undefined;
}

async function openTreeFile(name) {
  await waitFor(
    `const row = [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].find((b) => b.textContent.trim() === '${name}');
     row?.click(); return !!row;`,
    `tree row ${name}`,
  );
  await waitFor(`return document.querySelector('[data-testid="header-title"]')?.textContent.trim() === '${name}' && !!document.querySelector('${EDITOR}')?.ruvoEditor`, `${name} open`);
}

/** A script that answers whether the tree has a row named `name` (or, with `present` false, has none). */
const hasRow = (name, present = true) =>
  `return [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].some((b) => b.textContent.trim() === ${JSON.stringify(name)}) === ${present}`;
/** The settings record on disk; the application writes it a moment after a change. */
const storedSettings = (fixture) =>
  JSON.parse(readFileSync(join(fixture.data, 'dev.ruvo.Ruvo', 'settings.json'), 'utf8'))['ruvo-settings'];
const draftFiles = (folder) => (existsSync(folder) ? readdirSync(folder).filter((n) => n.endsWith('.draft')) : []);

/** Ends the application as a crash would (kill -9), and the driver after it. */
async function killApplication() {
  const application = running.driver.started().filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0] === binary.path;
    } catch {
      return false;
    }
  });
  assert.equal(application.length, 1);
  process.kill(application[0], 'SIGKILL');
  await stop();
}

const treeNames = () => app.execute(`return [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].map((b) => b.textContent.trim())`);

describe('the document and the tree against the disk', { skip }, () => {
  const fixture = makeFixture();
  const doc = join(fixture.docs, 'a.md');
  after(stop);

  it('opens the folder and a document', async () => {
    await launch(fixture);
    await click('[data-testid="recent-folders"] button');
    await openTreeFile('a.md');
  });

  it('a clean document reloads from disk in place, with a word in the footer', async () => {
    // Put the cursor on the last line, then let another program add a line at the top.
    await app.execute(`const e = document.querySelector('${EDITOR}').ruvoEditor; e.setPosition({ lineNumber: 3, column: 6 }); e.focus();`);
    writeFileSync(doc, '# Alpha\n\nAdded elsewhere.\n\nFirst document.\n');
    await waitForText('# Alpha\n\nAdded elsewhere.\n\nFirst document.\n', 'reloaded text');
    await waitFor(shown('[data-testid="disk-notice"]'), 'footer notice');
    await saveState('Saved');
    const cursor = await app.execute(`return document.querySelector('${EDITOR}').ruvoEditor.getPosition()`);
    assert.deepEqual([cursor.lineNumber, cursor.column], [5, 6], 'the cursor stays on its text');
  });

  it('unsaved edits get the bar: "Keep my version" keeps them, "Reload" drops them after asking', async () => {
    await replaceEditorText(app, 'my words');
    await saveState('Unsaved');
    writeFileSync(doc, 'their words');
    await waitFor(shown('[data-testid="disk-change-bar"]'), 'bar over the editor');
    assert.equal(await editorText(), 'my words');
    await click('[data-testid="disk-keep"]');
    await waitFor(gone('[data-testid="disk-change-bar"]'), 'bar gone');
    assert.equal(await editorText(), 'my words');

    writeFileSync(doc, 'their words, again');
    await waitFor(shown('[data-testid="disk-change-bar"]'), 'bar again');
    await click('[data-testid="disk-reload"]');
    await waitFor(shown('[aria-labelledby="unsaved-title"]'), 'unsaved question');
    await click('[data-testid="unsaved-discard"]');
    await waitForText('their words, again', 'disk version');
    await saveState('Saved');
  });

  it('a save over a newer file asks: Cancel leaves the file, Overwrite writes', async () => {
    await replaceEditorText(app, 'mine to save');
    await saveState('Unsaved');
    writeFileSync(doc, 'newer on disk');
    await waitFor(shown('[data-testid="disk-change-bar"]'), 'bar');
    xkey('ctrl+s');
    await waitFor(shown('[aria-labelledby="overwrite-title"]'), 'overwrite question');
    await click('[data-testid="overwrite-cancel"]');
    await waitFor(gone('[aria-labelledby="overwrite-title"]'), 'question closed');
    assert.equal(readFileSync(doc, 'utf8'), 'newer on disk');
    xkey('ctrl+s');
    await waitFor(shown('[aria-labelledby="overwrite-title"]'), 'overwrite question again');
    await click('[data-testid="overwrite-confirm"]');
    await saveState('Saved');
    assert.equal(readFileSync(doc, 'utf8'), 'mine to save');
  });

  it('quick successive saves of its own never raise the bar', async () => {
    for (const text of ['one', 'two', 'three']) {
      await replaceEditorText(app, text);
      xkey('ctrl+s');
      await saveState('Saved');
    }
    // The watch reports in order: once a later change elsewhere in the folder is in the tree,
    // the reports of the saves above have been looked at too.
    const later = join(fixture.docs, 'later.md');
    writeFileSync(later, '');
    await waitFor(hasRow('later.md'), 'a later change in the tree');
    execFileSync('rm', [later]);
    await waitFor(hasRow('later.md', false), 'the later row gone');
    await app.roundTrip();
    assert.equal(await app.execute(gone('[data-testid="disk-change-bar"]')), true);
    assert.equal(await app.execute(gone('[aria-labelledby="overwrite-title"]')), true);
    assert.equal(readFileSync(doc, 'utf8'), 'three');
  });

  it('the tree follows files created and deleted on disk', async () => {
    writeFileSync(join(fixture.docs, 'fresh.md'), '');
    await waitFor(hasRow('fresh.md'), 'new row');
    execFileSync('rm', [join(fixture.docs, 'fresh.md')]);
    await waitFor(hasRow('fresh.md', false), 'row gone');
    assert.deepEqual(await treeNames(), ['notes', 'a.md', 'doc.pdf', 'pic.png']);
  });

  it('a file deleted on disk stays open as unsaved, and Save writes it back', async () => {
    execFileSync('rm', [doc]);
    await waitFor(shown('[data-testid="disk-notice"]'), 'notice');
    await saveState('Unsaved');
    assert.equal(await editorText(), 'three');
    xkey('ctrl+s');
    await saveState('Saved');
    assert.equal(readFileSync(doc, 'utf8'), 'three');
  });
});

describe('drafts and session restore across a crash', { skip }, () => {
  const fixture = makeFixture();
  const drafts = join(fixture.data, 'dev.ruvo.Ruvo', 'drafts');
  after(stop);

  it('typing is kept in a draft that survives kill -9; the next start restores the session and offers it', async () => {
    await launch(fixture);
    await click('[data-testid="recent-folders"] button');
    await openTreeFile('a.md');
    await replaceEditorText(app, 'typed before the crash');
    await app.execute(`document.querySelector('${EDITOR}').ruvoEditor.setPosition({ lineNumber: 1, column: 7 })`);
    await eventually(() => assert.equal(draftFiles(drafts).length, 1), { message: 'a draft on disk', timeout: 5000 });
    await eventually(() => assert.deepEqual(storedSettings(fixture).lastSession?.column, 7), {
      message: 'the place in the settings record',
      timeout: 5000,
    });

    await killApplication();
    assert.equal(readFileSync(join(fixture.docs, 'a.md'), 'utf8'), '# Alpha\n\nFirst document.\n');

    await launch(fixture, shown('[data-testid="draft-offer"]'));
    await waitFor(`return document.querySelector('[data-testid="header-title"]')?.textContent.trim() === 'a.md'`, 'document restored');
    assert.equal(await app.execute(`return document.querySelector('[data-testid="sidebar-folder"]')?.textContent.trim()`), 'docs');
    await waitFor(`return document.querySelector('${EDITOR}')?.ruvoEditor?.getPosition().column === 7`, 'cursor restored');
    await click('[data-testid="draft-restore"]');
    await waitForText('typed before the crash', 'draft restored');
    await saveState('Unsaved');
    await waitFor(gone('[data-testid="draft-offer"]'), 'offer gone');
  });

  it('Discard removes the edits and their draft', async () => {
    xkey('ctrl+w');
    await waitFor(shown('[aria-labelledby="unsaved-title"]'), 'unsaved question');
    await click('[data-testid="unsaved-discard"]');
    await eventually(() => assert.deepEqual(draftFiles(drafts), []), { message: 'the draft removed', timeout: 5000 });
    await stop();
  });

  it('a document pasted far past the size a file opens at keeps all of it: in its draft across kill -9, and in a save', async () => {
    const big = makeFixture();
    const bigDrafts = join(big.data, 'dev.ruvo.Ruvo', 'drafts');
    // About 10 MiB of Markdown, five times what the editor opens from disk.
    const text = Array.from({ length: 70000 }, (_, i) => (i % 40 === 0 ? `## Part ${i}\n` : `Paragraph ${i}: words of a long document, with *emphasis* and \`code\` in it.\n`))
      .join('\n')
      .repeat(2);
    assert.ok(text.length > 10 * 1024 * 1024);
    const whole = `const text = document.querySelector('${EDITOR}')?.ruvoEditor?.getValue() ?? '';
      return text.length === ${text.length} && text.startsWith(${JSON.stringify(text.slice(0, 200))}) && text.endsWith(${JSON.stringify(text.slice(-200))});`;
    await launch(big);
    await click('[data-testid="recent-folders"] button');
    await openTreeFile('a.md');
    await replaceEditorText(app, text);
    await eventually(
      () => {
        const [name] = draftFiles(bigDrafts);
        assert.ok(name && readFileSync(join(bigDrafts, name)).length > text.length, 'the whole text in a draft');
      },
      { message: 'a draft of the whole text on disk', timeout: 30000 },
    );
    await killApplication();

    await launch(big, shown('[data-testid="draft-offer"]'));
    await click('[data-testid="draft-restore"]');
    await waitFor(whole, 'the whole text restored', 60000);
    xkey('ctrl+s');
    await saveState('Saved');
    assert.equal(readFileSync(join(big.docs, 'a.md'), 'utf8') === text, true, 'the file holds the whole text');
    await stop();
  });

  it('a last session whose folder is gone starts quietly on the welcome page', async () => {
    const lost = makeFixture({ lastSession: { folder: '/nowhere/gone', file: '/nowhere/gone/a.md', line: 1, column: 1, scrollProgress: 0 } });
    await launch(lost);
    // The start has tried the last session once the record no longer names it.
    await eventually(() => assert.equal(storedSettings(lost).lastSession, null), { message: 'the restore tried and done' });
    await app.roundTrip();
    assert.equal(await app.execute(gone('app-error-toast [role="alert"]')), true);
    assert.equal(await app.execute(shown('app-welcome')), true);
    await stop();
  });
});
