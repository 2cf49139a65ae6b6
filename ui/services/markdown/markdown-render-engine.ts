import type { MarkdownIt, Token } from 'markdown-it';
import { CodeHighlighter, grammarFor, HighlightTheme } from './code-highlighter';
import { createMarkdownParser, createRenderEnv, fenceInfoWord, RenderEnv } from './markdown-parser';
import { BlockedImageLabel, createPreviewSanitizer, PreviewSanitizer } from './preview-sanitizer';

export interface RenderResult {
  html: string;
  codes: string[];
}

/** One top-level block of the document with the key that identifies its rendering. */
export interface PreviewBlock {
  readonly key: string;
  /** Not yet sanitised: `toNodes` sanitises whatever it is given. */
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

export interface RenderEngineDeps {
  copyLabel: () => string;
  blockedImageLabel: BlockedImageLabel;
  loadHighlighter: () => Promise<CodeHighlighter>;
  warn?: (message: string, error: unknown) => void;
}

interface Parsed {
  readonly source: string;
  readonly tokens: Token[];
  readonly lineStarts: number[];
  readonly references: string;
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
 * Markdown source to sanitised HTML plus the raw text of every fenced block.
 *
 * The document is rendered block by block: a top-level block whose source,
 * link references, copy numbering and highlighting are unchanged keeps its
 * HTML from the previous render, so typing re-renders only the block being
 * edited. Highlighting happens apart from rendering (`highlightPending`), so a
 * first render need not wait for every grammar.
 *
 * The highlighter is created once, on the first document with a fence, and
 * its outcome is kept even when loading failed: no retries for the page's life.
 */
export class MarkdownRenderEngine {
  private readonly md: MarkdownIt;
  private readonly sanitizer: PreviewSanitizer;
  private highlighter: Promise<CodeHighlighter | null> | null = null;
  private highlightCache = new Map<string, string>();
  private readonly unhighlightable = new Set<string>();
  private blockCache = new Map<string, string>();
  private lastParse: Parsed | null = null;

  constructor(private readonly deps: RenderEngineDeps) {
    this.md = createMarkdownParser(deps.copyLabel);
    this.sanitizer = createPreviewSanitizer(deps.blockedImageLabel);
  }

  /** The whole render: waits for highlighting, then sanitises the document as one. */
  async render(source: string, theme: HighlightTheme): Promise<RenderResult> {
    let result = this.renderBlocks(source, theme);
    if (result.pending.length > 0) {
      await this.highlightPending(result.pending);
      result = this.renderBlocks(source, theme);
    }
    return { html: this.sanitizer.toHtml(result.blocks.map((block) => block.html).join('')), codes: result.codes };
  }

  /** Renders every block, reusing the blocks that did not change; highlights only from the cache. */
  renderBlocks(source: string, theme: HighlightTheme): BlockRender {
    const { tokens, lineStarts, references } = this.parse(source);
    const copy = this.deps.copyLabel();
    const blocks: PreviewBlock[] = [];
    const codes: string[] = [];
    const pending = new Map<string, PendingHighlight>();
    const usedHighlights = new Map<string, string>();
    const nextBlocks = new Map<string, string>();

    let start = 0;
    for (let end = 0; end < tokens.length; end++) {
      const last = tokens[end];
      if (last.level !== 0 || last.nesting === 1) continue;
      const slice = tokens.slice(start, end + 1);
      const first = slice[0];
      const copyBase = codes.length;
      const highlighted = new Map<number, string>();
      let fenceState = '';
      slice.forEach((token, index) => {
        if (token.type !== 'fence') return;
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
      });
      const text = first.map
        ? source.slice(lineStarts[first.map[0]], lineStarts[first.map[1]] ?? source.length)
        : `\u0001${start}`;
      const key = fenceState
        ? `${references}\u0000${copyBase}\u0000${fenceState}\u0000${theme}\u0000${copy}\u0000${text}`
        : `${references}\u0000${text}`;
      let html = nextBlocks.get(key) ?? this.blockCache.get(key);
      if (html === undefined) {
        const env: RenderEnv = { codes: codes.slice(0, copyBase), highlighted };
        html = this.md.renderer.render(slice, this.md.options, env);
      }
      nextBlocks.set(key, html);
      blocks.push({ key, html });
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
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    return any;
  }

  /** Sanitised nodes for each block's HTML, from one sanitiser pass. */
  toNodes(htmls: readonly string[]): Node[][] {
    return this.sanitizer.toNodeGroups(htmls);
  }

  private parse(source: string): Parsed {
    if (this.lastParse?.source === source) return this.lastParse;
    const env = createRenderEnv();
    const tokens = this.md.parse(source, env);
    const references = JSON.stringify((env as { references?: unknown }).references ?? {});
    this.lastParse = { source, tokens, lineStarts: lineStartsOf(source), references };
    return this.lastParse;
  }

  private ensureHighlighter(): Promise<CodeHighlighter | null> {
    this.highlighter ??= this.deps.loadHighlighter().catch((error: unknown) => {
      (this.deps.warn ?? console.warn)('ruvo: failed to load syntax highlighter', error);
      return null;
    });
    return this.highlighter;
  }
}
