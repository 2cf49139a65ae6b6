import { KeyResult, Lines, Span, continueList, indentList, renumberList, toggleHeading, toggleInline, toggleLink } from './markdown-keys';

/** A text with "|" for the cursor, or "«" and "»" around the selection, on one line or several. */
function parse(marked: string): { lines: Lines; selection: Span } {
  const rows = marked.split('\n');
  let start: [number, number] | null = null;
  let end: [number, number] | null = null;
  const clean = rows.map((row, i) => {
    let out = '';
    for (const c of row) {
      if (c === '|') start = end = [i + 1, out.length + 1];
      else if (c === '«') start = [i + 1, out.length + 1];
      else if (c === '»') end = [i + 1, out.length + 1];
      else out += c;
    }
    return out;
  });
  const [sl, sc] = start!;
  const [el, ec] = end ?? start!;
  return {
    lines: { getLineCount: () => clean.length, getLineContent: (n) => clean[n - 1] },
    selection: { startLineNumber: sl, startColumn: sc, endLineNumber: el, endColumn: ec },
  };
}

/** The text after the edits, with the selection marked as `parse` reads it. */
function apply(lines: Lines, result: KeyResult | null): string | null {
  if (result === null) return null;
  const rows = Array.from({ length: lines.getLineCount() }, (_, i) => lines.getLineContent(i + 1));
  let text = rows.join('\n');
  const offset = (line: number, column: number) => rows.slice(0, line - 1).reduce((n, r) => n + r.length + 1, 0) + column - 1;
  const edits = [...result.edits].sort((a, b) => offset(b.range.startLineNumber, b.range.startColumn) - offset(a.range.startLineNumber, a.range.startColumn));
  for (const edit of edits) {
    text = text.slice(0, offset(edit.range.startLineNumber, edit.range.startColumn)) + edit.text + text.slice(offset(edit.range.endLineNumber, edit.range.endColumn));
  }
  const after = text.split('\n');
  const at = (line: number, column: number) => after.slice(0, line - 1).reduce((n, r) => n + r.length + 1, 0) + column - 1;
  const s = result.selection;
  const a = at(s.startLineNumber, s.startColumn);
  const b = at(s.endLineNumber, s.endColumn);
  return a === b ? text.slice(0, a) + '|' + text.slice(a) : text.slice(0, a) + '«' + text.slice(a, b) + '»' + text.slice(b);
}

const run = (marked: string, key: (lines: Lines, selection: Span) => KeyResult | null) => {
  const { lines, selection } = parse(marked);
  return apply(lines, key(lines, selection));
};

describe('format keys', () => {
  it.each([
    ['bold on a selection', 'a «word» here', 'bold', 'a **«word»** here'],
    ['bold on the word at the cursor', 'a wo|rd here', 'bold', 'a **wo|rd** here'],
    ['bold again takes it off', 'a **wo|rd** here', 'bold', 'a wo|rd here'],
    ['bold off a selection inside the markers', 'a **«word»** here', 'bold', 'a «word» here'],
    ['bold off a selection with its markers', 'a «**word**» here', 'bold', 'a «word» here'],
    ['bold with no word inserts the pair', 'a | b', 'bold', 'a **|** b'],
    ['italic on a word', 'so |nice', 'italic', 'so *|nice*'],
    ['italic off', 'so *ni|ce*', 'italic', 'so ni|ce'],
    ['italic inside bold adds italic', 'so **ni|ce**', 'italic', 'so ***ni|ce***'],
    ['bold inside bold-italic takes bold off', 'so ***ni|ce***', 'bold', 'so *ni|ce*'],
    ['code on a selection', 'run «npm test» now', 'code', 'run `«npm test»` now'],
    ['code off', 'run `np|m` now', 'code', 'run np|m now'],
  ] as const)('%s', (_, before, format, after) => {
    expect(run(before, (l, s) => toggleInline(l, s, format))).toBe(after);
  });

  it.each([
    ['a link from a selection, its address selected', 'see «the docs» now', 'see [the docs](«https://») now'],
    ['a link from the word at the cursor', 'see do|cs now', 'see [docs](«https://») now'],
    ['again on the link takes it off', 'see [do|cs](https://x.org) now', 'see «docs» now'],
  ])('%s', (_, before, after) => {
    expect(run(before, toggleLink)).toBe(after);
  });

  it.each([
    ['a paragraph becomes a heading', 'Tit|le', 2, '## Tit|le'],
    ['another level replaces the level', '### Tit|le', 1, '# Tit|le'],
    ['the same level takes it off', '## Tit|le', 2, 'Tit|le'],
    ['every line of the selection', '«one\ntwo»', 3, '### «one\n### two»'],
  ] as const)('%s', (_, before, level, after) => {
    expect(run(before, (l, s) => toggleHeading(l, s, level))).toBe(after);
  });
});

describe('list keys', () => {
  it.each([
    ['a bullet continues', '- milk|', '- milk\n- |'],
    ['a star bullet continues, indented', '  * milk|', '  * milk\n  * |'],
    ['a number counts on, and the ones after follow', '1. one|\n2. two\n3. three', '1. one\n2. |\n3. two\n4. three'],
    ['a parenthesis number', '7) seven|', '7) seven\n8) |'],
    ['a task box comes unticked', '- [x] done|', '- [x] done\n- [ ] |'],
    ['the break splits the item at the cursor', '- milk| and eggs', '- milk\n- | and eggs'],
    ['an empty item ends the list', '- milk\n- |', '- milk\n|'],
    ['an empty task item ends the list', '- [ ] |', '|'],
    ['a quote continues', '> wise words|', '> wise words\n> |'],
    ['an empty quote line ends the quote', '> wise\n> |', '> wise\n|'],
  ])('%s', (_, before, after) => {
    expect(run(before, continueList)).toBe(after);
  });

  it.each([
    ['plain text', 'just text|'],
    ['inside the marker', '-| milk'],
    ['a selection', '- «milk»'],
  ])('Enter stays the editor\'s own in %s', (_, before) => {
    expect(run(before, continueList)).toBeNull();
  });

  it.each([
    ['Tab indents a bullet', '- one\n- tw|o', false, '- one\n  - tw|o'],
    ['Tab indents a numbered item by its marker', '1. one\n2. tw|o', false, '1. one\n   2. tw|o'],
    ['Shift+Tab outdents', '- one\n  - tw|o', true, '- one\n- tw|o'],
    ['Shift+Tab at the left edge leaves it', '- tw|o', true, '- tw|o'],
    ['every item of the selection', '«- a\n- b»', false, '  «- a\n  - b»'],
  ] as const)('%s', (_, before, outdent, after) => {
    expect(run(before, (l, s) => indentList(l, s, outdent))).toBe(after);
  });

  it.each([
    ['an item moved in starts its own run; the rest follow on', '1. one\n   2. tw|o\n3. three', '1. one\n   1. tw|o\n2. three'],
    ['an item moved out joins the outer run', '1. one\n   1. a\n1. tw|o\n2. three', '1. one\n   1. a\n2. tw|o\n3. three'],
    ['a run keeps its first number', '5. five\n7. se|ven', '5. five\n6. se|ven'],
    ['a bullet between starts a new run', '1. one\n- dot\n3. th|ree', '1. one\n- dot\n3. th|ree'],
    ['a blank line ends the list', '1. one\n\n3. th|ree', '1. one\n\n3. th|ree'],
  ])('renumbers: %s', (_, before, after) => {
    expect(run(before, (l, s) => ({ edits: renumberList(l, s.startLineNumber), selection: s }))).toBe(after);
  });

  it('Tab outside a list stays the editor\'s own', () => {
    expect(run('some| text', (l, s) => indentList(l, s, false))).toBeNull();
  });
});
