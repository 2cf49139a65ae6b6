import { leadingLines } from './leading-lines';

describe('the top of a text shown while the editor loads', () => {
  it.each([
    ['', 3, ''],
    ['one line, no ending', 3, 'one line, no ending'],
    ['a\nb\nc\nd\n', 2, 'a\nb'],
    ['a\nb\n', 2, 'a\nb'],
    ['a\nb', 2, 'a\nb'],
    ['\n\n\nx', 2, '\n'],
    ['a\r\nb\r\nc', 2, 'a\r\nb\r'],
  ])('%j, %i lines: %j', (text, lines, expected) => {
    expect(leadingLines(text, lines)).toBe(expected);
  });

  it('takes only the start of a long document', () => {
    const text = 'line\n'.repeat(200_000);
    expect(leadingLines(text, 150)).toBe('line\n'.repeat(149) + 'line');
  });
});
