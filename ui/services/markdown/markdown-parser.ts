import MarkdownItFactory from 'markdown-it';
import type { MarkdownIt, StateCore } from 'markdown-it';
import footnotes from 'markdown-it-footnote';
import { frontMatter } from './front-matter';
import { headingIdsRule } from './heading-ids';
import { math, MathEnv } from './math';

/** Per-call state that travels through parsing and rendering. */
export type RenderEnv = MathEnv & {
  /** Raw text of every fenced block in document order; the position is the copy index. */
  codes: string[];
  /** Highlighted HTML keyed by the fence token's position in the token list. */
  highlighted: Map<number, string>;
};

/** Fence info words drawn as diagrams on the page; the block keeps its source for the copy button. */
export const DIAGRAM_LANGUAGES: ReadonlySet<string> = new Set(['mermaid']);

export function createRenderEnv(): RenderEnv {
  return { codes: [], highlighted: new Map() };
}

/** Text lookup used for the copy label. */
export type CopyLabel = () => string;

const TASK_PREFIX = /^\[([ xX])\] /;

/** First word of a fence's info string, lower-cased; empty when there is none. */
export function fenceInfoWord(info: string): string {
  const trimmed = info.trim();
  if (trimmed === '') return '';
  return trimmed.split(/\s+/)[0].toLowerCase();
}

/**
 * Turns "[ ] " / "[x] " at the start of a list item's first paragraph into a
 * disabled checkbox token and marks the item. The checkbox is named by the
 * item's text, so a screen reader reads "Buy milk, check box, checked".
 */
function taskListRule(state: StateCore): void {
  const tokens = state.tokens;
  for (let n = 2; n < tokens.length; n++) {
    const token = tokens[n];
    if (token.type !== 'inline') continue;
    if (tokens[n - 1].type !== 'paragraph_open') continue;
    if (tokens[n - 2].type !== 'list_item_open') continue;
    const children = token.children;
    const first = children?.[0];
    if (!children || !first || first.type !== 'text') continue;
    const match = TASK_PREFIX.exec(first.content);
    if (!match) continue;
    first.content = first.content.slice(4);
    const checkbox = new state.Token('ruvo_checkbox', '', 0);
    const label = children
      .filter((child) => child.type === 'text' || child.type === 'code_inline')
      .map((child) => child.content)
      .join('')
      .trim();
    checkbox.meta = { checked: match[1] === 'x' || match[1] === 'X', label };
    children.unshift(checkbox);
    tokens[n - 2].attrJoin('class', 'ruvo-task-item');
  }
}

/**
 * The preview's parser: CommonMark with tables and strikethrough, raw HTML shown
 * as text, bare addresses linked, task-list items, fenced blocks with a header
 * and a copy button, footnotes, front matter, math and heading ids.
 */
export function createMarkdownParser(copyLabel: CopyLabel): MarkdownIt {
  const md = new MarkdownItFactory('default', {
    html: false,
    linkify: true,
    typographer: false,
    breaks: false,
  });
  const escape = md.utils.escapeHtml;

  md.core.ruler.after('inline', 'ruvo-task-lists', taskListRule);
  md.core.ruler.after('block', 'ruvo-heading-ids', headingIdsRule);
  md.use(footnotes);
  md.use(frontMatter);
  md.use(math);

  md.renderer.rules['ruvo_checkbox'] = (tokens, idx) => {
    const meta = tokens[idx].meta ?? {};
    const label = meta['label'] ? ` aria-label="${escape(String(meta['label']))}"` : '';
    return meta['checked'] ? `<input type="checkbox" disabled checked${label} />` : `<input type="checkbox" disabled${label} />`;
  };

  md.renderer.rules['fence'] = (tokens, idx, _options, renderEnv) => {
    const env = renderEnv as unknown as RenderEnv;
    const token = tokens[idx];
    const word = fenceInfoWord(token.info);
    env.codes.push(token.content);
    const index = env.codes.length - 1;
    const code =
      env.highlighted.get(idx) ?? `<pre><code>${escape(token.content)}</code></pre>`;
    const diagram = DIAGRAM_LANGUAGES.has(word) ? ` data-ruvo-diagram="${word}"` : '';
    return (
      `<div class="ruvo-code-block"${diagram}><div class="ruvo-code-head">` +
      `<span>${escape(word || 'text')}</span>` +
      `<button type="button" class="ruvo-copy-button" data-ruvo-copy="${index}">${escape(copyLabel())}</button>` +
      `</div>${code}</div>`
    );
  };
  return md;
}
