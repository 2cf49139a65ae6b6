/**
 * The writer's keys of the Markdown editor as text changes: format toggles (bold, italic, code,
 * link, headings) and list and quote continuation. Each answers the edits to make and the
 * selection after them, or null when the key is not theirs at that place (the editor's own
 * handling then runs). Positions are 1-based, as the code editor counts them.
 */

export interface Lines {
  getLineCount(): number;
  getLineContent(lineNumber: number): string;
}

export interface Span {
  readonly startLineNumber: number;
  readonly startColumn: number;
  readonly endLineNumber: number;
  readonly endColumn: number;
}

export interface TextEdit {
  readonly range: Span;
  readonly text: string;
}

export interface KeyResult {
  readonly edits: readonly TextEdit[];
  /** The selection after the edits, in the text as they leave it. */
  readonly selection: Span;
}

export type InlineFormat = 'bold' | 'italic' | 'code';

const MARKERS: Readonly<Record<InlineFormat, string>> = { bold: '**', italic: '*', code: '`' };

const span = (line: number, start: number, endLine: number, end: number): Span => ({
  startLineNumber: line,
  startColumn: start,
  endLineNumber: endLine,
  endColumn: end,
});

const isEmpty = (s: Span) => s.startLineNumber === s.endLineNumber && s.startColumn === s.endColumn;

/** The word around column `column` of `text` (0-based start and end), or null between words. */
function wordAt(text: string, column: number): { start: number; end: number } | null {
  const at = column - 1;
  const word = /[\p{L}\p{N}_'’-]/u;
  let start = at;
  let end = at;
  while (start > 0 && word.test(text[start - 1])) start--;
  while (end < text.length && word.test(text[end])) end++;
  return end > start ? { start, end } : null;
}

/** How many `*` run back from `index` (exclusive) and forward from `end`. */
function starsAround(text: string, index: number, end: number): [number, number] {
  let before = 0;
  while (index - before - 1 >= 0 && text[index - before - 1] === '*') before++;
  let after = 0;
  while (end + after < text.length && text[end + after] === '*') after++;
  return [before, after];
}

/** Whether `marker` wraps text[start, end) from outside, for emphasis by the count of stars. */
function wrappedBy(text: string, start: number, end: number, format: InlineFormat): boolean {
  if (format === 'code') return text[start - 1] === '`' && text[end] === '`';
  const [before, after] = starsAround(text, start, end);
  const run = Math.min(before, after);
  // "***x***" is both; "**x**" is bold, not italic; "*x*" is italic.
  return format === 'bold' ? run >= 2 : run === 1 || run === 3;
}

/**
 * Bold, italic or inline code on the selection (one line), or on the word at the cursor: put on,
 * or taken off when the text is already wrapped so. With no word at the cursor the markers go in
 * with the cursor between them.
 */
export function toggleInline(lines: Lines, selection: Span, format: InlineFormat): KeyResult | null {
  if (selection.startLineNumber !== selection.endLineNumber) return null;
  const line = selection.startLineNumber;
  const text = lines.getLineContent(line);
  const marker = MARKERS[format];
  let start = selection.startColumn - 1;
  let end = selection.endColumn - 1;
  if (isEmpty(selection)) {
    const word = wordAt(text, selection.startColumn);
    if (word === null) {
      return {
        edits: [{ range: span(line, start + 1, line, start + 1), text: marker + marker }],
        selection: span(line, start + 1 + marker.length, line, start + 1 + marker.length),
      };
    }
    ({ start, end } = word);
  }
  // A selection that takes in its markers ("**word**" selected whole) is unwrapped inside.
  const inner = text.slice(start, end);
  if (inner.length > 2 * marker.length && inner.startsWith(marker) && inner.endsWith(marker) && wrappedBy(text, start + marker.length, end - marker.length, format)) {
    start += marker.length;
    end -= marker.length;
  }
  const cursorOffset = isEmpty(selection) ? selection.startColumn - 1 - start : null;
  if (wrappedBy(text, start, end, format)) {
    const removeFrom = start - marker.length;
    const word = text.slice(start, end);
    return {
      edits: [{ range: span(line, removeFrom + 1, line, end + marker.length + 1), text: word }],
      selection:
        cursorOffset === null
          ? span(line, removeFrom + 1, line, removeFrom + 1 + word.length)
          : span(line, removeFrom + 1 + cursorOffset, line, removeFrom + 1 + cursorOffset),
    };
  }
  const word = text.slice(start, end);
  return {
    edits: [{ range: span(line, start + 1, line, end + 1), text: marker + word + marker }],
    selection:
      cursorOffset === null
        ? span(line, start + 1 + marker.length, line, end + 1 + marker.length)
        : span(line, start + 1 + marker.length + cursorOffset, line, start + 1 + marker.length + cursorOffset),
  };
}

/** The address a new link starts with, selected so that typing replaces it. */
export const LINK_PLACEHOLDER = 'https://';

/**
 * Ctrl+K: on a link (`[text](address)`) the link is taken off and its text stays; elsewhere the
 * selection or the word at the cursor becomes the text of a new link whose address is selected,
 * ready to be typed or pasted over.
 */
export function toggleLink(lines: Lines, selection: Span): KeyResult | null {
  if (selection.startLineNumber !== selection.endLineNumber) return null;
  const line = selection.startLineNumber;
  const text = lines.getLineContent(line);
  const from = selection.startColumn - 1;
  const to = selection.endColumn - 1;
  for (const match of text.matchAll(/(?<!!)\[([^\]]*)\]\(([^)\s]*)\)/g)) {
    const start = match.index;
    const end = start + match[0].length;
    if (from >= start && to <= end) {
      return {
        edits: [{ range: span(line, start + 1, line, end + 1), text: match[1] }],
        selection: span(line, start + 1, line, start + 1 + match[1].length),
      };
    }
  }
  let start = from;
  let end = to;
  if (isEmpty(selection)) {
    const word = wordAt(text, selection.startColumn);
    if (word) ({ start, end } = word);
  }
  const label = text.slice(start, end);
  const addressAt = start + 1 + label.length + 3;
  return {
    edits: [{ range: span(line, start + 1, line, end + 1), text: `[${label}](${LINK_PLACEHOLDER})` }],
    selection: span(line, addressAt, line, addressAt + LINK_PLACEHOLDER.length),
  };
}

const HEADING = /^( {0,3})(#{1,6})(?:[ \t]+|$)/;

/**
 * Ctrl+Alt+1…6 on every line of the selection: the heading of that level, or plain text when
 * the first line is that heading already.
 */
export function toggleHeading(lines: Lines, selection: Span, level: number): KeyResult {
  const first = lines.getLineContent(selection.startLineNumber).match(HEADING);
  const removing = first !== null && first[2].length === level;
  const edits: TextEdit[] = [];
  for (let line = selection.startLineNumber; line <= selection.endLineNumber; line++) {
    const text = lines.getLineContent(line);
    const found = text.match(HEADING);
    const prefix = found ? found[0].length : 0;
    const replacement = removing ? '' : '#'.repeat(level) + ' ';
    if (found?.[0] === replacement) continue;
    edits.push({ range: span(line, 1, line, prefix + 1), text: replacement });
  }
  // The cursor stays on the same text; its column moves with the prefix of its line.
  const shift = (line: number, column: number) => {
    const text = lines.getLineContent(line);
    const found = text.match(HEADING);
    const before = found ? found[0].length : 0;
    const after = removing ? 0 : level + 1;
    return Math.max(1, column - before + after);
  };
  return {
    edits,
    selection: span(
      selection.startLineNumber,
      shift(selection.startLineNumber, selection.startColumn),
      selection.endLineNumber,
      shift(selection.endLineNumber, selection.endColumn),
    ),
  };
}

/** A list item or a quote line: its indentation, marker and the text after it. */
interface ItemLine {
  readonly indent: string;
  /** "-", "*", "+", "3." or "3)"; ">" (possibly nested, "> >") for a quote. */
  readonly marker: string;
  /** The spaces after the marker, and the task box "[ ] " when there is one. */
  readonly gap: string;
  readonly task: boolean;
  readonly number: number | null;
  readonly body: string;
}

const ITEM = /^(\s*)([-*+]|\d{1,9}[.)])([ \t]+)(\[[ xX]\][ \t]+)?(.*)$/;
const EMPTY_ITEM = /^(\s*)([-*+]|\d{1,9}[.)])()(\[[ xX]\])?()$/;
const QUOTE = /^(\s*)((?:>[ \t]?)+)()()(.*)$/;

function itemLine(text: string): ItemLine | null {
  const match = text.match(ITEM) ?? text.match(EMPTY_ITEM) ?? text.match(QUOTE);
  if (!match) return null;
  const number = /^\d/.test(match[2]) ? Number.parseInt(match[2], 10) : null;
  return {
    indent: match[1],
    marker: match[2],
    gap: match[3] + (match[4] ?? ''),
    task: match[4] !== undefined && match[4] !== '',
    number,
    body: match[5],
  };
}

function nextMarker(item: ItemLine): string {
  if (item.number === null) return item.marker;
  return `${item.number + 1}${item.marker.slice(-1)}`;
}

/**
 * Enter in a list item or a quote, with one cursor and nothing selected: the next item (a bullet
 * as this one, the next number, an unticked box) or quote line starts after the break; on an
 * empty item or quote line the list ends there instead (its marker goes). The numbers after a
 * new numbered item follow on.
 */
export function continueList(lines: Lines, selection: Span): KeyResult | null {
  if (!isEmpty(selection)) return null;
  const line = selection.startLineNumber;
  const text = lines.getLineContent(line);
  const item = itemLine(text);
  if (item === null) return null;
  const prefixLength = item.indent.length + item.marker.length + item.gap.length;
  const column = selection.startColumn;
  // Inside the marker itself the break is an ordinary one.
  if (column - 1 < prefixLength) return null;
  if (item.body.trim() === '') {
    return { edits: [{ range: span(line, 1, line, text.length + 1), text: '' }], selection: span(line, 1, line, 1) };
  }
  const quote = item.marker.startsWith('>');
  const gap = quote ? (item.gap || (item.marker.endsWith(' ') ? '' : ' ')) : item.gap.replace(/\[[ xX]\]/, '[ ]');
  const prefix = item.indent + (quote ? item.marker : nextMarker(item)) + gap;
  const edits: TextEdit[] = [
    { range: span(line, column, line, column), text: '\n' + prefix },
  ];
  if (item.number !== null) edits.push(...renumberAfter(lines, line, item, item.number + 1));
  return { edits, selection: span(line + 1, prefix.length + 1, line + 1, prefix.length + 1) };
}

/**
 * Renumbers the numbered items after `line` at the same indentation, from `next` on, up to the
 * first line that ends the list (a blank line not followed by an item, or text at a shallower
 * indentation).
 */
function renumberAfter(lines: Lines, line: number, item: ItemLine, next: number): TextEdit[] {
  const edits: TextEdit[] = [];
  let number = next;
  for (let n = line + 1; n <= lines.getLineCount(); n++) {
    const text = lines.getLineContent(n);
    if (text.trim() === '') continue;
    const other = itemLine(text);
    if (other === null || other.indent.length < item.indent.length) {
      if (text.length - text.trimStart().length <= item.indent.length) break;
      continue;
    }
    if (other.indent.length > item.indent.length) continue;
    if (other.number === null) break;
    number++;
    const wanted = `${number}${other.marker.slice(-1)}`;
    if (wanted !== other.marker) {
      edits.push({ range: span(n, other.indent.length + 1, n, other.indent.length + other.marker.length + 1), text: wanted });
    }
  }
  return edits;
}

/**
 * Numbers the ordered items of the list around `line` in sequence, each level on its own: the
 * outermost runs from their first item's number (a list may start at 5), a nested run from 1.
 * What a list needs after an item moved in or out a level. The list is the run of non-blank
 * lines around `line`.
 */
export function renumberList(lines: Lines, line: number): TextEdit[] {
  let first = line;
  while (first > 1 && lines.getLineContent(first - 1).trim() !== '') first--;
  let last = line;
  while (last < lines.getLineCount() && lines.getLineContent(last + 1).trim() !== '') last++;
  const counters = new Map<number, number>();
  const edits: TextEdit[] = [];
  let outermost = Infinity;
  for (let n = first; n <= last; n++) {
    const item = itemLine(lines.getLineContent(n));
    if (item !== null && !item.marker.startsWith('>')) outermost = Math.min(outermost, item.indent.length);
  }
  for (let n = first; n <= last; n++) {
    const item = itemLine(lines.getLineContent(n));
    if (item === null || item.marker.startsWith('>')) continue;
    const indent = item.indent.length;
    for (const level of [...counters.keys()]) if (level > indent) counters.delete(level);
    if (item.number === null) {
      counters.delete(indent);
      continue;
    }
    const expected = counters.has(indent) ? counters.get(indent)! + 1 : indent > outermost ? 1 : item.number;
    counters.set(indent, expected);
    const wanted = `${expected}${item.marker.slice(-1)}`;
    if (wanted !== item.marker) edits.push({ range: span(n, indent + 1, n, indent + item.marker.length + 1), text: wanted });
  }
  return edits;
}

/**
 * Tab and Shift+Tab on list items: every item line of the selection goes one level in or out
 * (as far as its marker is wide: two spaces for a bullet, three for "1."). Null when the first
 * line is no list item, so Tab stays the editor's own there; an item at the left edge stays.
 */
export function indentList(lines: Lines, selection: Span, outdent: boolean): KeyResult | null {
  const first = itemLine(lines.getLineContent(selection.startLineNumber));
  if (first === null || first.marker.startsWith('>')) return null;
  const edits: TextEdit[] = [];
  const shifts = new Map<number, number>();
  for (let line = selection.startLineNumber; line <= selection.endLineNumber; line++) {
    const item = itemLine(lines.getLineContent(line));
    if (item === null || item.marker.startsWith('>')) continue;
    const width = item.number === null ? 2 : item.marker.length + 1;
    if (outdent) {
      const remove = Math.min(width, item.indent.length);
      if (remove === 0) continue;
      edits.push({ range: span(line, 1, line, remove + 1), text: '' });
      shifts.set(line, -remove);
    } else {
      edits.push({ range: span(line, 1, line, 1), text: ' '.repeat(width) });
      shifts.set(line, width);
    }
  }
  const move = (line: number, column: number) => Math.max(1, column + (shifts.get(line) ?? 0));
  return {
    edits,
    selection: span(
      selection.startLineNumber,
      move(selection.startLineNumber, selection.startColumn),
      selection.endLineNumber,
      move(selection.endLineNumber, selection.endColumn),
    ),
  };
}
