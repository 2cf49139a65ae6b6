/** Words, characters (code points) and lines of a piece of text. */
export interface TextCounts {
  readonly words: number;
  readonly chars: number;
  readonly lines: number;
}

/** Silent reading speed used for the footer's estimate, in words a minute. */
export const WORDS_PER_MINUTE = 230;

/**
 * Counts a text. Words are the word-like segments of `Intl.Segmenter`, which
 * splits Japanese and Chinese by dictionary, so a sentence without spaces
 * counts its words rather than one. Characters are code points: an emoji is one.
 */
export function countText(text: string, segmenter: Intl.Segmenter): TextCounts {
  let words = 0;
  for (const segment of segmenter.segment(text)) if (segment.isWordLike) words++;
  const pairs = text.match(/[\uD800-\uDBFF][\uDC00-\uDFFF]/g)?.length ?? 0;
  let lines = 1;
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) lines++;
  return { words, chars: text.length - pairs, lines };
}

/** Whole minutes to read so many words; at least one for any text with words. */
export function readingMinutes(words: number): number {
  return words === 0 ? 0 : Math.max(1, Math.round(words / WORDS_PER_MINUTE));
}
