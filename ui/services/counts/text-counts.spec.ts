import { countText, readingMinutes } from './text-counts';

const segmenter = new Intl.Segmenter('en', { granularity: 'word' });

describe('countText', () => {
  it.each([
    ['empty', '', { words: 0, chars: 0, lines: 1 }],
    ['punctuation and numbers', "Hello, world! It's 3.5 km.", { words: 5, chars: 26, lines: 1 }],
    ['Japanese without spaces', '吾輩は猫である。', { words: 5, chars: 8, lines: 1 }],
    ['Chinese without spaces', '我爱北京天安门', { words: 4, chars: 7, lines: 1 }],
    ['Korean by spaces', '안녕하세요 세계', { words: 2, chars: 8, lines: 1 }],
    ['an emoji is one character and no word', 'a😀b\n', { words: 2, chars: 4, lines: 2 }],
    ['Markdown marks are not words', '# Title\n\n- [x] done\n', { words: 3, chars: 20, lines: 4 }],
  ])('%s', (_, text, expected) => {
    expect(countText(text, segmenter)).toEqual(expected);
  });
});

describe('readingMinutes', () => {
  it.each([
    [0, 0],
    [1, 1],
    [230, 1],
    [460, 2],
    [10_000, 43],
  ])('%i words take %i minutes', (words, minutes) => {
    expect(readingMinutes(words)).toBe(minutes);
  });
});
