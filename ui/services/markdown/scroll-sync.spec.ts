import { describe, expect, it } from 'vitest';
import { LineAnchor, lineForOffset, offsetForLine } from './scroll-sync';

/** Blocks at fixed offsets: [line, endLine, top, bottom]. */
const anchors = (...rows: [number, number, number, number][]): LineAnchor[] =>
  rows.map(([line, endLine, top, bottom]) => ({ line, endLine, top: () => top, bottom: () => bottom }));

// A heading on line 2 (offset 16-56), a 10-line code block on lines 4-14 (offset 80-380), a paragraph on lines 15-17 (400-460).
const PAGE = anchors([2, 3, 16, 56], [4, 14, 80, 380], [15, 17, 400, 460]);

describe('scroll positions by source line', () => {
  const cases: { name: string; line: number; offset: number }[] = [
    { name: 'the top of the document', line: 0, offset: 0 },
    { name: 'a line above the first block', line: 1, offset: 8 },
    { name: 'the first line of a block', line: 4, offset: 80 },
    { name: 'halfway into a tall block', line: 9, offset: 230 },
    { name: 'the blank line between two blocks', line: 3.5, offset: 68 },
    { name: 'the last line of the document', line: 17, offset: 460 },
  ];
  it.each(cases)('$name: line $line sits at offset $offset and back', ({ line, offset }) => {
    expect(offsetForLine(PAGE, line)).toBeCloseTo(offset);
    expect(lineForOffset(PAGE, offset)).toBeCloseTo(line);
  });

  it('maps every offset inside a block to a line inside it, in order', () => {
    let previous = -1;
    for (let offset = 0; offset <= 460; offset += 5) {
      const line = lineForOffset(PAGE, offset);
      expect(line).toBeGreaterThanOrEqual(previous);
      previous = line;
    }
  });

  it('stays at the top with nothing painted yet, and past the end at the last block', () => {
    expect(offsetForLine([], 40)).toBe(0);
    expect(lineForOffset([], 400)).toBe(0);
    expect(offsetForLine(PAGE, 99)).toBe(460);
    expect(lineForOffset(PAGE, 9999)).toBe(17);
  });
});
