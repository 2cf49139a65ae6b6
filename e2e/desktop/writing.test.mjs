// Writing in the desktop application as a writer does: keys typed through WebDriver (WebKit turns
// them into native key presses), menu chords through the X server.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';

const binary = desktopBinary();
const EDITOR = `document.querySelector('app-monaco-editor > div').ruvoEditor`;

/** WebDriver's names of the keys that are not characters. */
export const KEY = {
  enter: '\uE007',
  tab: '\uE004',
  shift: '\uE008',
  control: '\uE009',
  alt: '\uE00A',
  escape: '\uE00C',
};

let fixture;
let app;
let stop;

/** Types `keys` (characters or KEY values) one by one, about as fast as a person types. */
async function type(keys, pause = 60) {
  const actions = [];
  for (const key of keys) actions.push({ type: 'keyDown', value: key }, { type: 'keyUp', value: key }, { type: 'pause', duration: pause });
  await app.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
}

/** Presses `key` with the modifiers held (KEY values). */
async function chord(modifiers, key) {
  const actions = [
    ...modifiers.map((value) => ({ type: 'keyDown', value })),
    { type: 'keyDown', value: key },
    { type: 'keyUp', value: key },
    ...modifiers.reverse().map((value) => ({ type: 'keyUp', value })),
  ];
  await app.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await app.cmd('DELETE', '/actions');
}

function xkey(...chords) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Ruvo'], { encoding: 'utf8' }).trim().split('\n');
  execFileSync('xdotool', ['windowfocus', '--sync', ids[0]]);
  for (const c of chords) execFileSync('xdotool', ['key', '--clearmodifiers', c]);
}

/** Replaces the editor's text and puts the cursor at `offset` (the end when omitted), focused. */
async function setText(text, offset = text.length) {
  await app.execute(
    `const ed = ${EDITOR}; const model = ed.getModel();
     model.setValue(arguments[0]); ed.focus(); ed.setPosition(model.getPositionAt(arguments[1]));`,
    text,
    offset,
  );
}

const editorText = () => app.execute(`return ${EDITOR}.getValue()`);

/** Saves through Ctrl+S, so that opening the next document asks nothing. */
async function save() {
  xkey('ctrl+s');
  await app.waitFor(`return document.querySelector('[data-testid="save-state"]')?.textContent.includes('Saved')`, {
    message: 'saved',
  });
}

describe('writing in the editor', { skip: binary.skip }, () => {
  before(async () => {
    fixture = makeFixture({ spellLanguage: 'off' });
    writeFileSync(join(fixture.docs, 'notes.md'), 'The deadline is near.\n');
    writeFileSync(join(fixture.docs, 'data.yaml'), 'deadline: 1\n');
    ({ app, stop } = await launchApp({
      env: fixture.env,
      binary: binary.path,
      paths: [fixture.docs],
      ready: `return !!document.querySelector('app-file-tree')`,
    }));
  });

  after(async () => {
    await stop?.();
  });

  async function openFromTree(name) {
    await eventually(async () => {
      const index = await app.execute(
        `return [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].findIndex((b) => b.textContent.trim() === arguments[0])`,
        name,
      );
      assert.ok(index >= 0, `no tree row ${name}`);
      await (await app.findAll('app-file-tree button[role="treeitem"]'))[index].click();
    }, { message: `tree row ${name}` });
    await app.waitFor(`return ${EDITOR}?.getModel()?.getLanguageId() === arguments[0]`, {
      args: [name.endsWith('.yaml') ? 'yaml' : 'markdown'],
      message: `${name} in the editor`,
    });
  }

  it('Enter breaks the line in Markdown, where no word suggestion pops up', async () => {
    await openFromTree('notes.md');
    const start = 'The deadline is near.\n';
    for (const [typed, expected] of [
      ['the dead', 'the dead\n'],
      ['end', 'end\nnext'],
    ]) {
      await setText(start);
      await type([...typed]);
      await eventuallyEqual(editorText, start + typed, `"${typed}" typed`);
      // A suggestion widget would come up within its quick-suggestions delay; give it that chance.
      await type([KEY.enter], 300);
      if (expected.endsWith('next')) await type([...'next']);
      await eventuallyEqual(editorText, start + expected, `Enter after "${typed}"`);
      assert.equal(
        await app.execute(`return !!document.querySelector('.suggest-widget.visible')`),
        false,
        'no suggestion widget',
      );
    }
    await save();
  });

  it('YAML keeps its suggestions: Tab takes one, Enter still breaks the line', async () => {
    await openFromTree('data.yaml');
    const start = 'deadline: 1\n';
    await setText(start);
    await type([...'dead']);
    await app.waitFor(`return !!document.querySelector('.suggest-widget.visible')`, { message: 'the suggestion widget' });
    await type([KEY.enter]);
    await eventuallyEqual(editorText, `${start}dead\n`, 'Enter breaks the line');
    // "dead" is a word of the document now: "deadl" leaves one suggestion.
    await type([...'deadl']);
    await app.waitFor(`return !!document.querySelector('.suggest-widget.visible')`, { message: 'the suggestion widget again' });
    await type([KEY.tab]);
    await eventuallyEqual(editorText, `${start}dead\ndeadline`, 'Tab takes the suggestion');
    await save();
  });

  it('Alt+letter opens a menu and a letter picks its item: Help, Keyboard Shortcuts lists every key in aligned columns', async () => {
    xkey('alt+h');
    await new Promise((resolve) => setTimeout(resolve, 300));
    xkey('k');
    await app.waitFor(`return document.querySelectorAll('[data-testid="shortcuts-table"] tr').length > 20`, { message: 'the shortcuts list' });
    const table = await app.execute(`return [...document.querySelectorAll('[data-testid="shortcuts-table"] tbody tr')].map((tr) => {
      const [keys, text] = tr.querySelectorAll('td');
      return { keys: keys.textContent.trim(), text: text.textContent.trim(), keysLeft: keys.getBoundingClientRect().left, textLeft: text.getBoundingClientRect().left };
    })`);
    const byKeys = Object.fromEntries(table.map((row) => [row.keys, row.text]));
    for (const [keys, text] of [['Ctrl+G', 'Go to Line'], ['F11', 'Full Screen'], ['Ctrl+N', 'New File'], ['Ctrl+Z', 'Undo']]) {
      assert.equal(byKeys[keys], text, keys);
    }
    assert.equal(new Set(table.map((row) => row.keysLeft)).size, 1, 'the keys in one column');
    assert.equal(new Set(table.map((row) => row.textLeft)).size, 1, 'the actions in one column');
    await type([KEY.escape]);
    await app.waitFor(`return !document.querySelector('[data-testid="shortcuts-table"]')`, { message: 'closed by Escape' });

    xkey('alt+f');
    await new Promise((resolve) => setTimeout(resolve, 300));
    xkey('n');
    await app.waitFor(`return document.querySelector('[data-testid="file-name"], app-header')?.textContent.includes('Untitled')`, {
      message: 'File, New File by its letters',
    });
  });
});
