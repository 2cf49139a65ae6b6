import { decodeEntities } from './accessible-skeleton';
import type { ToNodes } from './block-patch';

/** The class of a stand-in for a block whose HTML has not been sanitised yet. */
export const DEFERRED_CLASS = 'ruvo-deferred';

const HEADING = /^<h([1-6])[\s>]/;

/**
 * A heading block as a screen reader finds it before it is sanitised: its level, and its text
 * with the markup taken out and the renderer's character references read. Null for other blocks.
 */
export function standInHeading(html: string): { text: string; level: number } | null {
  const heading = HEADING.exec(html);
  if (heading === null) return null;
  const text = decodeEntities(html.replace(/<[^>]*>/g, ' ')).replace(/\s+/g, ' ').trim();
  return { text, level: Number(heading[1]) };
}

/** A vertical span in the page's client coordinates. */
export interface Band {
  readonly top: number;
  readonly bottom: number;
}

/** Where the preview's scroll container shows content, and how tall a block of text will be. */
export interface DeferredViewport {
  /** The visible part of the scroll container; null when it is not laid out (nothing is visible). */
  visible(): Band | null;
  /** Where an element is now. */
  bounds(element: Element): Band;
  /** Scrolls the content by `delta` pixels (positive: further down). */
  scrollBy(delta: number): void;
  /**
   * Heights for blocks of HTML not yet on the page, in pixels, as the page is
   * laid out now. Asked for again only after `resized`: measuring forces a layout.
   */
  estimator(): (html: string) => number;
}

interface Waiting {
  readonly html: string;
  /** The group the painter holds for this block: replaced in place by the real nodes. */
  readonly group: Node[];
}

/** Makes what a stand-in shows assistive technology of its block (`buildSkeleton`). */
export type SkeletonMaker = (html: string) => Element;

/** Runs `run` when the page has time to spare, telling it how much is left (in ms). */
export type IdleSlices = (run: (timeLeft: () => number) => void) => void;

export interface Skeletons {
  readonly make: SkeletonMaker;
  readonly idle: IdleSlices;
  /** Whether stand-ins made now get skeletons; when not, a heading's stand-in stays a named heading. */
  readonly wanted?: () => boolean;
}

/**
 * Sanitises a block only when it comes near the view. Until then the block is
 * a stand-in element of an estimated height that holds no markup of the
 * document at all. With `Skeletons`, a stand-in is given, in idle time after
 * the paint, a visually hidden skeleton of the block's text and controls, so
 * that a screen reader reads and lists the whole of a long document; until it
 * has one, a heading's stand-in is a heading of its level named by its text.
 * (Built during the paint, the skeletons of 2 MiB kept the preview from
 * settling for about 4 s longer.) `reveal` sanitises (with the same sanitiser, in one pass
 * per call) every stand-in within one screen of the visible part and swaps
 * it for the real nodes. Called on every scroll, resize and paint, before the
 * frame is drawn, so no stand-in is ever seen while the view rests, and
 * scrolling by up to a screen per frame never reaches one.
 *
 * A long document therefore costs its rendering plus a screen or three of
 * sanitising when it changes, instead of sanitising all of it.
 */
export class DeferredBlocks {
  private readonly waiting = new WeakMap<Element, Waiting>();
  /** Stand-ins on the page, in document order; the collection follows the page by itself. */
  private readonly standIns: HTMLCollectionOf<Element>;
  private estimate: ((html: string) => number) | null = null;
  /** Stand-ins still without a skeleton, in the order they were made, from `unbuiltAt` on. */
  private unbuilt: Element[] = [];
  private unbuiltAt = 0;
  private buildQueued = false;

  constructor(
    private readonly container: Element,
    private readonly sanitise: ToNodes,
    private readonly viewport: DeferredViewport,
    private readonly skeletons?: Skeletons,
  ) {
    this.standIns = container.getElementsByClassName(DEFERRED_CLASS);
  }

  /** A `ToNodes` for the painter: a stand-in per block, each group to be filled in later in place. */
  readonly toNodes: ToNodes = (htmls) => {
    const estimate = (this.estimate ??= this.viewport.estimator());
    const skeletons = this.skeletons !== undefined && (this.skeletons.wanted?.() ?? true);
    const groups = htmls.map((html) => {
      if (html === '') return [];
      const standIn = this.container.ownerDocument.createElement('div');
      standIn.className = DEFERRED_CLASS;
      standIn.style.height = `${Math.round(estimate(html))}px`;
      const heading = standInHeading(html);
      if (heading !== null) {
        standIn.setAttribute('role', 'heading');
        standIn.setAttribute('aria-level', String(heading.level));
        standIn.setAttribute('aria-label', heading.text);
      }
      if (skeletons) this.unbuilt.push(standIn);
      const group: Node[] = [standIn];
      this.waiting.set(standIn, { html, group });
      return group;
    });
    this.queueSkeletons();
    return groups;
  };

  /** How many stand-ins on the page wait for their skeleton. */
  get unskeletoned(): number {
    let count = 0;
    for (let i = this.unbuiltAt; i < this.unbuilt.length; i++) if (this.waiting.has(this.unbuilt[i]) && this.container.contains(this.unbuilt[i])) count++;
    return count;
  }

  /**
   * Gives stand-ins their skeletons, top first, while `timeLeft()` says there is time; then asks
   * for another idle slice while any are left. A stand-in taken off the page meanwhile is passed over.
   */
  buildSkeletons(timeLeft: () => number): void {
    const make = this.skeletons?.make;
    if (!make) return;
    while (this.unbuiltAt < this.unbuilt.length && timeLeft() > 0) {
      const standIn = this.unbuilt[this.unbuiltAt++];
      const entry = this.waiting.get(standIn);
      // A long document's stand-ins may sit in runs of blocks.
      if (!entry || !this.container.contains(standIn)) continue;
      // The skeleton holds the heading now.
      standIn.removeAttribute('role');
      standIn.removeAttribute('aria-level');
      standIn.removeAttribute('aria-label');
      standIn.appendChild(make(entry.html));
    }
    if (this.unbuiltAt < this.unbuilt.length) {
      this.queueSkeletons();
      return;
    }
    this.unbuilt = [];
    this.unbuiltAt = 0;
  }

  private queueSkeletons(): void {
    if (!this.skeletons || this.buildQueued || this.unbuiltAt === this.unbuilt.length) return;
    this.buildQueued = true;
    this.skeletons.idle((timeLeft) => {
      this.buildQueued = false;
      this.buildSkeletons(timeLeft);
    });
  }

  /** The view changed size: stand-ins made from now on are measured for the new size. */
  resized(): void {
    this.estimate = null;
  }

  /** How many stand-ins remain on the page. */
  get pending(): number {
    return this.standIns.length;
  }

  /**
   * Sanitises the stand-ins within a screen of the view (repeating while real
   * heights pull more of them in); returns how many blocks it put on the page.
   */
  reveal(): number {
    let total = 0;
    // Each round takes stand-ins away; with estimates near the truth one or two rounds settle it.
    for (let round = 0; round < 32; round++) {
      const visible = this.viewport.visible();
      if (!visible || this.standIns.length === 0) break;
      const screen = visible.bottom - visible.top;
      const near = { top: visible.top - screen, bottom: visible.bottom + screen };
      const picked = this.inBand(near);
      if (picked.length === 0) break;
      // Blocks below the top of the view first; those above it then change
      // the height above the view, which is taken back by scrolling, so what
      // the reader looks at stays where it is.
      const above = picked.filter((standIn) => this.viewport.bounds(standIn).bottom <= visible.top);
      this.fill(picked.slice(above.length));
      if (above.length > 0) {
        const anchor = elementAfter(above[above.length - 1], this.container);
        const before = anchor ? this.viewport.bounds(anchor).top : 0;
        this.fill(above);
        const moved = anchor ? this.viewport.bounds(anchor).top - before : 0;
        if (Math.abs(moved) >= 1) this.viewport.scrollBy(moved);
      }
      total += picked.length;
    }
    return total;
  }

  /** Sanitises the stand-ins whose HTML `matches`; returns how many. */
  revealWhere(matches: (html: string) => boolean): number {
    const picked = Array.from(this.standIns).filter((standIn) => {
      const entry = this.waiting.get(standIn);
      return entry !== undefined && matches(entry.html);
    });
    this.fill(picked);
    return picked.length;
  }

  /** Sanitises one stand-in now; the nodes that took its place (none when it was not waiting). */
  revealStandIn(standIn: Element): readonly Node[] {
    const entry = this.waiting.get(standIn);
    if (!entry) return [];
    this.fill([standIn]);
    return entry.group;
  }

  /** Sanitises every stand-in left. */
  revealAll(): number {
    return this.revealWhere(() => true);
  }

  /** Stand-ins overlapping `band`: found by halving, since they lie top to bottom in page order. */
  private inBand(band: Band): Element[] {
    const list = this.standIns;
    let low = 0;
    let high = list.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (this.viewport.bounds(list[mid]).bottom < band.top) low = mid + 1;
      else high = mid;
    }
    const picked: Element[] = [];
    for (let i = low; i < list.length; i++) {
      const bounds = this.viewport.bounds(list[i]);
      if (bounds.top > band.bottom) break;
      picked.push(list[i]);
    }
    return picked;
  }

  private fill(standIns: readonly Element[]): void {
    const entries = standIns.map((standIn) => this.waiting.get(standIn)!);
    if (entries.length === 0) return;
    const groups = this.sanitise(entries.map((entry) => entry.html));
    entries.forEach((entry, index) => {
      const standIn = entry.group[0] as Element;
      const nodes = groups[index];
      standIn.replaceWith(...nodes);
      entry.group.splice(0, entry.group.length, ...nodes);
      this.waiting.delete(standIn);
    });
  }
}

/** The element after `element` in page order, outside it and inside `container`: a block may end a run. */
function elementAfter(element: Element, container: Element): Element | null {
  for (let at: Element | null = element; at !== null && at !== container; at = at.parentElement) {
    if (at.nextElementSibling) return at.nextElementSibling;
  }
  return null;
}

/**
 * The viewport of a scroll container holding preview blocks. A block's
 * estimate follows the text it holds at the container's width and line
 * height: a line per line of a code block, a line per item or table row, and
 * wrapped lines for prose.
 */
export function scrollViewport(
  host: HTMLElement,
  content: HTMLElement,
  scrollTo: (top: number) => void = (top) => (host.scrollTop = top),
): DeferredViewport {
  return {
    visible() {
      if (host.clientHeight === 0) return null;
      const rect = host.getBoundingClientRect();
      return { top: rect.top, bottom: rect.bottom };
    },
    bounds(element) {
      const rect = element.getBoundingClientRect();
      return { top: rect.top, bottom: rect.bottom };
    },
    scrollBy(delta) {
      scrollTo(host.scrollTop + delta);
    },
    estimator() {
      const style = getComputedStyle(content);
      const fontSize = parseFloat(style.fontSize) || 15;
      const lineHeight = parseFloat(style.lineHeight) || fontSize * 1.75;
      // The padding is not text: the width prose wraps at is the content box's.
      const width = Math.max(1, content.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0));
      return (html) => estimateHeight(html, width, lineHeight, fontSize * 0.5);
    },
  };
}

/** The height of a block of HTML laid out `width` pixels wide: lines of text times the line height, plus a margin. */
export function estimateHeight(html: string, width: number, lineHeight: number, charWidth: number): number {
  const perLine = Math.max(8, Math.floor(width / charWidth));
  if (html.includes('<pre')) {
    // Code keeps its lines; a block adds its padding and a toolbar line.
    return (count(html, '\n') + 2) * lineHeight * 0.85;
  }
  const text = html.length - markupLength(html);
  const rows = count(html, '<li') + count(html, '<tr');
  const heading = /^<h[1-6]/.test(html) ? 1.5 : 1;
  return (Math.max(1, Math.ceil(text / perLine)) + rows) * lineHeight * heading + lineHeight;
}

function count(text: string, part: string): number {
  let found = 0;
  for (let at = text.indexOf(part); at !== -1; at = text.indexOf(part, at + part.length)) found++;
  return found;
}

/** Characters inside tags: an estimate's text is what is left. */
function markupLength(html: string): number {
  let length = 0;
  for (let open = html.indexOf('<'); open !== -1; ) {
    const close = html.indexOf('>', open);
    if (close === -1) break;
    length += close - open + 1;
    open = html.indexOf('<', close);
  }
  return length;
}
