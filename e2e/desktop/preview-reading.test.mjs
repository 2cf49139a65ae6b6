// Reading the preview in the desktop application: code highlighted by WebKit's own regular
// expressions, the preview following the editor to its very ends, and find in Preview view.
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
const PREVIEW = 'app-markdown-preview';

/** Every grammar the fence aliases can name, with a sample and words that must each be a token of their own. */
const GRAMMARS = [
  { info: 'ts', code: 'const answer: number = 42;', tokens: ['const', 'answer', 'number', '42'] },
  { info: 'js', code: 'function greet(name) { return name; }', tokens: ['function', 'greet', 'return'] },
  { info: 'python', code: 'def greet(name):\n    return name', tokens: ['def', 'greet', 'return'] },
  { info: 'tsx', code: 'const view = <div>{count}</div>;', tokens: ['const', 'view', 'div'] },
  { info: 'jsx', code: 'let view = <span>{count}</span>;', tokens: ['let', 'view', 'span'] },
  { info: 'rust', code: 'fn main() { let x = 1; }', tokens: ['fn', 'main', 'let', '1'] },
  { info: 'json', code: '{"key": 12, "on": true}', tokens: ['12', 'true'] },
  { info: 'bash', code: 'if [ -n "$x" ]; then echo hi; fi', tokens: ['if', 'then', 'fi'] },
  { info: 'markdown', code: '# Title\n\n*soft* text', tokens: ['# Title', '*soft*', 'text'] },
  { info: 'html', code: '<p class="lead">hi</p>', tokens: ['p', 'class'] },
  { info: 'css', code: 'body { color: red; }', tokens: ['body', 'color', 'red'] },
];
const fences = GRAMMARS.map((g) => '```' + g.info + '\n' + g.code + '\n```').join('\n\n');
const filler = Array.from({ length: 80 }, (_, i) => `Filler paragraph ${i} with a needle-${i % 3} in it.`).join('\n\n');
const DOCUMENT = `# Code

${fences}

${filler}

Last line.
`;

let fixture;
let app;
let stop;


describe('reading the preview', { skip: binary.skip }, () => {
  before(async () => {
    fixture = makeFixture({ viewMode: 'split', spellLanguage: 'off' });
    writeFileSync(join(fixture.docs, 'code.md'), DOCUMENT);
    ({ app, stop } = await launchApp({
      env: fixture.env,
      binary: binary.path,
      paths: [join(fixture.docs, 'code.md')],
      ready: `return !!${EDITOR} && document.querySelectorAll('${PREVIEW} pre.shiki').length === ${GRAMMARS.length}`,
    }));
  });

  after(async () => {
    await stop?.();
  });

  it('highlights every grammar of the fence aliases under JavaScriptCore: each keyword a token of its own', async () => {
    // A block is drawn plain first and highlighted once its grammar has loaded.
    await eventually(async () => {
      const blocks = await app.execute(`return [...document.querySelectorAll('${PREVIEW} pre.shiki')].map((pre) =>
        [...pre.querySelectorAll('code .line span')].map((span) => span.textContent.trim()))`);
      GRAMMARS.forEach(({ info, tokens }, i) => {
        for (const token of tokens) assert.ok(blocks[i].includes(token), `${info} "${token}": ${JSON.stringify(blocks[i])}`);
      });
    }, { message: 'every block highlighted', timeout: 30000 });
  });

  it('follows the editor to its very end and back to its very top', async () => {
    const previewPlace = `const host = document.querySelector('${PREVIEW}');
      return { top: Math.round(host.scrollTop), end: Math.round(host.scrollHeight - host.clientHeight) };`;
    await app.execute(`const ed = ${EDITOR}; ed.setScrollTop(ed.getScrollHeight())`);
    await eventually(async () => {
      const { top, end } = await app.execute(previewPlace);
      assert.ok(end > 0 && Math.abs(top - end) <= 1, `preview at ${top} of ${end}`);
    }, { timeout: 30000, message: 'the preview at its end' });
    await app.execute(`${EDITOR}.setScrollTop(0)`);
    await eventuallyEqual(async () => (await app.execute(previewPlace)).top, 0, 'the preview at its top', { timeout: 30000 });
  });

  it('finds in Preview view: Ctrl+F and Edit, Find open the find bar; Enter and Shift+Enter go to the next and previous match', async () => {
    xkey('ctrl+3');
    await app.waitFor(`return document.querySelector('[data-view-mode]')?.dataset.viewMode === 'preview'`, { message: 'Preview view' });
    xkey('ctrl+f');
    await app.waitFor(`return document.activeElement?.dataset.testid === 'preview-find-input'`, { message: 'the find field focused' });
    const field = await app.find('[data-testid="preview-find-input"]');
    await field.type('needle-2');
    const state = `const current = CSS.highlights.get('ruvo-find-current');
      const range = current && [...current][0];
      const host = document.querySelector('${PREVIEW}').getBoundingClientRect();
      const at = range?.getBoundingClientRect();
      return { count: document.querySelector('[data-testid="preview-find-count"]').textContent.trim(),
        text: range?.toString() ?? null, paragraph: range?.startContainer.parentElement.textContent ?? null,
        inView: !!at && at.top >= host.top && at.bottom <= host.bottom };`;
    // Filler paragraphs 2, 5, ..., 77 hold "needle-2": 26 of them.
    const expectState = (index, paragraph) =>
      eventuallyEqual(() => app.execute(state), {
        count: `${index} of 26`,
        text: 'needle-2',
        paragraph: `Filler paragraph ${paragraph} with a needle-2 in it.`,
        inView: true,
      }, `match ${index}`);
    await expectState(1, 2);
    await field.type('\uE007');
    await expectState(2, 5);
    await app.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [
      { type: 'keyDown', value: '\uE008' }, { type: 'keyDown', value: '\uE007' }, { type: 'keyUp', value: '\uE007' }, { type: 'keyUp', value: '\uE008' }] }] });
    await expectState(1, 2);
    await app.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [
      { type: 'keyDown', value: '\uE008' }, { type: 'keyDown', value: '\uE007' }, { type: 'keyUp', value: '\uE007' }, { type: 'keyUp', value: '\uE008' }] }] });
    await app.cmd('DELETE', '/actions');
    await expectState(26, 77);
    await field.type('\uE00C');
    await app.waitFor(`return !document.querySelector('[data-testid="preview-find"]')`, { message: 'closed by Escape' });

    // The menu's Edit, Find opens it too.
    await openMenuBar({ chord: 'alt+e' });
    menuKeys('f');
    await app.waitFor(`return document.activeElement?.dataset.testid === 'preview-find-input'`, { message: 'Edit, Find' });
    await (await app.find('[data-testid="preview-find-input"]')).type('\uE00C');
  });

  it('keeps the code editor\'s find fields usable in split view with the outline open, in a narrow window', async () => {
    await app.cmd('POST', '/window/rect', { width: 900, height: 700 });
    xkey('ctrl+2');
    await app.waitFor(`return !!${EDITOR}`, { message: 'the editor in split view' });
    await (await app.find('[data-testid="outline-toggle"]')).click();
    await app.waitFor(`return !!document.querySelector('[data-testid="outline"]')`, { message: 'the outline open' });
    await app.execute(`${EDITOR}.focus()`);
    xkey('ctrl+f');
    await app.waitFor(`return !!document.querySelector('.find-widget.visible')`, { message: 'the find widget' });
    await (await app.find('.find-widget textarea, .find-widget input')).type('needle-1');
    const sizes = await eventually(async () => {
      const out = await app.execute(`const w = document.querySelector('.find-widget.visible');
        const count = w.querySelector('.matchesCount');
        return { field: Math.round(w.querySelector('.monaco-findInput .ibwrapper, .monaco-findInput .input').getBoundingClientRect().width),
          count: count.offsetWidth > 0 ? count.textContent : null,
          editor: Math.round(document.querySelector('app-monaco-editor').getBoundingClientRect().width) }`);
      assert.ok(out.count, `match count shown: ${JSON.stringify(out)}`);
      return out;
    }, { message: 'the match count' });
    assert.ok(sizes.field >= 100, `find field ${sizes.field} px in an editor ${sizes.editor} px wide`);
    assert.match(sizes.count, /of 27/);
  });
});
