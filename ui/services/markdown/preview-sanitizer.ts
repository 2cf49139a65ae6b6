import DOMPurify, { Config } from 'dompurify';
import { isRemoteSource } from './local-image-path';

/** Text of a blocked image, given the alternative text to show. */
export type BlockedImageLabel = (alt: string) => string;

/** Accessible names of the preview's own controls, in the interface language. */
export interface ControlLabels {
  /** A code block's copy button, given the block's language word ("js", "text"). */
  copyCode(language: string): string;
  /** A footnote's link back to where it is referenced, given the footnote's number. */
  backToReference(number: string): string;
}

export interface PreviewSanitizer {
  /** The sanitised HTML of a whole document. */
  toHtml(html: string): string;
  /** Sanitised nodes for each of several HTML pieces, from one pass over all of them. */
  toNodeGroups(htmls: readonly string[]): Node[][];
  /** Sanitised nodes of a diagram drawn as SVG. */
  toSvgNodes(svg: string): Node[];
}

const GROUP_ATTRIBUTE = 'data-ruvo-group';

/**
 * The preview's own markup. Ids and names the document makes (heading ids,
 * footnote anchors) get the prefix "user-content-", as on the common code
 * hosts: a heading called "Title" or "Forms" then neither loses its id to the
 * clobbering guard nor collides with an id of the application.
 *
 * Typeset math needs two MathML elements beyond the defaults: KaTeX keeps a
 * formula's TeX in `<semantics>` with a text-only `<annotation>`, which
 * assistive technology and copying read; without them the TeX would spill out
 * as loose text. (`annotation-xml`, which may hold HTML, stays out.)
 */
const DOCUMENT: Config = { SANITIZE_NAMED_PROPS: true, ADD_TAGS: ['semantics', 'annotation'], ADD_ATTR: ['encoding'] };
/** A diagram: SVG only. Its ids stay as drawn, since its own markers and styles refer to them. */
const DIAGRAM: Config = { USE_PROFILES: { svg: true, svgFilters: true }, RETURN_DOM_FRAGMENT: true };

/** On a blocked image's note: the source and the alternative text the image had. */
export const BLOCKED_SOURCE_ATTRIBUTE = 'data-ruvo-src';
export const BLOCKED_ALT_ATTRIBUTE = 'data-ruvo-alt';

/**
 * Names the copy button of a code block after what it copies, and a footnote's back-link after
 * the reference it leads to ("↩" alone reads as nothing). True when `node` was one of them.
 */
function nameControl(node: Element, controls: ControlLabels): boolean {
  if (node.nodeName === 'BUTTON' && node.hasAttribute('data-ruvo-copy')) {
    const language = node.previousElementSibling?.textContent?.trim() || 'text';
    node.setAttribute('aria-label', controls.copyCode(language));
    return true;
  }
  if (node.nodeName === 'A' && node.classList.contains('footnote-backref')) {
    const number = /fnref(\d+)/.exec(node.getAttribute('href') ?? '')?.[1];
    if (number !== undefined) node.setAttribute('aria-label', controls.backToReference(number));
    return true;
  }
  return false;
}

/** The prefix the sanitiser gives the document's ids. */
export const DOCUMENT_ID_PREFIX = 'user-content-';

/**
 * DOMPurify with its defaults plus one rule: an image is kept only when its
 * source is an inline `data:` address. Anything else (relative paths, local
 * files, web addresses) is replaced by a short note in HTML, and dropped from
 * a diagram's SVG, so the preview never fetches an image. The note of a
 * source without a scheme or host keeps that source and the alternative text:
 * it may be the user's own picture, which the page can put back from bytes it
 * read itself.
 */
export function createPreviewSanitizer(blockedLabel: BlockedImageLabel, controls?: ControlLabels): PreviewSanitizer {
  const purifier = DOMPurify(window);
  purifier.addHook('afterSanitizeAttributes', (node: Element) => {
    if (controls !== undefined && nameControl(node, controls)) return;
    if (node.nodeName === 'image') {
      const href = node.getAttribute('href') ?? node.getAttribute('xlink:href') ?? '';
      if (!href.startsWith('data:')) node.remove();
      return;
    }
    if (node.nodeName !== 'IMG') return;
    const src = node.getAttribute('src') ?? '';
    if (src.startsWith('data:')) return;
    const alt = node.getAttribute('alt') ?? '';
    const span = node.ownerDocument.createElement('span');
    span.className = 'ruvo-blocked-image';
    span.textContent = blockedLabel(alt !== '' ? alt : src !== '' ? src : 'image');
    // The page may later show the user's own picture in its place (local-images.ts).
    if (!isRemoteSource(src)) {
      span.setAttribute(BLOCKED_SOURCE_ATTRIBUTE, src);
      if (alt !== '') span.setAttribute(BLOCKED_ALT_ATTRIBUTE, alt);
    }
    node.replaceWith(span);
  });
  const fragment = (html: string) =>
    purifier.sanitize(html, { ...DOCUMENT, RETURN_DOM_FRAGMENT: true }) as unknown as DocumentFragment;
  return {
    toHtml: (html) => purifier.sanitize(html, DOCUMENT) as unknown as string,
    toNodeGroups(htmls) {
      if (htmls.length === 0) return [];
      // Each piece travels in its own wrapper so one pass can sanitise them all
      // and the pieces can be told apart afterwards.
      const wrapped = htmls.map((html) => `<div ${GROUP_ATTRIBUTE}="">${html}</div>`).join('');
      const groups = Array.from(fragment(wrapped).children, (wrapper) => Array.from(wrapper.childNodes));
      if (groups.length === htmls.length) return groups;
      // Only a piece that closes its wrapper early could get here; sanitise one by one.
      return htmls.map((html) => Array.from(fragment(html).childNodes));
    },
    toSvgNodes(svg) {
      return Array.from((purifier.sanitize(svg, DIAGRAM) as unknown as DocumentFragment).childNodes);
    },
  };
}
