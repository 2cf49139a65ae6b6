// Spell checking in the code editor of the desktop application: the native checker's marks on a
// Markdown document, and its quick fixes picked from the editor's own menu.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';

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

/** Polls until the marked words are `expected`. */
async function waitForMarks(expected, message) {
  const end = Date.now() + 15000;
  let last;
  while (Date.now() < end) {
    last = await app.execute(MARKED);
    if (JSON.stringify(last) === JSON.stringify(expected)) return;
    await new Promise((done) => setTimeout(done, 200));
  }
  assert.deepEqual(last, expected, message);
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

/** Opens the quick fixes at the first letter of `word` and clicks the entry titled `title`, as a user would. */
async function pickQuickFix(word, title) {
  await app.execute(
    `const ed = ${EDITOR}; const model = ed.getModel();
     const at = model.getPositionAt(model.getValue().indexOf(arguments[0]));
     ed.focus(); ed.setPosition(at); ed.getAction('editor.action.quickFix').run();`,
    word,
  );
  await app.waitFor(
    `document.querySelector('[data-e2e-pick]')?.removeAttribute('data-e2e-pick');
     const rows = [...document.querySelectorAll('.action-widget .monaco-list-row')];
     const row = rows.find((r) => r.textContent.trim() === arguments[0]);
     if (row) row.setAttribute('data-e2e-pick', '');
     return !!row;`,
    { args: [title], message: `the quick fix "${title}" for ${word}`, timeout: 15000 },
  );
  return app.execute(`return [...document.querySelectorAll('.action-widget .monaco-list-row')].map((r) => r.textContent.trim())`);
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

  it('offers suggestions, Add to Dictionary and Ignore, and a clicked suggestion replaces the word', async () => {
    const titles = await pickQuickFix('sentense', 'sentence');
    assert.ok(titles.includes('Add to Dictionary'), JSON.stringify(titles));
    assert.ok(titles.includes('Ignore'), JSON.stringify(titles));
    await (await app.find('[data-e2e-pick]')).click();
    await waitFor(`return ${EDITOR}.getValue().includes('This sentence has a typo')`, 'the word replaced');
    await waitForMarks([], 'no marks left');
  });

  it('Add to Dictionary unmarks the word for good; Ignore for this session', async () => {
    await app.execute(
      `const ed = ${EDITOR}; const model = ed.getModel();
       ed.executeEdits('e2e', [{ range: model.getFullModelRange(), text: 'Ruvoish text with a smal wrod.' }]);`,
    );
    await waitForMarks(['Ruvoish', 'smal', 'wrod'], 'three marks');
    await pickQuickFix('Ruvoish', 'Add to Dictionary');
    await (await app.find('[data-e2e-pick]')).click();
    await waitForMarks(['smal', 'wrod'], 'the added word unmarked');
    const check = await app.invoke('spell_check', { text: 'Ruvoish', language: 'en', suggest: false });
    assert.deepEqual(check.ok, [], 'the personal dictionary has the word');

    await pickQuickFix('wrod', 'Ignore');
    await (await app.find('[data-e2e-pick]')).click();
    await waitForMarks(['smal'], 'the ignored word unmarked');
  });
});
