import DOMPurify from 'dompurify';

/** Text of a blocked image, given the alternative text to show. */
export type BlockedImageLabel = (alt: string) => string;

/**
 * DOMPurify with its defaults plus one rule: an image is kept only when its
 * source is an inline `data:` address. Anything else (relative paths, local
 * files, web addresses) is replaced by a short note, so the preview never
 * fetches an image.
 */
export function createPreviewSanitizer(blockedLabel: BlockedImageLabel): (html: string) => string {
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
  return (html: string) => purifier.sanitize(html) as unknown as string;
}
