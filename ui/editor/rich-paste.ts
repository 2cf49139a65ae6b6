/// <reference path="./turndown-plugin-gfm.d.ts" />
import type TurndownService from 'turndown';

let converter: Promise<TurndownService> | null = null;

/** Turndown with GitHub's tables, task lists and strikethrough, and the Markdown this editor writes. */
function load(): Promise<TurndownService> {
  converter ??= Promise.all([import('turndown'), import('turndown-plugin-gfm')]).then(([turndown, gfm]) => {
    const service = new turndown.default({
      headingStyle: 'atx',
      bulletListMarker: '-',
      codeBlockStyle: 'fenced',
      emDelimiter: '*',
      strongDelimiter: '**',
      linkStyle: 'inlined',
    });
    service.use(gfm.gfm);
    // A list item as writers type it: "- one", "2. two", the lines after it under its text.
    service.addRule('ruvoListItem', {
      filter: 'li',
      replacement: (content, node) => {
        const parent = node.parentNode as HTMLElement | null;
        let prefix = '- ';
        if (parent?.nodeName === 'OL') {
          const start = Number.parseInt(parent.getAttribute('start') ?? '1', 10);
          prefix = `${(Number.isFinite(start) ? start : 1) + Array.prototype.indexOf.call(parent.children, node)}. `;
        }
        const body = content.replace(/^\n+/, '').replace(/\n+$/, '\n').replace(/\n/gm, '\n' + ' '.repeat(prefix.length));
        return prefix + body + (node.nextSibling && !body.endsWith('\n') ? '\n' : '');
      },
    });
    // What a page puts around its content on the clipboard is not the user's text.
    service.remove(['style', 'script', 'noscript', 'title', 'meta', 'head']);
    return service;
  });
  converter.catch(() => (converter = null));
  return converter;
}

/**
 * Rich text from the clipboard as Markdown: headings, emphasis, links, lists, tables and code
 * survive. The HTML is sanitised first (no script, no event handlers) and parsed in an inert
 * document, so nothing it names is fetched.
 */
export async function htmlToMarkdown(html: string): Promise<string> {
  const [service, purify] = await Promise.all([load(), import('dompurify')]);
  const clean = purify.default(window).sanitize(html, { FORBID_TAGS: ['style', 'form', 'input', 'button'], RETURN_DOM: false }) as string;
  return service.turndown(clean).trim();
}
