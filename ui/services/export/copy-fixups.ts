import { mimeType } from '../../session/file-types';
import { localImagePath } from '../markdown/local-image-path';
import { BLOCKED_ALT_ATTRIBUTE, BLOCKED_SOURCE_ATTRIBUTE, DOCUMENT_ID_PREFIX } from '../markdown/preview-sanitizer';

/** Reads a picture's bytes; rejects when the file cannot be read. */
export type PictureReader = (path: string) => Promise<ArrayBuffer>;

function dataUrl(bytes: ArrayBuffer, type: string): string {
  const view = new Uint8Array(bytes);
  let binary = '';
  // In slices: one call per byte would be slow, one call for all of them can overflow the stack.
  for (let i = 0; i < view.length; i += 0x8000) binary += String.fromCharCode(...view.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(binary)}`;
}

/**
 * Puts the document's own pictures (those beside it, which the sanitiser left as notes) into
 * the copy as `data:` addresses, so a print shows them and an exported page carries them with
 * it. A picture that cannot be read keeps its note.
 */
export async function embedLocalPictures(content: HTMLElement, documentPath: string | null, read: PictureReader): Promise<void> {
  const notes = [...content.querySelectorAll<HTMLElement>(`span.ruvo-blocked-image[${BLOCKED_SOURCE_ATTRIBUTE}]`)];
  const urls = new Map<string, Promise<string | null>>();
  await Promise.all(
    notes.map(async (note) => {
      const path = localImagePath(note.getAttribute(BLOCKED_SOURCE_ATTRIBUTE) ?? '', documentPath);
      if (path === null) return;
      if (!urls.has(path)) urls.set(path, read(path).then((bytes) => dataUrl(bytes, mimeType(path)), () => null));
      const url = await urls.get(path)!;
      if (url === null) return;
      const image = note.ownerDocument.createElement('img');
      image.src = url;
      image.alt = note.getAttribute(BLOCKED_ALT_ATTRIBUTE) ?? '';
      note.replaceWith(image);
      // A print lays the page out at once: the picture must be decoded by then.
      await image.decode().catch(() => undefined);
    }),
  );
}

/**
 * The page's own links (`#fn1`, `#a-heading`) point at ids the sanitiser prefixed
 * (`user-content-fn1`); in the preview a click handler bridges the two, in a saved page nothing
 * does, so the links are pointed at the ids as they are.
 */
export function pointLinksAtPrefixedIds(content: HTMLElement): void {
  for (const link of content.querySelectorAll<HTMLAnchorElement>('a[href^="#"]')) {
    const raw = link.getAttribute('href')!.slice(1);
    let name = raw;
    try {
      name = decodeURIComponent(raw);
    } catch {
      // A malformed escape is looked up as written.
    }
    if (name === '' || name.startsWith(DOCUMENT_ID_PREFIX) || content.querySelector(`[id="${CSS.escape(name)}"]`)) continue;
    if (content.querySelector(`[id="${CSS.escape(DOCUMENT_ID_PREFIX + name)}"]`)) link.setAttribute('href', `#${DOCUMENT_ID_PREFIX}${raw}`);
  }
}

/**
 * For paper: each task box becomes a drawn box, ticked or not (a print leaves an unticked form
 * control out), and each heading is kept on one page with the block after it (WebKit's pages
 * ignore `break-after: avoid`, but not a block that may not break inside).
 */
export function prepareForPaper(content: HTMLElement, labels: { readonly done: string; readonly open: string }): void {
  for (const box of content.querySelectorAll<HTMLInputElement>('input[type="checkbox"]')) {
    const drawn = box.ownerDocument.createElement('span');
    drawn.className = 'ruvo-task-box';
    drawn.setAttribute('role', 'img');
    drawn.setAttribute('aria-label', box.checked ? labels.done : labels.open);
    drawn.textContent = box.checked ? '\u2611' : '\u2610';
    box.replaceWith(drawn);
  }
  for (const heading of content.querySelectorAll<HTMLElement>('h1, h2, h3, h4, h5, h6')) {
    const next = heading.nextElementSibling;
    if (!next || heading.parentElement?.classList.contains('ruvo-keep-together')) continue;
    const keep = heading.ownerDocument.createElement('div');
    keep.className = 'ruvo-keep-together';
    heading.replaceWith(keep);
    keep.append(heading, next);
  }
}
