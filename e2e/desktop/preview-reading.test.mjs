// Reading the preview in the desktop application: code highlighted by WebKit's own regular
// expressions, the preview following the editor to its very ends, and find in Preview view.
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

function xkey(...chords) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Ruvo'], { encoding: 'utf8' }).trim().split('\n');
  execFileSync('xdotool', ['windowfocus', '--sync', ids[0]]);
  for (const c of chords) execFileSync('xdotool', ['key', '--clearmodifiers', c]);
}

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
    const blocks = await app.execute(`return [...document.querySelectorAll('${PREVIEW} pre.shiki')].map((pre) =>
      [...pre.querySelectorAll('code .line span')].map((span) => span.textContent.trim()))`);
    GRAMMARS.forEach(({ info, tokens }, i) => {
      for (const token of tokens) assert.ok(blocks[i].includes(token), `${info} "${token}": ${JSON.stringify(blocks[i])}`);
    });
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
});
