import type { ControlLabels } from './preview-sanitizer';

/** The class of the visually hidden outline a stand-in carries for assistive technology. */
export const SKELETON_CLASS = 'ruvo-skeleton';

/**
 * Marks a control of a skeleton with its position among its block's controls (links, copy
 * buttons, task check boxes, in document order); the real block's control at that position
 * (`blockControls`) is the one it stands for.
 */
export const TWIN_ATTRIBUTE = 'data-ruvo-twin';

/** The real block's controls that a skeleton names in the same order. */
export const BLOCK_CONTROLS = 'a, button[data-ruvo-copy], input[type="checkbox"]';

/** Elements kept as they are: they give a screen reader the block's structure. */
const KEPT = new Set([
  'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'p', 'ul', 'ol', 'li', 'blockquote', 'pre', 'hr',
  'table', 'thead', 'tbody', 'tr', 'th', 'td',
]);
const VOID = new Set(['input', 'img', 'br', 'hr']);
const TAG = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)((?:[^>"]|"[^"]*")*)>/g;
const ATTRIBUTE = /([^\s=/]+)(?:="([^"]*)")?/g;
const ENTITIES: Readonly<Record<string, string>> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

/** Text with the character references the renderers write read back. */
export function decodeEntities(text: string): string {
  if (!text.includes('&')) return text;
  return text.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, name: string) => {
    if (name[0] !== '#') return ENTITIES[name.toLowerCase()] ?? whole;
    const code = name[1] === 'x' || name[1] === 'X' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

function attributes(source: string): Map<string, string> {
  const found = new Map<string, string>();
  if (source.trim() === '') return found;
  for (const match of source.matchAll(ATTRIBUTE)) found.set(match[1].toLowerCase(), decodeEntities(match[2] ?? ''));
  return found;
}

interface Open {
  readonly tag: string;
  /** Where text and children go: the element made for this tag, or its parent's for a tag left out. */
  readonly into: Element;
  /** Inside a part the page hides from assistive technology (typeset math's drawing), or math's markup. */
  readonly quiet: boolean;
}

/**
 * What a screen reader needs of a block of the renderer's HTML, for a block not on the page yet:
 * its text, headings with their levels, lists, quotes, tables and code as text, and its controls
 * named as the real ones are (links, copy buttons, task check boxes), each marked with its
 * position so that acting on it can be passed on to the real control. No images, no
 * highlighting, no ids, no addresses: nothing of it is fetched or followed, and nothing in it
 * can clash with the document's own ids.
 *
 * The HTML is the renderer's own (raw HTML in a document is shown as text), so a scan of its tags
 * reads it: the skeleton is built with `createElement` and text nodes only, never parsed as markup.
 * Without `controls` the controls are named by their text, as the sanitiser leaves them then.
 */
export function buildSkeleton(document: Document, html: string, controls?: ControlLabels): Element {
  const root = document.createElement('div');
  root.className = SKELETON_CLASS;
  const stack: Open[] = [{ tag: '', into: root, quiet: false }];
  let text = '';
  let lastText = '';
  let twins = 0;
  let inPre = 0;
  const top = () => stack[stack.length - 1];
  const flush = () => {
    if (text === '') return;
    if (inPre > 0 || text.trim() !== '') top().into.appendChild(document.createTextNode(text));
    text = '';
  };
  const addText = (raw: string) => {
    if (top().quiet) return;
    const decoded = decodeEntities(raw);
    text += decoded;
    if (decoded.trim() !== '') lastText = decoded;
  };
  const control = (element: Element) => {
    element.setAttribute(TWIN_ATTRIBUTE, String(twins++));
    return element;
  };

  let at = 0;
  TAG.lastIndex = 0;
  for (let match = TAG.exec(html); match !== null; match = TAG.exec(html)) {
    if (match.index > at) addText(html.slice(at, match.index));
    at = TAG.lastIndex;
    const closing = match[1] === '/';
    const tag = match[2].toLowerCase();
    if (closing) {
      let index = stack.length - 1;
      while (index > 0 && stack[index].tag !== tag) index--;
      if (index === 0) continue;
      if (stack[index].into !== stack[index - 1].into) flush();
      if (tag === 'pre') inPre--;
      stack.length = index;
      continue;
    }
    const parent = top();
    const attrs = attributes(match[3]);
    if (parent.quiet) {
      // Math's own markup: only the TeX it keeps in an annotation is read.
      if (!VOID.has(tag) && !match[3].endsWith('/')) {
        stack.push({ tag, into: parent.into, quiet: !(tag === 'annotation' && attrs.get('aria-hidden') !== 'true') });
      }
      continue;
    }
    if (attrs.get('aria-hidden') === 'true' || tag === 'math') {
      stack.push({ tag, into: parent.into, quiet: true });
      continue;
    }
    let element: Element | null = null;
    if (tag === 'input') {
      if (attrs.get('type') === 'checkbox') {
        flush();
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.disabled = true;
        box.checked = attrs.has('checked');
        box.defaultChecked = box.checked;
        const label = attrs.get('aria-label');
        if (label) box.setAttribute('aria-label', label);
        parent.into.appendChild(control(box));
      }
      continue;
    }
    if (tag === 'img') {
      const alt = attrs.get('alt') ?? '';
      if (alt !== '') addText(alt);
      continue;
    }
    if (tag === 'br') {
      text += inPre > 0 ? '\n' : ' ';
      continue;
    }
    if (KEPT.has(tag)) {
      element = document.createElement(tag);
      if (tag === 'pre') inPre++;
    } else if (tag === 'a') {
      // No address: the real link is what gets followed. (An anchor still, which assistive
      // technology can activate: WebKit sends a click only to elements that take one.)
      element = control(document.createElement('a'));
      element.setAttribute('role', 'link');
      element.setAttribute('tabindex', '0');
      const number = attrs.get('class')?.includes('footnote-backref') ? /fnref(\d+)/.exec(attrs.get('href') ?? '')?.[1] : undefined;
      if (number !== undefined && controls) element.setAttribute('aria-label', controls.backToReference(number));
    } else if (tag === 'button' && attrs.has('data-ruvo-copy')) {
      element = control(document.createElement('button'));
      element.setAttribute('type', 'button');
      if (controls) element.setAttribute('aria-label', controls.copyCode(lastText.trim() || 'text'));
    }
    if (element === null) {
      stack.push({ tag, into: parent.into, quiet: false });
      continue;
    }
    flush();
    parent.into.appendChild(element);
    if (!VOID.has(tag)) stack.push({ tag, into: element, quiet: false });
  }
  if (at < html.length) addText(html.slice(at));
  stack.length = 1;
  flush();
  return root;
}
