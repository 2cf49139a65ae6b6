import { MarkdownBlockRenderer } from '../services/markdown/markdown-block-renderer';
import type { OutlineHeading } from '../services/markdown/markdown-render-engine';
import { headingAt, outlineDepths, sameOutline } from './outline';

const heading = (level: number, line: number, text = `h${line}`): OutlineHeading => ({ level, line, text, id: text });

describe('outlineDepths', () => {
  it.each([
    ['flat', [1, 1, 1], [0, 0, 0]],
    ['plain nesting', [1, 2, 3, 2, 1], [0, 1, 2, 1, 0]],
    ['a skipped level nests once', [1, 3, 2, 3], [0, 1, 1, 2]],
    ['starting below the top rank', [3, 2, 1, 2], [0, 0, 0, 1]],
    ['none', [], []],
  ])('%s', (_, levels, depths) => {
    expect(outlineDepths(levels.map((level, i) => heading(level, i)))).toEqual(depths);
  });
});

describe('headingAt', () => {
  const headings = [heading(1, 2), heading(2, 10), heading(2, 30)];
  it.each([
    [0, -1],
    [2, 0],
    [9, 0],
    [10, 1],
    [29, 1],
    [500, 2],
  ])('line %i is in heading %i', (line, index) => {
    expect(headingAt(headings, line)).toBe(index);
  });
  it('an empty outline holds nothing', () => expect(headingAt([], 3)).toBe(-1));
});

describe('sameOutline', () => {
  it.each([
    ['equal', [heading(1, 0)], [heading(1, 0)], true],
    ['moved down a line', [heading(1, 0)], [heading(1, 1)], false],
    ['retitled', [heading(1, 0, 'a')], [heading(1, 0, 'b')], false],
    ['one more', [heading(1, 0)], [heading(1, 0), heading(2, 4)], false],
  ])('%s', (_, a, b, same) => expect(sameOutline(a, b)).toBe(same));
});

describe('the headings of a render', () => {
  const renderer = new MarkdownBlockRenderer({ loadHighlighter: () => Promise.reject(new Error('none')) });
  it('lists every heading with its rank, plain text, id and line, from the preview parse; an empty heading is left out', () => {
    const source = [
      '---',
      'title: x',
      '---',
      '# Intro *to* `code`',
      '',
      'Setext',
      '======',
      '',
      '> ## Quoted',
      '',
      '```',
      '# not a heading',
      '```',
      '### Intro to code',
      '#',
    ].join('\n');
    const { headings } = renderer.renderBlocks(source, 'light', 'Copy');
    expect(headings).toEqual([
      { level: 1, text: 'Intro to code', id: 'intro-to-code', line: 3 },
      { level: 1, text: 'Setext', id: 'setext', line: 5 },
      { level: 2, text: 'Quoted', id: 'quoted', line: 8 },
      { level: 3, text: 'Intro to code', id: 'intro-to-code-1', line: 13 },
    ]);
  });
});
