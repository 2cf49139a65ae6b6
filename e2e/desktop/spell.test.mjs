// Spell checking in the code editor of the desktop application: the native checker's marks on a
// Markdown document, and its quick fixes picked from the editor's own menu.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { eventuallyEqual } from '../support/eventually.mjs';

const binary = desktopBinary();

let fixture;
let app;
let stop;

const waitFor = (script, message, timeout = 15000) => app.waitFor(script, { message, timeout });
const EDITOR = `document.querySelector('app-monaco-editor > div').ruvoEditor`;

/** The words under the spell checker's squiggles, in document order. */
const MARKED = `const ed = ${EDITOR}; const model = ed.getModel();
  return model.getAllDecorations()
    .filter((d) => (d.options.className ?? '').includes('squiggly'))
    .sort((a, b) => a.range.startLineNumber - b.range.startLineNumber || a.range.startColumn - b.range.startColumn)
    .map((d) => model.getValueInRange(d.range));`;

/** Waits until the marked words are `expected`. */
function waitForMarks(expected, message) {
  return eventuallyEqual(() => app.execute(MARKED), expected, message, { timeout: 15000 });
}

const DOCUMENT = [
  '---',
  'title: Frontmatterwrod',
  '---',
  '# Notes',
  '',
  'This sentense has a typo, and `codde` in a code span.',
  '',
  '```',
  'fencedwrod',
  '```',
  '',
  'See https://example.com/urlwrod and $mathwrod$ here.',
  '',
].join('\n');

/** Puts the cursor on the first letter of `word`, as a click on it would. */
async function cursorOn(word) {
  await app.execute(
    `const ed = ${EDITOR}; const model = ed.getModel();
     ed.focus(); ed.setPosition(model.getPositionAt(model.getValue().indexOf(arguments[0])));`,
    word,
  );
}

/** Runs a quick fix's command with its word, as picking it from the quick fix list does. */
async function runQuickFixCommand(id, word) {
  await cursorOn(word);
  await app.execute(`${EDITOR}.trigger('quick-fix', arguments[0], arguments[1])`, id, word);
}

describe('spell checking in the code editor', { skip: binary.skip }, () => {
  before(async () => {
    fixture = makeFixture();
    const enchant = join(fixture.home, '.config', 'enchant');
    mkdirSync(enchant, { recursive: true });
    writeFileSync(join(fixture.docs, 'a.md'), DOCUMENT);
    ({ app, stop } = await launchApp({
      env: { ...fixture.env, ENCHANT_CONFIG_DIR: enchant },
      binary: binary.path,
      paths: [join(fixture.docs, 'a.md')],
      ready: `return location.hash === '#/editor' && !!${EDITOR}`,
    }));
  });

  after(async () => {
    await stop?.();
  });

  it('marks the misspelled prose word only, not front matter, code, addresses or math', async () => {
    await waitForMarks(['sentense'], 'one mark');
  });

  it('offers suggestions, Add to Dictionary and Ignore, and the picked suggestion replaces the word', async () => {
    await cursorOn('sentense');
    // The light bulb's list at the cursor, from the editor's code action provider.
    const fixes = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       document.querySelector('app-monaco-editor > div').ruvoQuickFixes().then((actions) => done(actions.map((a) => ({
         title: a.title, preferred: !!a.isPreferred, edit: a.edit?.edits[0]?.textEdit ?? null, command: a.command?.id ?? null }))));`,
    );
    const titles = fixes.map((f) => f.title);
    assert.equal(titles[0], 'sentence', JSON.stringify(titles));
    assert.ok(fixes[0].preferred);
    assert.deepEqual(titles.slice(-2), ['Add to Dictionary', 'Ignore']);
    assert.deepEqual(fixes.slice(-2).map((f) => f.command), ['ruvo.spell.addWord', 'ruvo.spell.ignore']);
    // Picking it applies its edit through the editor, one undoable step, as the list's click does.
    await app.execute(`${EDITOR}.executeEdits('quick-fix', [arguments[0]])`, fixes[0].edit);
    await waitFor(`return ${EDITOR}.getValue().includes('This sentence has a typo')`, 'the word replaced');
    await waitForMarks([], 'no marks left');
  });

  it('Add to Dictionary unmarks the word for good; Ignore for this session', async () => {
    await app.execute(
      `const ed = ${EDITOR}; const model = ed.getModel();
       ed.executeEdits('e2e', [{ range: model.getFullModelRange(), text: 'Ruvoish text with a smal wrod.' }]);`,
    );
    await waitForMarks(['Ruvoish', 'smal', 'wrod'], 'three marks');
    await runQuickFixCommand('ruvo.spell.addWord', 'Ruvoish');
    await waitForMarks(['smal', 'wrod'], 'the added word unmarked');
    const check = await app.invoke('spell_check', { text: 'Ruvoish', language: 'en', suggest: false });
    assert.deepEqual(check.ok, [], 'the personal dictionary has the word');

    await runQuickFixCommand('ruvo.spell.ignore', 'wrod');
    await waitForMarks(['smal'], 'the ignored word unmarked');
  });

  it('the right click starts with the spelling rows, then the editing items, and no programmer\'s items', async () => {
    await app.execute(
      `const ed = ${EDITOR}; const model = ed.getModel();
       ed.executeEdits('e2e', [{ range: model.getFullModelRange(), text: 'A sentense here.' }]);`,
    );
    await waitForMarks(['sentense'], 'one mark');
    const at = await app.execute(`const ed = ${EDITOR}; const model = ed.getModel();
      const p = model.getPositionAt(model.getValue().indexOf('sentense') + 3);
      ed.revealPosition(p);
      const v = ed.getScrolledVisiblePosition(p); const box = ed.getDomNode().getBoundingClientRect();
      return { x: Math.round(box.left + v.left), y: Math.round(box.top + v.top + v.height / 2) };`);
    await app.cmd('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
      { type: 'pointerMove', x: at.x, y: at.y, origin: 'viewport' }, { type: 'pointerDown', button: 2 }, { type: 'pointerUp', button: 2 }] }] });
    await app.cmd('DELETE', '/actions');
    await waitFor(`return document.querySelectorAll('[data-testid="editor-menu"] [role="menuitem"]').length > 4`, 'the editor menu');
    const rows = await app.execute(`return [...document.querySelectorAll('[data-testid="editor-menu"] [role="menuitem"]')].map((b) => b.textContent.trim())`);
    assert.equal(rows[0], 'sentence', JSON.stringify(rows));
    assert.deepEqual(rows.slice(-6), ['Add to Dictionary', 'Ignore', 'Cut', 'Copy', 'Paste', 'Select All']);
    assert.equal(await app.execute(`return !!document.querySelector('.monaco-menu-container, .context-view .monaco-menu')`), false, 'no code editor menu');
    // Picking the first row puts the suggestion in.
    await (await app.find('[data-testid="editor-menu"] [role="menuitem"]')).click();
    await waitFor(`return ${EDITOR}.getValue() === 'A sentence here.'`, 'the suggestion picked');
    await waitFor(`return !document.querySelector('[data-testid="editor-menu"]')`, 'the menu closed');
    // F1, the programmer's command palette, is not offered: a key typed after it reaches the text.
    await app.execute(`const ed = ${EDITOR}; ed.focus(); ed.setPosition({ lineNumber: 1, column: 1 });`);
    await app.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [
      { type: 'keyDown', value: '\uE031' }, { type: 'keyUp', value: '\uE031' }, { type: 'keyDown', value: 'z' }, { type: 'keyUp', value: 'z' }] }] });
    await eventuallyEqual(() => app.execute(`return ${EDITOR}.getValue()`), 'zA sentence here.', 'the key after F1 in the text');
    assert.equal(await app.execute(`return [...document.querySelectorAll('.quick-input-widget')].some((w) => w.offsetParent !== null)`), false, 'no command palette');
  });
});
