import GithubSlugger from 'github-slugger';
import type { StateCore, Token } from 'markdown-it';

/**
 * Gives every heading an id made from its text the way the common code hosts
 * make it (lower case, punctuation dropped, blanks as dashes, "-1", "-2" for
 * repeats), so links such as `[see](#install)` find it.
 *
 * Runs on the block tokens, before inline parsing, because a heading's id
 * depends on every heading above it: the block renderer renders blocks one at
 * a time, but this rule sees the whole document. The heading's text comes from
 * an inline parse of its own content with a scratch environment, so counting
 * it here leaves footnote numbering and the like untouched.
 */
export function headingIdsRule(state: StateCore): void {
  const slugger = new GithubSlugger();
  const tokens = state.tokens;
  for (let i = 0; i < tokens.length - 1; i++) {
    if (tokens[i].type !== 'heading_open') continue;
    const children: Token[] = [];
    state.md.inline.parse(tokens[i + 1].content, state.md, { references: state.env['references'] }, children);
    const text = plainText(children);
    const slug = slugger.slug(text);
    if (slug !== '') tokens[i].attrSet('id', slug);
    // The outline lists headings by this text without another inline parse.
    tokens[i].meta = { ...(tokens[i].meta as object | null), headingText: text.trim() };
  }
}

function plainText(tokens: readonly Token[]): string {
  let text = '';
  for (const token of tokens) {
    switch (token.type) {
      case 'text':
      case 'code_inline':
      case 'math_inline':
        text += token.content;
        break;
      case 'softbreak':
      case 'hardbreak':
        text += ' ';
        break;
    }
  }
  return text;
}
