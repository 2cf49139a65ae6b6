import { splitLine } from './search-panel.component';

describe('a result row', () => {
  it('splits the line around the match and keeps little before it', () => {
    const row = (text: string, column: number, length: number, textStart = 0) => splitLine({ line: 1, column, length, text, textStart });
    expect(row('the needle here', 4, 6)).toEqual({ before: 'the ', hit: 'needle', after: ' here', cut: false });
    // Cut by the native side: the line's column counts from the line, the text from its cut.
    expect(row('needle here', 100, 6, 100)).toEqual({ before: '', hit: 'needle', after: ' here', cut: true });
    const long = row(`${'x'.repeat(60)}needle`, 60, 6);
    expect(long.before).toHaveLength(24);
    expect(long.cut).toBe(true);
    // A surrogate pair at the cut stays whole.
    const astral = row(`${'😀'.repeat(20)}needle`, 40, 6);
    expect(astral.before.startsWith('\uD83D')).toBe(true);
    // A match running past the cut text is highlighted as far as the text goes.
    expect(row('abc', 1, 10).hit).toBe('bc');
  });
});
