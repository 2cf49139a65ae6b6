import type { MarkdownIt } from 'markdown-it';
import { CodeHighlighter, grammarFor, HighlightTheme } from './code-highlighter';
import { createMarkdownParser, createRenderEnv, fenceInfoWord } from './markdown-parser';
import { BlockedImageLabel, createPreviewSanitizer } from './preview-sanitizer';

export interface RenderResult {
  html: string;
  codes: string[];
}

export interface RenderEngineDeps {
  copyLabel: () => string;
  blockedImageLabel: BlockedImageLabel;
  loadHighlighter: () => Promise<CodeHighlighter>;
  warn?: (message: string, error: unknown) => void;
}

/**
 * Markdown source to sanitised HTML plus the raw text of every fenced block.
 * The highlighter is created once, on the first document with a fence, and
 * its outcome is kept even when loading failed: no retries for the page's life.
 */
export class MarkdownRenderEngine {
  private readonly md: MarkdownIt;
  private readonly sanitize: (html: string) => string;
  private highlighter: Promise<CodeHighlighter | null> | null = null;
  /** Highlighted blocks of the previous render, so typing re-highlights only what changed. */
  private highlightCache = new Map<string, string>();

  constructor(private readonly deps: RenderEngineDeps) {
    this.md = createMarkdownParser(deps.copyLabel);
    this.sanitize = createPreviewSanitizer(deps.blockedImageLabel);
  }

  async render(source: string, theme: HighlightTheme): Promise<RenderResult> {
    const env = createRenderEnv();
    const tokens = this.md.parse(source, env);
    const fences: number[] = [];
    tokens.forEach((token, index) => {
      if (token.type === 'fence') fences.push(index);
    });
    if (fences.length > 0) {
      const highlighter = await this.ensureHighlighter();
      if (highlighter) {
        const nextCache = new Map<string, string>();
        for (const index of fences) {
          const token = tokens[index];
          const grammar = grammarFor(fenceInfoWord(token.info));
          if (!grammar) continue;
          try {
            const code = token.content.endsWith('\n') ? token.content.slice(0, -1) : token.content;
            const key = `${theme}\u0000${grammar}\u0000${code}`;
            let html = nextCache.get(key) ?? this.highlightCache.get(key);
            if (html === undefined) {
              await highlighter.loadLanguage(grammar);
              html = highlighter.highlight(code, grammar, theme);
            }
            nextCache.set(key, html);
            env.highlighted.set(index, html);
          } catch {
            // A missing or failing grammar leaves this one block plain.
          }
        }
        this.highlightCache = nextCache;
      }
    }
    const html = this.md.renderer.render(tokens, this.md.options, env);
    return { html: this.sanitize(html), codes: env.codes };
  }

  private ensureHighlighter(): Promise<CodeHighlighter | null> {
    this.highlighter ??= this.deps.loadHighlighter().catch((error: unknown) => {
      (this.deps.warn ?? console.warn)('ruvo: failed to load syntax highlighter', error);
      return null;
    });
    return this.highlighter;
  }
}
