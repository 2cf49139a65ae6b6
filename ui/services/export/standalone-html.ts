import DOMPurify, { Config } from 'dompurify';

/** What one exported page is made of. */
export interface StandaloneHtmlParts {
  /** The rendered document, as the preview shows it (diagrams drawn). */
  readonly body: string;
  readonly title: string;
  /** The document's language for `<html lang>`: the UI's language. */
  readonly lang: string;
  /** The preview's stylesheet, its colours given as values. */
  readonly styles: string;
  /** KaTeX's stylesheet; it goes in only when the body has typeset math. */
  readonly mathStyles: string | null;
}

/**
 * The rendered document is sanitised again on its way out: the file is opened later by any
 * browser, with nothing of the application's own policy around it. SVG (diagrams) and MathML
 * (formulas) stay; the preview's own controls (the copy buttons) go, since nothing runs there to
 * answer them.
 */
const EXPORT: Config = {
  ADD_TAGS: ['semantics', 'annotation'],
  ADD_ATTR: ['encoding'],
  RETURN_DOM_FRAGMENT: true,
};

/** The sanitised HTML of a rendered document, fit to be saved on its own. */
export function sanitizeForExport(html: string): string {
  const fragment = DOMPurify(window).sanitize(html, EXPORT) as unknown as DocumentFragment;
  for (const button of Array.from(fragment.querySelectorAll('button'))) button.remove();
  const holder = document.createElement('div');
  holder.append(fragment);
  return holder.innerHTML;
}

/** Whether a rendered document holds typeset math, which needs KaTeX's stylesheet. */
export function usesMath(html: string): boolean {
  return /class="katex[\s"]/.test(html);
}

/**
 * The page's title: the text of the document's first heading, else the file's name without its
 * extension, else `untitled`.
 */
export function exportTitle(html: string, path: string | null, untitled: string): string {
  const holder = document.createElement('template');
  holder.innerHTML = html;
  const heading = holder.content.querySelector('h1, h2, h3, h4, h5, h6');
  const text = heading?.textContent?.replace(/\s+/g, ' ').trim() ?? '';
  if (text !== '') return text;
  return exportBaseName(path) ?? untitled;
}

/** The file name an export is proposed under: the document's name with ".html". */
export function exportFileName(path: string | null, untitled: string): string {
  return `${exportBaseName(path) ?? untitled}.html`;
}

/** The document's file name without its extension; null while it is untitled. */
export function exportBaseName(path: string | null): string | null {
  const name = path?.split('/').pop() ?? '';
  const dot = name.lastIndexOf('.');
  const base = dot > 0 ? name.slice(0, dot) : name;
  return base !== '' ? base : null;
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** A stylesheet may not close the element it sits in. */
function styleElement(css: string): string {
  return `<style>\n${css.replace(/<\/style/gi, '<\\/style')}\n</style>\n`;
}

/**
 * One standalone HTML file: the sanitised document with its styles inlined, KaTeX's only when
 * there is math. Nothing in it runs script or loads anything from elsewhere that the document
 * itself did not link.
 */
export function buildStandaloneHtml(parts: StandaloneHtmlParts): string {
  const body = sanitizeForExport(parts.body);
  const math = parts.mathStyles !== null && usesMath(body) ? styleElement(parts.mathStyles) : '';
  return (
    '<!DOCTYPE html>\n' +
    `<html lang="${escapeText(parts.lang)}">\n<head>\n<meta charset="utf-8">\n` +
    '<meta name="viewport" content="width=device-width, initial-scale=1">\n' +
    '<meta name="generator" content="Ruvo">\n' +
    `<title>${escapeText(parts.title)}</title>\n` +
    styleElement(parts.styles) +
    math +
    `</head>\n<body>\n<main class="ruvo-preview">\n${body}\n</main>\n</body>\n</html>\n`
  );
}
