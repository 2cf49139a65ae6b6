import { describe, expect, it } from 'vitest';
import { createMarkdownParser } from '../markdown/markdown-parser';
import { SpellBlockIndex } from './spell-block-index';
import { Misspelling, SpellMarkCache, batches, blockMarks, splitBatch } from './spell-marks';
import { markdownProse, recordSkippedInline } from './spell-regions';

const md = createMarkdownParser(() => 'Copy');
recordSkippedInline(md);

/** A fake checker: every occurrence of the listed words, with UTF-16 offsets as the native side answers. */
function misspelled(text: string, wrong: readonly string[]): Misspelling[] {
  const out: Misspelling[] = [];
  for (const word of wrong)
    for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
      out.push({ start: at, end: at + word.length, word, suggestions: [] });
  return out.sort((a, b) => a.start - b.start);
}

describe('placing a block’s misspellings', () => {
  it('turns offsets into lines and columns within the block', () => {
    const text = 'frist line\nsecnd 🙂 wrod';
    expect(blockMarks(text, misspelled(text, ['frist', 'secnd', 'wrod']))).toEqual([
      { line: 0, start: 0, end: 5, word: 'frist' },
      { line: 1, start: 0, end: 5, word: 'secnd' },
      { line: 1, start: 9, end: 13, word: 'wrod' },
    ]);
  });

  it('hands a batch’s answer back to each text, whatever the batch size', () => {
    const texts = new Map([
      [1, 'one wrod'],
      [2, 'clean'],
      [3, 'wrod at start\nand wrod'],
    ]);
    for (const limit of [1, 12, 10_000]) {
      const byId = new Map<number, Misspelling[]>();
      for (const batch of batches(texts, limit))
        for (const [id, found] of splitBatch(batch, misspelled(batch.text, ['wrod']))) byId.set(id, found);
      for (const [id, text] of texts) expect(byId.get(id), `limit ${limit}, text ${id}`).toEqual(misspelled(text, ['wrod']));
    }
  });
});

describe('checking only what changed', () => {
  /** One round as the editor does it: blocks from the index, unchecked ones checked, marks placed. */
  function round(index: SpellBlockIndex, cache: SpellMarkCache, source: string, checked: string[]) {
    const refs = index.refs(markdownProse(md, source));
    cache.retain(refs);
    for (const ref of refs) {
      if (cache.has(ref.id)) continue;
      expect(ref.text, `block ${ref.id} is new, so its text came along`).toBeDefined();
      checked.push(ref.text!);
      cache.set(ref.id, blockMarks(ref.text!, misspelled(ref.text!, ['wrod', 'teh'])));
    }
    return cache.place(refs, new Set());
  }

  it('checks an edited block alone, and moves the marks of the blocks below it', () => {
    const index = new SpellBlockIndex();
    const cache = new SpellMarkCache();
    const first: string[] = [];
    const before = round(index, cache, 'Intro wrod\n\nMiddle text\n\nEnd teh wrod\n', first);
    expect(first).toHaveLength(3);
    expect(before.map((m) => [m.line, m.start, m.word])).toEqual([[0, 6, 'wrod'], [4, 4, 'teh'], [4, 8, 'wrod']]);

    // Two lines typed into the middle paragraph: only it is checked again; the last block moves down.
    const second: string[] = [];
    const after = round(index, cache, 'Intro wrod\n\nMiddle text\nmore\nteh more\n\nEnd teh wrod\n', second);
    expect(second).toEqual(['Middle text\nmore\nteh more']);
    expect(after.map((m) => [m.line, m.start, m.word])).toEqual([[0, 6, 'wrod'], [4, 0, 'teh'], [6, 4, 'teh'], [6, 8, 'wrod']]);
  });

  it('checks nothing when only blank lines moved the blocks, and drops results of deleted blocks', () => {
    const index = new SpellBlockIndex();
    const cache = new SpellMarkCache();
    round(index, cache, 'A wrod\n\nB teh\n', []);
    const checked: string[] = [];
    const moved = round(index, cache, '\n\n\nA wrod\n\n\nB teh\n', checked);
    expect(checked).toEqual([]);
    expect(moved.map((m) => [m.line, m.word])).toEqual([[3, 'wrod'], [6, 'teh']]);
    expect(round(index, cache, 'B teh\n', checked).map((m) => [m.line, m.word])).toEqual([[0, 'teh']]);
    // A deleted block that comes back is new again: its text is sent and checked.
    round(index, cache, 'A wrod\n\nB teh\n', checked);
    expect(checked).toEqual(['A wrod']);
  });

  it('leaves ignored words out when placing', () => {
    const index = new SpellBlockIndex();
    const cache = new SpellMarkCache();
    const refs = index.refs(markdownProse(md, 'teh wrod'));
    cache.set(refs[0].id, blockMarks(refs[0].text!, misspelled(refs[0].text!, ['teh', 'wrod'])));
    expect(cache.place(refs, new Set(['teh'])).map((m) => m.word)).toEqual(['wrod']);
  });
});
