// Writing in the desktop application as a writer does: keys typed through WebDriver (WebKit turns
// them into native key presses), menu chords through the X server.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { menuKeys, openMenuBar, xkey } from './x11.mjs';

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
  backspace: '\uE003',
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

/** Puts `marked` in the editor: "|" is the cursor, "«" and "»" enclose the selection. */
async function setMarked(marked) {
  const text = marked.replace(/[|«»]/g, '');
  const start = marked.search(/[|«]/);
  const end = marked.includes('»') ? marked.indexOf('»') - 1 : start;
  await app.execute(
    `const ed = ${EDITOR}; const model = ed.getModel(); model.setValue(arguments[0]);
     const a = model.getPositionAt(arguments[1]); const b = model.getPositionAt(arguments[2]);
     ed.focus(); ed.setSelection({ startLineNumber: a.lineNumber, startColumn: a.column, endLineNumber: b.lineNumber, endColumn: b.column });`,
    text,
    start,
    end,
  );
}

/** The editor's text with its selection marked as `setMarked` reads it. */
const markedText = () =>
  app.execute(`const ed = ${EDITOR}; const model = ed.getModel(); const s = ed.getSelection(); const text = model.getValue();
    const a = model.getOffsetAt(s.getStartPosition()); const b = model.getOffsetAt(s.getEndPosition());
    return a === b ? text.slice(0, a) + '|' + text.slice(a) : text.slice(0, a) + '«' + text.slice(a, b) + '»' + text.slice(b);`);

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
    await openMenuBar({ chord: 'alt+h' });
    menuKeys('k');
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

    await openMenuBar({ chord: 'alt+f' });
    menuKeys('n');
    await app.waitFor(`return document.querySelector('[data-testid="file-name"], app-header')?.textContent.includes('Untitled')`, {
      message: 'File, New File by its letters',
    });
  });

  const CTRL = [KEY.control];
  const FORMAT_CASES = [
    { what: 'Ctrl+B on a selection', before: 'a «word» here', keys: [CTRL, 'b'], after: 'a **«word»** here' },
    { what: 'Ctrl+B again removes it', before: 'a **«word»** here', keys: [CTRL, 'b'], after: 'a «word» here' },
    { what: 'Ctrl+B on the word at the cursor', before: 'a wo|rd here', keys: [CTRL, 'b'], after: 'a **wo|rd** here' },
    { what: 'Ctrl+I on the word at the cursor', before: 'so ni|ce', keys: [CTRL, 'i'], after: 'so *ni|ce*' },
    { what: 'Ctrl+I again removes it', before: 'so *ni|ce*', keys: [CTRL, 'i'], after: 'so ni|ce' },
    { what: 'Ctrl+K on a selection: the address selected', before: 'see «the docs»', keys: [CTRL, 'k'], after: 'see [the docs](«https://»)' },
    { what: 'Ctrl+K on a word', before: 'see do|cs', keys: [CTRL, 'k'], after: 'see [docs](«https://»)' },
    { what: 'Ctrl+K again removes the link', before: 'see [do|cs](https://x.org)', keys: [CTRL, 'k'], after: 'see «docs»' },
    { what: 'Ctrl+Shift+C inline code', before: 'run «npm test»', keys: [[KEY.control, KEY.shift], 'c'], after: 'run `«npm test»`' },
    { what: 'Ctrl+Alt+2 a heading', before: 'Tit|le', keys: [[KEY.control, KEY.alt], '2'], after: '## Tit|le' },
    { what: 'Ctrl+Alt+2 again removes it', before: '## Tit|le', keys: [[KEY.control, KEY.alt], '2'], after: 'Tit|le' },
  ];

  it('format keys toggle on a selection and on the word at the cursor, each one undo step', async () => {
    await openFromTree('notes.md');
    for (const { what, before, keys, after } of FORMAT_CASES) {
      await setMarked(before);
      await chord([...keys[0]], keys[1]);
      await eventuallyEqual(markedText, after, what);
      await chord([KEY.control], 'z');
      await eventuallyEqual(editorText, before.replace(/[|«»]/g, ''), `${what}: one undo step`);
    }
    // The Format menu runs them too: Alt+O opens it, B is Bold.
    await setMarked('a «word» here');
    await openMenuBar({ chord: 'alt+o' });
    menuKeys('b');
    await eventuallyEqual(markedText, 'a **«word»** here', 'Format, Bold');
    await save();
  });

  const LIST_CASES = [
    { what: 'a bullet continues', before: '- milk|', keys: [KEY.enter], after: '- milk\n- |' },
    { what: 'Enter on an empty item ends the list', before: '- milk\n- |', keys: [KEY.enter], after: '- milk\n|' },
    { what: 'a number counts on and the rest follow', before: '1. one|\n2. two', keys: [KEY.enter], after: '1. one\n2. |\n3. two' },
    { what: 'a task box comes unticked', before: '- [x] done|', keys: [KEY.enter], after: '- [x] done\n- [ ] |' },
    { what: 'a quote continues', before: '> wise|', keys: [KEY.enter], after: '> wise\n> |' },
    { what: 'Tab indents an item', before: '- a\n- |b', keys: [KEY.tab], after: '- a\n  - |b' },
    { what: 'Shift+Tab outdents it', before: '- a\n  - |b', keys: [[KEY.shift], KEY.tab], after: '- a\n- |b' },
    { what: 'Tab on a numbered item renumbers both levels', before: '1. one\n2. |two\n3. three', keys: [KEY.tab], after: '1. one\n   1. |two\n2. three' },
    { what: 'Shift+Tab brings it back in sequence', before: '1. one\n   1. |two\n2. three', keys: [[KEY.shift], KEY.tab], after: '1. one\n2. |two\n3. three' },
    { what: 'deleting an item renumbers the rest', before: '1. one\n«2. two\n»3. three\n4. four', keys: [KEY.backspace], after: '1. one\n|2. three\n3. four' },
    { what: 'joining an item to the one above renumbers the rest', before: '1. one\n2. two\n|3. three\n4. four', keys: [KEY.backspace], after: '1. one\n2. two|3. three\n3. four' },
    { what: 'Enter outside a list is a plain break', before: 'text|', keys: [KEY.enter], after: 'text\n|' },
    { what: 'Tab outside a list is the editor\'s own', before: '|text', keys: [KEY.tab], after: '  |text' },
  ];

  it('lists continue on Enter, end on an empty item, and indent with Tab and Shift+Tab', async () => {
    for (const { what, before, keys, after } of LIST_CASES) {
      await setMarked(before);
      if (Array.isArray(keys[0])) await chord([...keys[0]], keys[1]);
      else await type(keys);
      await eventuallyEqual(markedText, after, what);
    }
    // One undo takes back a deletion and the renumbering it brought.
    await setMarked('1. one\n«2. two\n»3. three');
    await type([KEY.backspace]);
    await eventuallyEqual(editorText, '1. one\n2. three', 'renumbered after the deletion');
    await chord([KEY.control], 'z');
    await eventuallyEqual(editorText, '1. one\n2. two\n3. three', 'one undo restores the item and the numbers');
    await save();
  });

  it('pastes rich text as Markdown, sanitised; Ctrl+Shift+V pastes plain text', async () => {
    const html = `<meta charset="utf-8"><style>h2 { color: red }</style><h2>Plan</h2>
      <p>Some <strong>bold</strong> and <em>soft</em> words with <a href="https://x.org/a" onclick="steal()">a link</a>.</p>
      <ul><li>one</li><li>two</li></ul>
      <table><thead><tr><th>A</th><th>B</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr></tbody></table>
      <pre><code class="language-js">let x = 1;</code></pre><script>alert("pasted")</script>`;
    await setMarked('Before\n|\nAfter');
    await app.execute(
      `const data = new DataTransfer();
       data.setData('text/html', arguments[0]);
       data.setData('text/plain', 'Plan Some bold');
       document.querySelector('app-monaco-editor textarea').dispatchEvent(
         new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`,
      html,
    );
    const pasted = await eventually(async () => {
      const text = await editorText();
      assert.match(text, /## Plan/);
      return text;
    }, { message: 'the pasted Markdown' });
    for (const part of ['**bold**', '*soft*', '[a link](https://x.org/a)', '- one\n- two', '| A | B |', '```js\nlet x = 1;\n```']) {
      assert.ok(pasted.includes(part), `${part} in:\n${pasted}`);
    }
    for (const gone of ['alert', 'steal', 'color: red', '<']) assert.ok(!pasted.includes(gone), `no ${gone} in:\n${pasted}`);
    assert.ok(pasted.startsWith('Before\n') && pasted.endsWith('\nAfter'), pasted);
    await chord([KEY.control], 'z');
    await eventuallyEqual(editorText, 'Before\n\nAfter', 'the paste is one undo step');

    // Paste as Plain Text: the clipboard's text as it is, Markdown characters and all.
    const plain = '**not bold** <b>tag</b>';
    assert.deepEqual(await app.invoke('clipboard:write_text', { text: plain }), { ok: null });
    await setMarked('|');
    xkey('ctrl+shift+v');
    await eventuallyEqual(editorText, plain, 'Ctrl+Shift+V');
    await save();
  });
});
