import type * as Monaco from 'monaco-editor';

/** A link's address in Markdown source, by offsets of the text. */
export interface SourceLink {
  readonly start: number;
  readonly end: number;
  readonly target: string;
}

// An inline link or picture's destination: "](dest)" or "](<dest>)", with an optional title after it.
const INLINE = /\]\(\s*(?:<([^<>\n]*)>|([^\s()<>]+))(?:\s+(?:"[^"\n]*"|'[^'\n]*'))?\s*\)/g;
// An autolink: "<https://...>" or "<mailto:...>".
const AUTOLINK = /<((?:https?|mailto):[^\s<>]+)>/gi;

/** The link destinations of Markdown source, in order: what Ctrl+click follows. */
export function markdownLinks(text: string): SourceLink[] {
  const links: SourceLink[] = [];
  for (const m of text.matchAll(INLINE)) {
    const target = m[1] ?? m[2];
    const offset = m.index + m[0].indexOf(target, 2);
    links.push({ start: offset, end: offset + target.length, target });
  }
  for (const m of text.matchAll(AUTOLINK)) {
    links.push({ start: m.index + 1, end: m.index + 1 + m[1].length, target: m[1] });
  }
  return links.sort((a, b) => a.start - b.start);
}

/** Links of this provider carry their address as written, under a scheme of ours. */
const LINK_SCHEME = 'ruvo-link';

/**
 * Ctrl+click on a link in the editor: the Markdown links of the text become the editor's links
 * (besides the web addresses it finds itself), and every link the editor would open goes to
 * `follow` with its address as written instead. Nothing opens on its own.
 */
export function installEditorLinks(monaco: typeof Monaco, follow: (href: string) => void): Monaco.IDisposable[] {
  const provider = monaco.languages.registerLinkProvider('markdown', {
    provideLinks: (model) => ({
      links: markdownLinks(model.getValue()).map((link) => {
        const from = model.getPositionAt(link.start);
        const to = model.getPositionAt(link.end);
        return {
          range: new monaco.Range(from.lineNumber, from.column, to.lineNumber, to.column),
          url: monaco.Uri.from({ scheme: LINK_SCHEME, path: '/', query: link.target }),
        };
      }),
    }),
  });
  const opener = monaco.editor.registerLinkOpener({
    open: (uri) => {
      follow(uri.scheme === LINK_SCHEME ? uri.query : uri.toString(true));
      return true;
    },
  });
  return [provider, opener];
}
