import type { MarkdownIt, Token } from 'markdown-it';
import { CodeHighlighter, grammarFor, HighlightTheme } from './code-highlighter';
import { createMarkdownParser, createRenderEnv, fenceInfoWord, RenderEnv } from './markdown-parser';
import { yieldToEventLoop } from './yield';

/** One top-level block of the document with the key that identifies its rendering. */
export interface PreviewBlock {
  /** Equal keys mean equal HTML within the life of one renderer. */
  readonly key: string;
  /** Not yet sanitised. */
  readonly html: string;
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
}

export interface BlockRendererDeps {
  loadHighlighter: () => Promise<CodeHighlighter>;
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

/** The core rules up to and including block parsing; the rest work on one block's tokens at a time. */
const BLOCK_PHASE_RULES = ['normalize', 'block', 'strip_references'];

interface CachedBlock {
  readonly key: string;
  readonly html: string;
}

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
  private copyLabel = '';
  private highlighter: Promise<CodeHighlighter | null> | null = null;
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
    this.inlinePhase.core.ruler.disable(BLOCK_PHASE_RULES, true);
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

    let start = 0;
    for (let end = 0; end < tokens.length; end++) {
      const last = tokens[end];
      if (last.level !== 0 || last.nesting === 1) continue;
      const first = tokens[start];
      const copyBase = codes.length;
      const highlighted = new Map<number, string>();
      let fenceState = '';
      for (let index = 0; index <= end - start; index++) {
        const token = tokens[start + index];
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
      const text = first.map
        ? source.slice(lineStarts[first.map[0]], lineStarts[first.map[1]] ?? source.length)
        : `\u0001${start}`;
      const identity = fenceState
        ? `${references}\u0000${copyBase}\u0000${fenceState}\u0000${theme}\u0000${copyLabel}\u0000${text}`
        : `${references}\u0000${text}`;
      let block = nextBlocks.get(identity) ?? this.blockCache.get(identity);
      if (block === undefined) {
        const slice = tokens.slice(start, end + 1);
        this.parseInline(parsed, start, slice);
        // The fence rule numbers a block by the list's length: only its length before this block matters.
        const before: string[] = [];
        if (fenceState) before.length = copyBase;
        const env: RenderEnv = { codes: before, highlighted };
        const html = this.md.renderer.render(slice, this.md.options, env);
        block = { key: (this.nextKey++).toString(36), html };
      }
      nextBlocks.set(identity, block);
      blocks.push(block);
      onBlock?.(block);
      start = end + 1;
    }
    this.blockCache = nextBlocks;
    this.highlightCache = usedHighlights;
    return { blocks, codes, pending: [...pending.values()] };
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
  };
}
