import { describe, expect, it } from 'vitest';
import { createMarkdownParser } from '../markdown/markdown-parser';
import { markdownProse, plainTextProse, recordSkippedInline } from './spell-regions';

const md = createMarkdownParser(() => 'Copy');
recordSkippedInline(md);

/** The words the checker would see, in order. */
function words(source: string, prose = markdownProse): string[] {
  return prose(md, source).flatMap((block) => block.text.split(/\s+/).filter((w) => w !== ''));
}

describe('the prose of a Markdown document', () => {
  const cases: { name: string; source: string; words: string[] }[] = [
    { name: 'a code span', source: 'Use `npm instal` here', words: ['Use', 'here'] },
    { name: 'a double-backtick code span', source: 'A ``co`de`` span', words: ['A', 'span'] },
    { name: 'a lone backtick is text', source: 'Tick ` wrod', words: ['Tick', '`', 'wrod'] },
    { name: 'a fenced block', source: 'Before\n\n```js\nconst wrod = 1;\n```\n\nAfter', words: ['Before', 'After'] },
    { name: 'an indented code block', source: 'Text\n\n    indented wrod\n\nMore', words: ['Text', 'More'] },
    { name: 'front matter', source: '---\ntitle: Wrod\ntags: [a]\n---\n# Heading', words: ['Heading'] },
    { name: 'a bare address', source: 'See https://example.com/wrod and www.exmaple.org now', words: ['See', 'and', 'now'] },
    { name: 'a mail address', source: 'Write to some.one@exmaple.org, please', words: ['Write', 'to', ',', 'please'] },
    { name: 'an autolink', source: 'Mail <https://exmaple.com/x> today', words: ['Mail', 'today'] },
    { name: 'a link keeps its text, not its address', source: 'A [nice lnk](https://wrod.example/path "T") here', words: ['A', '[nice', 'lnk]', 'here'] },
    { name: 'a reference link keeps its text, not its label', source: 'A [text][refwrod] b\n\n[refwrod]: https://x.example', words: ['A', '[text]', 'b'] },
    { name: 'an image keeps its alt text', source: '![a pictre](img/wrod.png)', words: ['![a', 'pictre]'] },
    { name: 'inline math', source: 'Area $\\pi r^2$ of it', words: ['Area', 'of', 'it'] },
    { name: 'a dollar amount is text', source: 'Costs $5 and $10 total', words: ['Costs', '$5', 'and', '$10', 'total'] },
    { name: 'display math', source: 'Before\n\n$$\n\\frac{wrod}{x}\n$$\n\nAfter', words: ['Before', 'After'] },
    { name: 'a footnote mark', source: 'Claim[^notewrod].\n\n[^notewrod]: The sorce.', words: ['Claim', '.', 'The', 'sorce.'] },
    { name: 'list markers and quote marks', source: '- one item\n> quoted txt', words: ['one', 'item', 'quoted', 'txt'] },
    { name: 'heading marks', source: '## Title wrod ##', words: ['Title', 'wrod'] },
    { name: 'table cells without pipes', source: '| Col | Wrd |\n|---|---|\n| a | b |', words: ['Col', 'Wrd', 'a', 'b'] },
  ];
  it.each(cases)('leaves out $name', ({ source, words: expected }) => {
    expect(words(source)).toEqual(expected);
  });

  it('keeps every kept character where it is in the source, so offsets need no mapping', () => {
    const source = '# Tïtle 日本\n\n> - item `code` wrod 🙂 end\n>   lazy https://x.example line\n\nLast $x$ para\n';
    const lines = source.split('\n');
    for (const block of markdownProse(md, source)) {
      block.text.split('\n').forEach((text, n) => {
        const line = lines[block.line + n];
        expect(text.length).toBe(line.length);
        for (let i = 0; i < text.length; i++) if (text[i] !== ' ') expect(text[i]).toBe(line[i]);
      });
    }
  });

  it('gives one block per top-level block, at its first line; a list is one block', () => {
    const blocks = markdownProse(md, 'Para one\ncontinues\n\n- a\n- b\n\n```\ncode\n```\n\n# End\n');
    expect(blocks.map((b) => [b.line, b.text])).toEqual([
      [0, 'Para one\ncontinues'],
      [3, '  a\n  b'],
      [10, '  End'],
    ]);
  });
});

describe('the prose of a plain text document', () => {
  it('is its paragraphs, with addresses left out', () => {
    const blocks = plainTextProse(md, 'First para\nline two\n\n\nSee https://exmaple.com/wrod now\n');
    expect(blocks.map((b) => b.line)).toEqual([0, 4]);
    expect(words('First para\n\nSee https://exmaple.com/wrod now', plainTextProse)).toEqual(['First', 'para', 'See', 'now']);
  });

  it('keeps code-looking text, which is prose in a plain file', () => {
    expect(words('Use `npm instal`', plainTextProse)).toEqual(['Use', '`npm', 'instal`']);
  });
});
