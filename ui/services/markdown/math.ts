import { tex } from '@mdit/plugin-tex';
import type { MarkdownIt } from 'markdown-it';

/** TeX to HTML: display (block) or inline math. */
export type MathTypesetter = (tex: string, display: boolean) => string;

/** What the math rules read from the render environment. */
export type MathEnv = {
  /** Absent until the typesetter is loaded: math then shows as its TeX source. */
  math?: MathTypesetter;
  /** Set when some math was shown as source because no typesetter was there. */
  mathWaiting?: boolean;
};

/**
 * Inline `$…$` and display `$$…$$` math with the usual dollar rules: an
 * opening dollar has no blank after it, a closing one no blank before it and
 * no digit after it, so "costs $5 and $10" stays text.
 */
export function math(md: MarkdownIt): void {
  const escape = md.utils.escapeHtml;
  md.use(tex, {
    delimiters: 'dollars',
    render: (source: string, display: boolean, renderEnv: unknown) => {
      const env = renderEnv as MathEnv;
      if (env.math) {
        const html = env.math(source, display);
        return display ? `<div class="ruvo-math-display">${html}</div>\n` : html;
      }
      env.mathWaiting = true;
      return display
        ? `<pre class="ruvo-math-source"><code>${escape(source)}</code></pre>\n`
        : `<code class="ruvo-math-source">${escape(source)}</code>`;
    },
  });
}

/** Bounds that keep a hostile formula from growing without end. */
const KATEX_OPTIONS = {
  throwOnError: false,
  output: 'htmlAndMathml',
  // \href, \url, \htmlClass and friends stay off: a formula never makes a link or markup of its own.
  trust: false,
  maxSize: 50,
  maxExpand: 1000,
  strict: 'ignore',
} as const;

/** KaTeX, loaded on first need; renders are remembered, as documents repeat their formulas on every edit. */
export async function loadKatexTypesetter(): Promise<MathTypesetter> {
  const katex = (await import('katex')).default;
  const cache = new Map<string, string>();
  return (source, display) => {
    const key = `${display ? 'D' : 'I'}${source}`;
    let html = cache.get(key);
    if (html === undefined) {
      html = katex.renderToString(source, { ...KATEX_OPTIONS, displayMode: display });
      if (cache.size > 5000) cache.clear();
      cache.set(key, html);
    }
    return html;
  };
}
