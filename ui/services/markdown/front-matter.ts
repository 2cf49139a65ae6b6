import type { MarkdownIt, StateBlock } from 'markdown-it';
import frontMatterPlugin from 'markdown-it-front-matter';
import { parseDocument } from 'yaml';

/**
 * A document that opens with a line of exactly three dashes and has a closing
 * line of three dashes (or dots). The plugin alone would also take an opening
 * rule with text after it, or one that is never closed, and so swallow a
 * document that merely starts with a thematic break.
 */
const CLOSED_FRONT_MATTER = /^---[ \t]*\n(?:[^\n]*\n)*?(?:---|\.\.\.)[ \t]*(?:\n|$)/;

/** Aliases one YAML value may expand to: a small header never needs many, a hostile one could. */
const MAX_ALIASES = 100;

type BlockRule = (state: StateBlock, startLine: number, endLine: number, silent: boolean) => boolean;

/**
 * YAML front matter at the very top becomes one `front_matter` block, shown
 * as a small table of its keys. YAML that does not parse, or is not a mapping,
 * shows as a code block.
 */
export function frontMatter(md: MarkdownIt): void {
  md.use(frontMatterPlugin, () => undefined);
  const rules = (md.block.ruler as unknown as { __rules__: { name: string; fn: BlockRule }[] }).__rules__;
  const rule = rules.find((r) => r.name === 'front_matter')!;
  const plugin = rule.fn;
  rule.fn = (state, startLine, endLine, silent) =>
    startLine === 0 && CLOSED_FRONT_MATTER.test(state.src) && plugin(state, startLine, endLine, silent);
  md.renderer.rules['front_matter'] = (tokens, idx) => frontMatterHtml(String(tokens[idx].meta), md.utils.escapeHtml);
}

/** The table of a front matter's keys, a code block when it is not a YAML mapping, nothing when empty. */
export function frontMatterHtml(yaml: string, escape: (text: string) => string): string {
  let value: unknown;
  try {
    const document = parseDocument(yaml);
    if (document.errors.length > 0) throw document.errors[0];
    value = document.toJS({ maxAliasCount: MAX_ALIASES });
  } catch {
    return codeBlock(yaml, escape);
  }
  if (value === null || value === undefined) return '';
  if (typeof value !== 'object' || Array.isArray(value) || value instanceof Map) return codeBlock(yaml, escape);
  const rows = Object.entries(value as Record<string, unknown>).map(
    ([key, item]) => `<tr><th>${escape(key)}</th><td>${escape(cellText(item))}</td></tr>`,
  );
  return `<table class="ruvo-front-matter"><tbody>${rows.join('')}</tbody></table>\n`;
}

function codeBlock(yaml: string, escape: (text: string) => string): string {
  return `<pre class="ruvo-front-matter"><code>${escape(yaml)}\n</code></pre>\n`;
}

/** Scalars as written, lists of scalars joined, anything deeper as compact JSON. */
function cellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (value instanceof Date) return value.toISOString();
  if (Array.isArray(value) && value.every((item) => item === null || typeof item !== 'object')) {
    return value.map((item) => String(item ?? '')).join(', ');
  }
  if (typeof value === 'object') {
    try {
      return JSON.stringify(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}
