import DOMPurify from 'dompurify';

/** Text of a blocked image, given the alternative text to show. */
export type BlockedImageLabel = (alt: string) => string;

export interface PreviewSanitizer {
  /** The sanitised HTML of a whole document. */
  toHtml(html: string): string;
  /** Sanitised nodes for each of several HTML pieces, from one pass over all of them. */
  toNodeGroups(htmls: readonly string[]): Node[][];
}

const GROUP_ATTRIBUTE = 'data-ruvo-group';

/**
 * DOMPurify with its defaults plus one rule: an image is kept only when its
 * source is an inline `data:` address. Anything else (relative paths, local
 * files, web addresses) is replaced by a short note, so the preview never
 * fetches an image.
 */
export function createPreviewSanitizer(blockedLabel: BlockedImageLabel): PreviewSanitizer {
  const purifier = DOMPurify(window);
  purifier.addHook('afterSanitizeAttributes', (node: Element) => {
    if (node.nodeName !== 'IMG') return;
    const src = node.getAttribute('src') ?? '';
    if (src.startsWith('data:')) return;
    const alt = node.getAttribute('alt') ?? '';
    const span = node.ownerDocument.createElement('span');
    span.className = 'ruvo-blocked-image';
    span.textContent = blockedLabel(alt !== '' ? alt : src !== '' ? src : 'image');
    node.replaceWith(span);
  });
  return {
    toHtml: (html) => purifier.sanitize(html) as unknown as string,
    toNodeGroups(htmls) {
      if (htmls.length === 0) return [];
      // Each piece travels in its own wrapper so one pass can sanitise them all
      // and the pieces can be told apart afterwards.
      const wrapped = htmls.map((html) => `<div ${GROUP_ATTRIBUTE}="">${html}</div>`).join('');
      const fragment = purifier.sanitize(wrapped, { RETURN_DOM_FRAGMENT: true }) as unknown as DocumentFragment;
      const groups = Array.from(fragment.children, (wrapper) => Array.from(wrapper.childNodes));
      if (groups.length === htmls.length) return groups;
      // Only a piece that closes its wrapper early could get here; sanitise one by one.
      return htmls.map((html) => {
        const one = purifier.sanitize(html, { RETURN_DOM_FRAGMENT: true }) as unknown as DocumentFragment;
        return Array.from(one.childNodes);
      });
    },
  };
}
