import type { CodeHighlighter, HighlightTheme } from './code-highlighter';
import {
  BlockRender,
  BlockSource,
  localBlockSource,
  MarkdownBlockRenderer,
  OnBlockRun,
  PendingHighlight,
} from './markdown-block-renderer';
import { buildSkeleton } from './accessible-skeleton';
import { BlockedImageLabel, ControlLabels, createPreviewSanitizer, PreviewSanitizer } from './preview-sanitizer';

export type { BlockRender, OnBlockRun, OutlineHeading, PendingHighlight, PreviewBlock } from './markdown-block-renderer';

export interface RenderResult {
  html: string;
  codes: string[];
}

export interface RenderEngineDeps {
  copyLabel: () => string;
  blockedImageLabel: BlockedImageLabel;
  /** Accessible names of the copy buttons and footnote back-links; without them they keep their text. */
  controlLabels?: ControlLabels;
  loadHighlighter: () => Promise<CodeHighlighter>;
  warn?: (message: string, error: unknown) => void;
  /**
   * Where parsing, rendering and highlighting happen; on this thread when
   * absent. A source that fails (a worker that cannot start) is given up for
   * this thread's own renderer, and the request is made again here.
   */
  blocks?: BlockSource;
}

/**
 * Markdown source to sanitised HTML plus the raw text of every fenced block.
 * Blocks come from a `BlockSource` (possibly a worker); sanitising always
 * happens here, on the page, with the page's own HTML parser.
 */
export class MarkdownRenderEngine {
  private readonly sanitizer: PreviewSanitizer;
  private source: BlockSource;
  private local: BlockSource | null = null;

  constructor(private readonly deps: RenderEngineDeps) {
    this.sanitizer = createPreviewSanitizer(deps.blockedImageLabel, deps.controlLabels);
    this.source = deps.blocks ?? this.localSource();
  }

  /** The whole render: waits for highlighting, then sanitises the document as one. */
  async render(source: string, theme: HighlightTheme): Promise<RenderResult> {
    let result = await this.renderBlocks(source, theme);
    if (await this.completePending(result)) result = await this.renderBlocks(source, theme);
    return { html: this.sanitizer.toHtml(result.blocks.map((block) => block.html).join('')), codes: result.codes };
  }

  /**
   * Renders every block, reusing the blocks that did not change; highlights
   * only from what is ready. `onRun` may receive the top blocks early.
   */
  renderBlocks(source: string, theme: HighlightTheme, onRun?: OnBlockRun): Promise<BlockRender> {
    const copy = this.deps.copyLabel();
    return this.withFallback((blocks) => blocks.renderBlocks(source, theme, copy, onRun));
  }

  /** Highlights the waiting blocks; resolves with whether anything new was highlighted. */
  highlightPending(pending: readonly PendingHighlight[]): Promise<boolean> {
    return this.withFallback((blocks) => blocks.highlightPending(pending));
  }

  /** Loads the math typesetter; resolves with whether math can now be typeset where it could not before. */
  loadMath(): Promise<boolean> {
    return this.withFallback((blocks) => blocks.loadMath());
  }

  /**
   * Highlights the blocks a render left plain and loads the typesetter for
   * math it left as source; resolves with whether a new render would differ.
   */
  async completePending(result: BlockRender): Promise<boolean> {
    const [highlighted, typeset] = await Promise.all([
      result.pending.length > 0 ? this.highlightPending(result.pending) : false,
      result.mathWaiting ? this.loadMath() : false,
    ]);
    return highlighted || typeset;
  }

  /** Where blocks are rendered now: in the worker, or on the page after falling back. */
  get renderedIn(): 'worker' | 'page' {
    return this.source.where;
  }

  /** Sanitised nodes for each block's HTML, from one sanitiser pass. */
  toNodes(htmls: readonly string[]): Node[][] {
    return this.sanitizer.toNodeGroups(htmls);
  }

  /** What a block not yet on the page shows assistive technology: its text and named controls. */
  toSkeleton(html: string, document: Document): Element {
    return buildSkeleton(document, html, this.deps.controlLabels);
  }

  /** Sanitised nodes of a diagram's SVG. */
  toSvgNodes(svg: string): Node[] {
    return this.sanitizer.toSvgNodes(svg);
  }

  private async withFallback<T>(call: (blocks: BlockSource) => Promise<T>): Promise<T> {
    const used = this.source;
    try {
      return await call(used);
    } catch (error) {
      const local = this.localSource();
      if (used === local) throw error;
      (this.deps.warn ?? console.warn)('ruvo: preview worker failed, rendering on the page', error);
      this.source = local;
      return call(local);
    }
  }

  private localSource(): BlockSource {
    this.local ??= localBlockSource(
      new MarkdownBlockRenderer({ loadHighlighter: this.deps.loadHighlighter, warn: this.deps.warn }),
    );
    return this.local;
  }
}
