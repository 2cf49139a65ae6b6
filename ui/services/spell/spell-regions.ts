import type { MarkdownIt, StateInline } from 'markdown-it';

/**
 * A run of source lines as the spell checker sees it: the text with everything that is not prose
 * blanked out with spaces, so offsets into it are offsets into the source lines it came from.
 */
export interface ProseBlock {
  /** Zero-based source line the block starts on. */
  readonly line: number;
  /** The block's lines joined by "\n", with code, addresses, math and markup blanked. */
  readonly text: string;
}

/** Where the preview's inline rules found something that is not prose, per inline source text. */
type SkipRecorder = Map<string, [number, number][]>;
type InlineEnv = { spellSkips?: SkipRecorder };
type InlineRule = (state: StateInline, silent: boolean) => boolean;

/** Inline rules whose whole match is not prose: code spans, math, autolinks, footnote marks. */
const WHOLE_MATCH_RULES: ReadonlySet<string> = new Set([
  'backticks',
  'autolink',
  'math_inline_dollar',
  'math_inline_bracket',
  'footnote_ref',
]);
/** Inline rules whose label is prose and whose destination is not. */
const DESTINATION_RULES: ReadonlySet<string> = new Set(['link', 'image']);

/** The part of a matched link or image that is its address or reference label, not its text. */
function destinationOf(match: string): [number, number] | null {
  if (match.endsWith(')')) {
    const at = match.lastIndexOf('](');
    return at < 0 ? null : [at + 1, match.length];
  }
  const at = match.lastIndexOf('][');
  return at < 0 ? null : [at + 1, match.length];
}

/**
 * Teaches a parser (the preview's own, with its plugins) to note where its inline rules matched
 * code, math and addresses. Parsing with an env that carries `spellSkips` fills it; other parses are
 * unaffected.
 */
export function recordSkippedInline(md: MarkdownIt): void {
  const rules = (md.inline.ruler as unknown as { __rules__: { name: string; fn: InlineRule }[] }).__rules__;
  for (const rule of rules) {
    const whole = WHOLE_MATCH_RULES.has(rule.name);
    if (!whole && !DESTINATION_RULES.has(rule.name)) continue;
    const inner = rule.fn;
    rule.fn = (state, silent) => {
      const start = state.pos;
      const tokens = state.tokens.length;
      const matched = inner(state, silent);
      const skips = (state.env as InlineEnv).spellSkips;
      // A rule can consume a lone delimiter as text; only a match that made a token is skipped.
      if (!matched || silent || !skips || state.tokens.length === tokens) return matched;
      const range = whole ? [0, state.pos - start] : destinationOf(state.src.slice(start, state.pos));
      if (range) {
        const list = skips.get(state.src) ?? [];
        list.push([start + range[0], start + range[1]]);
        skips.set(state.src, list);
      }
      return matched;
    };
  }
}

/** Host names and mail addresses the preview leaves as text: still not words to check. */
const ADDRESS_LIKE = /(?:\bwww\.|[\w.+-]+@)[^\s<>()]*[^\s<>().,;:!?'"]/g;

/** Where `text` holds addresses: the ones the preview links, and the ones that only look like one. */
function addressRanges(md: MarkdownIt, text: string): [number, number][] {
  const ranges: [number, number][] = (md.linkify.match(text) ?? []).map((m) => [m.index, m.lastIndex]);
  for (const m of text.matchAll(ADDRESS_LIKE)) ranges.push([m.index, m.index + m[0].length]);
  return ranges;
}

function blank(text: string): string {
  return text.replace(/[^\n]/g, ' ');
}

/** Blank runs of `line` from column `from`, for the content `[start, end)` ranges given in content offsets. */
function lineMask(chars: string[], from: number, lineStart: number, lineEnd: number, ranges: readonly [number, number][]): void {
  for (const [start, end] of ranges) {
    const a = Math.max(start, lineStart);
    const b = Math.min(end, lineEnd);
    for (let i = a; i < b; i++) chars[from + i - lineStart] = ' ';
  }
}

/** Line ranges of the blocks: overlapping token maps merged, so nested blocks fold into their parent. */
function blockSpans(maps: readonly [number, number][]): [number, number][] {
  const sorted = [...maps].sort((a, b) => a[0] - b[0] || b[1] - a[1]);
  const spans: [number, number][] = [];
  for (const [start, end] of sorted) {
    const last = spans[spans.length - 1];
    if (last && start < last[1]) last[1] = Math.max(last[1], end);
    else spans.push([start, end]);
  }
  return spans;
}

function toBlocks(lines: readonly string[], spans: readonly [number, number][]): ProseBlock[] {
  const blocks: ProseBlock[] = [];
  for (const [start, spanEnd] of spans) {
    // A block's map can take in the blank lines after it; they hold nothing to check.
    let end = spanEnd;
    while (end > start && lines[end - 1].trim() === '') end--;
    const text = lines.slice(start, end).join('\n');
    if (text.trim() !== '') blocks.push({ line: start, text });
  }
  return blocks;
}

/**
 * The prose of a Markdown document, block by block, parsed by `md` (set up with
 * `recordSkippedInline`). Only the text of inline content is kept, so fences, indented code, front
 * matter, display math and HTML blocks vanish whole, as do list markers, heading marks and
 * reference definitions; inside the text, code spans, inline math, link addresses and bare
 * addresses are blanked as well.
 */
export function markdownProse(md: MarkdownIt, source: string): ProseBlock[] {
  const env: InlineEnv = { spellSkips: new Map() };
  const tokens = md.parse(source, env);
  const sourceLines = source.split('\n');
  const masked = sourceLines.map((line) => blank(line).split(''));
  const maps: [number, number][] = [];
  // Table cells carry no lines of their own: they take their row's.
  let enclosing: [number, number] | null = null;
  for (const token of tokens) {
    if (token.nesting === -1) continue;
    if (token.map) {
      maps.push([token.map[0], token.map[1]]);
      enclosing = [token.map[0], token.map[1]];
    }
    const map = token.map ?? enclosing;
    if (token.type !== 'inline' || !map) continue;
    const content = token.content;
    const skips: [number, number][] = [...(env.spellSkips!.get(content) ?? [])];
    skips.push(...addressRanges(md, content));
    // Inline content is its source lines with container marks and indentation taken off the front
    // (and the ends trimmed), so each content line is found at the end of its source line.
    let offset = 0;
    content.split('\n').forEach((contentLine, n) => {
      const lineStart = offset;
      offset += contentLine.length + 1;
      const row = map[0] + n;
      const sourceLine = sourceLines[row];
      const wanted = contentLine.trimEnd();
      if (sourceLine === undefined || wanted === '') return;
      const column = sourceLine.lastIndexOf(wanted);
      if (column < 0) return;
      const chars = masked[row];
      for (let i = 0; i < wanted.length; i++) chars[column + i] = sourceLine[column + i];
      lineMask(chars, column, lineStart, lineStart + wanted.length, skips);
    });
  }
  return toBlocks(masked.map((chars) => chars.join('')), blockSpans(maps));
}

/** The prose of a plain text document: its paragraphs (runs of non-blank lines), addresses blanked. */
export function plainTextProse(md: MarkdownIt, source: string): ProseBlock[] {
  const lines = source.split('\n').map((line) => {
    const chars = line.split('');
    lineMask(chars, 0, 0, line.length, addressRanges(md, line));
    return chars.join('');
  });
  const spans: [number, number][] = [];
  let start = -1;
  lines.forEach((line, n) => {
    const blankLine = line.trim() === '';
    if (!blankLine && start < 0) start = n;
    if (blankLine && start >= 0) {
      spans.push([start, n]);
      start = -1;
    }
  });
  if (start >= 0) spans.push([start, lines.length]);
  return toBlocks(lines, spans);
}
