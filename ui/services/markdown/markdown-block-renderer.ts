import type { MarkdownIt, Token } from 'markdown-it';
import { CodeHighlighter, grammarFor, HighlightTheme } from './code-highlighter';
import { loadKatexTypesetter, MathTypesetter } from './math';
import { createMarkdownParser, createRenderEnv, fenceInfoWord, RenderEnv } from './markdown-parser';
import { yieldToEventLoop } from './yield';

/** One top-level block of the document with the key that identifies its rendering. */
export interface PreviewBlock {
  /** Equal keys mean equal HTML within the life of one renderer. */
  readonly key: string;
  /** Not yet sanitised. */
  readonly html: string;
  /**
   * Source lines the block comes from, zero-based, end exclusive; the
   * footnote list at the end has none (-1, -1).
   */
  readonly line: number;
  readonly endLine: number;
}

/** A heading of the document, for the outline. */
export interface OutlineHeading {
  /** 1 to 6. */
  readonly level: number;
  readonly text: string;
  /** The preview element's id without the document prefix; empty when the text makes no slug. */
  readonly id: string;
  /** Zero-based source line. */
  readonly line: number;
}

/** A fenced block still waiting for its highlighted HTML. */
export interface PendingHighlight {
  readonly key: string;
  readonly code: string;
  readonly grammar: string;
  readonly theme: HighlightTheme;
}

export interface BlockRender {
  readonly blocks: PreviewBlock[];
  readonly codes: string[];
  /** Blocks shown plain for now because their highlighting is not ready. */
  readonly pending: PendingHighlight[];
  /** Math shown as TeX source for now because the typesetter is not loaded. */
  readonly mathWaiting: boolean;
  /** Every heading with text, nested ones in lists and quotes included, in document order. */
  readonly headings: OutlineHeading[];
}

/** Where block renders come from: this thread or a worker. */
/** Receives the blocks of a render still in progress, top first, a run at a time. */
export type OnBlockRun = (run: PreviewBlock[]) => void;

export interface BlockSource {
  readonly where: 'worker' | 'page';
  /**
   * Renders the document. With `onRun`, a source that renders elsewhere may
   * hand over the top blocks before the whole render is done.
   */
  renderBlocks(source: string, theme: HighlightTheme, copyLabel: string, onRun?: OnBlockRun): Promise<BlockRender>;
  /** Highlights the waiting blocks; resolves with whether anything new was highlighted. */
  highlightPending(pending: readonly PendingHighlight[]): Promise<boolean>;
  /** Loads the math typesetter; resolves with whether math can now be typeset. */
  loadMath(): Promise<boolean>;
}

export interface BlockRendererDeps {
  loadHighlighter: () => Promise<CodeHighlighter>;
  /** KaTeX when absent. */
  loadMath?: () => Promise<MathTypesetter>;
  warn?: (message: string, error: unknown) => void;
}

interface Parsed {
  readonly source: string;
  /** Block tokens; a block's inline content is parsed when the block is first rendered. */
  readonly tokens: Token[];
  readonly env: RenderEnv;
  readonly lineStarts: number[];
  readonly references: string;
  /** First token of each block whose inline content has been parsed. */
  readonly inlined: Set<number>;
}

/**
 * The core rules up to and including block parsing, and heading ids, which
 * need the whole document; the rest work on one block's tokens at a time.
 */
const BLOCK_PHASE_RULES = ['normalize', 'block', 'ruvo-heading-ids', 'strip_references'];
/** Moves footnote definitions to a list at the end: done once per render for the whole document instead. */
const FOOTNOTE_TAIL = 'footnote_tail';
/** What the whole-document parse does to the footnote list after moving it; see `footnoteList`. */
const FOOTNOTE_LIST_RULES = ['linkify', 'text_join'];

interface CachedBlock {
  readonly key: string;
  readonly html: string;
  /** Rendered with math shown as source, waiting for the typesetter. */
  readonly mathWaiting: boolean;
}

interface FootnoteEnv {
  footnotes?: { refs?: Record<string, number>; list?: unknown[] };
}

type CoreRule = (state: InstanceType<MarkdownIt['core']['State']>) => void;

function lineStartsOf(source: string): number[] {
  const starts = [0];
  for (let i = source.indexOf('\n'); i !== -1; i = source.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

function highlightKey(theme: HighlightTheme, grammar: string, code: string): string {
  return `${theme}\u0000${grammar}\u0000${code}`;
}

/**
 * Markdown source to unsanitised HTML, one top-level block at a time, plus the
 * raw text of every fenced block. Needs no DOM, so it runs in a worker as well
 * as on the page.
 *
 * A block whose source, link references, copy numbering and highlighting are
 * unchanged keeps its HTML and its key from the previous render, so typing
 * re-renders only the block being edited. Keys are short numbers rather than
 * the block's text, which keeps them cheap to send and compare. Highlighting
 * happens apart from rendering (`highlightPending`), so a first render need not
 * wait for every grammar.
 *
 * The highlighter is created once, on the first document with a fence, and
 * its outcome is kept even when loading failed: no retries for the renderer's life.
 */
export class MarkdownBlockRenderer {
  readonly md: MarkdownIt;
  /** The parser with only the block-phase core rules: references and block structure of the whole document. */
  private readonly blockPhase: MarkdownIt;
  /** The parser with only the core rules after block parsing, run on the tokens of one block. */
  private readonly inlinePhase: MarkdownIt;
  /** The parser with only the core rules that the whole-document parse runs over the footnote list. */
  private readonly footnotePhase: MarkdownIt;
  private readonly footnoteTail: CoreRule;
  private copyLabel = '';
  private highlighter: Promise<CodeHighlighter | null> | null = null;
  private mathLoad: Promise<MathTypesetter | null> | null = null;
  private typesetter: MathTypesetter | undefined;
  private highlightCache = new Map<string, string>();
  private readonly unhighlightable = new Set<string>();
  private blockCache = new Map<string, CachedBlock>();
  private nextKey = 0;
  private lastParse: Parsed | null = null;

  constructor(private readonly deps: BlockRendererDeps) {
    this.md = createMarkdownParser(() => this.copyLabel);
    this.blockPhase = createMarkdownParser(() => this.copyLabel);
    this.blockPhase.core.ruler.enableOnly(BLOCK_PHASE_RULES, true);
    this.inlinePhase = createMarkdownParser(() => this.copyLabel);
    this.inlinePhase.core.ruler.disable([...BLOCK_PHASE_RULES, FOOTNOTE_TAIL], true);
    this.footnotePhase = createMarkdownParser(() => this.copyLabel);
    this.footnotePhase.core.ruler.enableOnly(FOOTNOTE_LIST_RULES, true);
    const rules = (this.md.core.ruler as unknown as { __rules__: { name: string; fn: CoreRule }[] }).__rules__;
    this.footnoteTail = rules.find((rule) => rule.name === FOOTNOTE_TAIL)!.fn;
  }

  /**
   * Renders every block, reusing the blocks that did not change; highlights
   * only from the cache. `onBlock` sees each block as soon as it is rendered.
   */
  renderBlocks(source: string, theme: HighlightTheme, copyLabel: string, onBlock?: (block: PreviewBlock) => void): BlockRender {
    this.copyLabel = copyLabel;
    const parsed = this.parse(source);
    const { tokens, lineStarts, references } = parsed;
    const blocks: PreviewBlock[] = [];
    const codes: string[] = [];
    const pending = new Map<string, PendingHighlight>();
    const usedHighlights = new Map<string, string>();
    const nextBlocks = new Map<string, CachedBlock>();
    const mathState = this.typesetter ? 'M' : 'm';
    const footnotes = this.hasFootnotes(parsed);
    let mathWaiting = false;

    if (footnotes) {
      // Footnotes are numbered by their first reference in the whole document, so
      // every block is parsed, in order, before any is rendered.
      this.forEachBlock(tokens, (start, end) => this.parseInline(parsed, start, tokens.slice(start, end + 1)));
    }

    /**
     * The block for these tokens: from the cache when `identity` says it is
     * unchanged, else rendered after `prepare` (the block's inline parse).
     */
    const block = (slice: Token[], identity: (fenceState: string) => string, prepare?: () => void): CachedBlock => {
      const copyBase = codes.length;
      const highlighted = new Map<number, string>();
      let fenceState = '';
      for (let index = 0; index < slice.length; index++) {
        const token = slice[index];
        if (token.type !== 'fence') continue;
        codes.push(token.content);
        const grammar = grammarFor(fenceInfoWord(token.info));
        const code = token.content.endsWith('\n') ? token.content.slice(0, -1) : token.content;
        const key = grammar ? highlightKey(theme, grammar, code) : '';
        const html = grammar ? this.highlightCache.get(key) : undefined;
        if (html !== undefined) {
          highlighted.set(index, html);
          usedHighlights.set(key, html);
          fenceState += 'h';
        } else {
          if (grammar && !this.unhighlightable.has(key)) pending.set(key, { key, code, grammar, theme });
          fenceState += 'p';
        }
      }
      const id = fenceState
        ? `${copyBase}\u0000${fenceState}\u0000${theme}\u0000${copyLabel}\u0000${identity(fenceState)}`
        : identity(fenceState);
      let found = nextBlocks.get(id) ?? this.blockCache.get(id);
      if (found === undefined) {
        prepare?.();
        // The fence rule numbers a block by the list's length: only its length before this block matters.
        const before: string[] = [];
        if (fenceState) before.length = copyBase;
        const env: RenderEnv = { codes: before, highlighted, math: this.typesetter };
        const html = this.md.renderer.render(slice, this.md.options, env);
        found = { key: (this.nextKey++).toString(36), html, mathWaiting: env.mathWaiting === true };
      }
      nextBlocks.set(id, found);
      mathWaiting ||= found.mathWaiting;
      return found;
    };

    this.forEachBlock(tokens, (start, end) => {
      const first = tokens[start];
      // Footnote definitions are shown in the list at the end of the document.
      if (first.type === 'footnote_reference_open') return;
      const [line, endLine] = first.map ?? [-1, -1];
      const text = first.map
        ? source.slice(lineStarts[line], lineStarts[endLine] ?? source.length)
        : `\u0001${start}`;
      const all = tokens.slice(start, end + 1);
      const slice = footnotes ? withoutFootnoteDefinitions(all) : all;
      const prepare = () => this.parseInline(parsed, start, all);
      const found = block(slice, () => {
        let id = `${references}\u0000${text}`;
        for (const token of slice) if (token.type === 'heading_open') id += `\u0000#${token.attrGet('id') ?? ''}`;
        if (text.includes('$')) id += `\u0000${mathState}`;
        if (footnotes && (text.includes('[^') || text.includes('^['))) id += `\u0000${footnoteRefs(slice)}`;
        return id;
      }, prepare);
      const shown: PreviewBlock = { key: found.key, html: found.html, line, endLine };
      blocks.push(shown);
      onBlock?.(shown);
    });

    if (footnotes) {
      const list = this.footnoteList(parsed);
      if (list.length > 0) {
        const plain = this.md.renderer.render(list, this.md.options, { codes: [], highlighted: new Map(), math: this.typesetter });
        const found = block(list, (fenceState) => `\u0002${fenceState}\u0000${plain}`);
        const shown: PreviewBlock = { key: found.key, html: found.html, line: -1, endLine: -1 };
        blocks.push(shown);
        onBlock?.(shown);
      }
    }
    this.blockCache = nextBlocks;
    this.highlightCache = usedHighlights;
    return { blocks, codes, pending: [...pending.values()], mathWaiting, headings: headingsOf(tokens) };
  }

  /**
   * Highlights the waiting blocks one at a time, giving the event loop a turn
   * between them. Resolves with whether anything new was highlighted.
   */
  async highlightPending(pending: readonly PendingHighlight[]): Promise<boolean> {
    const highlighter = await this.ensureHighlighter();
    if (!highlighter) return false;
    let any = false;
    for (const item of pending) {
      if (this.highlightCache.has(item.key)) continue;
      try {
        await highlighter.loadLanguage(item.grammar);
        this.highlightCache.set(item.key, highlighter.highlight(item.code, item.grammar, item.theme));
        any = true;
      } catch {
        // A missing or failing grammar leaves this block plain.
        this.unhighlightable.add(item.key);
      }
      await yieldToEventLoop();
    }
    return any;
  }

  /** Loads the math typesetter once, for the renderer's life; resolves with whether it is there. */
  async loadMath(): Promise<boolean> {
    this.mathLoad ??= (this.deps.loadMath ?? loadKatexTypesetter)().catch((error: unknown) => {
      (this.deps.warn ?? console.warn)('ruvo: failed to load the math typesetter', error);
      return null;
    });
    const typesetter = await this.mathLoad;
    const changed = typesetter !== null && this.typesetter === undefined;
    this.typesetter = typesetter ?? undefined;
    return changed;
  }

  /** Calls `each` with the first and last token of every top-level block, in order. */
  private forEachBlock(tokens: readonly Token[], each: (start: number, end: number) => void): void {
    let start = 0;
    for (let end = 0; end < tokens.length; end++) {
      const last = tokens[end];
      if (last.level !== 0 || last.nesting === 1) continue;
      each(start, end);
      start = end + 1;
    }
  }

  /** Whether the document has footnote definitions or inline footnotes; only then do blocks depend on each other. */
  private hasFootnotes(parsed: Parsed): boolean {
    return (parsed.env as FootnoteEnv).footnotes !== undefined || parsed.source.includes('^[');
  }

  /**
   * The footnote list the whole-document parse appends: the plugin's own rule
   * run on a copy of the token list (it leaves the tokens it moves as they
   * are), then the core rules that follow it in the whole parse.
   */
  private footnoteList(parsed: Parsed): Token[] {
    const state = new this.md.core.State('', this.md, parsed.env);
    state.tokens = parsed.tokens;
    this.footnoteTail(state);
    const open = state.tokens.findIndex((token) => token.type === 'footnote_block_open');
    if (open === -1) return [];
    const list = new this.footnotePhase.core.State('', this.footnotePhase, parsed.env);
    list.tokens = state.tokens.slice(open);
    this.footnotePhase.core.process(list);
    return list.tokens;
  }

  /**
   * The document's block structure and link references. Inline content waits
   * for `parseInline`: a block that keeps its HTML from the last render never
   * needs it, so an edit costs a block parse plus the edited block.
   */
  private parse(source: string): Parsed {
    if (this.lastParse?.source === source) return this.lastParse;
    const env = createRenderEnv();
    const tokens = this.blockPhase.parse(source, env);
    const references = JSON.stringify((env as { references?: unknown }).references ?? {});
    this.lastParse = { source, tokens, env, lineStarts: lineStartsOf(source), references, inlined: new Set() };
    return this.lastParse;
  }

  /** Runs the core rules after block parsing (inline content, task lists, links) on one block, once. */
  private parseInline(parsed: Parsed, start: number, blockTokens: Token[]): void {
    if (parsed.inlined.has(start)) return;
    parsed.inlined.add(start);
    const state = new this.inlinePhase.core.State('', this.inlinePhase, parsed.env);
    state.tokens = blockTokens;
    this.inlinePhase.core.process(state);
  }

  private ensureHighlighter(): Promise<CodeHighlighter | null> {
    this.highlighter ??= this.deps.loadHighlighter().catch((error: unknown) => {
      (this.deps.warn ?? console.warn)('ruvo: failed to load syntax highlighter', error);
      return null;
    });
    return this.highlighter;
  }
}

/** Block renders made on this thread. */
export function localBlockSource(renderer: MarkdownBlockRenderer): BlockSource {
  return {
    where: 'page',
    // On this thread nothing could be shown before the render ends, so runs are not sent.
    renderBlocks: (source, theme, copyLabel) => Promise.resolve(renderer.renderBlocks(source, theme, copyLabel)),
    highlightPending: (pending) => renderer.highlightPending(pending),
    loadMath: () => renderer.loadMath(),
  };
}

function headingsOf(tokens: readonly Token[]): OutlineHeading[] {
  const headings: OutlineHeading[] = [];
  for (const token of tokens) {
    if (token.type !== 'heading_open' || !token.map) continue;
    const text = (token.meta as { headingText?: string } | null)?.headingText ?? '';
    // An empty heading has nothing to list.
    if (text === '') continue;
    headings.push({ level: Number(token.tag.slice(1)), text, id: String(token.attrGet('id') ?? ''), line: token.map[0] });
  }
  return headings;
}

/** A block's tokens without the footnote definitions inside it, as the whole-document parse removes them. */
function withoutFootnoteDefinitions(slice: Token[]): Token[] {
  if (!slice.some((token) => token.type === 'footnote_reference_open')) return slice;
  let depth = 0;
  return slice.filter((token) => {
    if (token.type === 'footnote_reference_open') depth++;
    const keep = depth === 0;
    if (token.type === 'footnote_reference_close') depth--;
    return keep;
  });
}

/** The numbers a block's footnote references were given: they change when a reference above is added. */
function footnoteRefs(slice: readonly Token[]): string {
  let refs = '';
  for (const token of slice) {
    for (const child of token.children ?? []) {
      if (child.type === 'footnote_ref') refs += `${child.meta?.['id']}.${child.meta?.['subId']};`;
    }
  }
  return refs;
}
