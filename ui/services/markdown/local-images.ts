import { mimeType } from '../../session/file-types';
import { localImagePath } from './local-image-path';
import { BLOCKED_ALT_ATTRIBUTE, BLOCKED_SOURCE_ATTRIBUTE } from './preview-sanitizer';

/** Where the pictures' bytes come from: the session's scoped file commands. */
export interface LocalImageFiles {
  /** Changes whenever the file's bytes change. */
  fingerprint(path: string): Promise<string>;
  read(path: string): Promise<ArrayBuffer>;
}

/** Object addresses for bytes; the page's own `URL` unless a test replaces it. */
export interface ObjectUrls {
  create(blob: Blob): string;
  revoke(url: string): void;
}

/** Tells when elements come near the visible part of `root`. */
export type VisibilityWatch = (root: HTMLElement, onVisible: (element: Element) => void) => {
  observe(element: Element): void;
  disconnect(): void;
};

export interface LocalImagesDeps {
  readonly files: LocalImageFiles;
  /** The text of the button that turns the setting on. */
  readonly showLabel: () => string;
  readonly urls?: ObjectUrls;
  readonly watch?: VisibilityWatch;
}

/** How the pictures of the current render are to be shown. */
export interface LocalImageState {
  /** The document's own path; null while it is untitled. */
  readonly documentPath: string | null;
  /** The user's pictures are shown (the setting is on, and there is a file system). */
  readonly enabled: boolean;
  /** Blocked pictures offer to turn the setting on. */
  readonly offer: boolean;
}

/** Marks the button inside a blocked picture's note. */
export const SHOW_IMAGES_ATTRIBUTE = 'data-ruvo-show-images';

const PAGE_URLS: ObjectUrls = { create: (blob) => URL.createObjectURL(blob), revoke: (url) => URL.revokeObjectURL(url) };

/** Pictures start loading a little before they scroll into view. */
const intersectionWatch: VisibilityWatch = (root, onVisible) => {
  if (typeof IntersectionObserver === 'undefined') {
    return { observe: (element) => onVisible(element), disconnect: () => undefined };
  }
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        observer.unobserve(entry.target);
        onVisible(entry.target);
      }
    },
    { root, rootMargin: '512px 0px' },
  );
  return observer;
};

interface Shown {
  readonly fingerprint: string;
  readonly url: string;
}

/**
 * The user's own pictures in the preview. The sanitiser leaves a note where
 * each picture was; after a render is painted, this puts the picture back in
 * place of the note, from bytes read through the scoped file commands and
 * shown from an object address. It never delays a paint: a note is loaded
 * only once it comes near the visible part of the preview.
 *
 * Every render looks again: a picture whose file changed is read again, and
 * an address no picture on the page uses any more is released. Each file has
 * at most one address, shared by every picture that shows it.
 */
export class LocalImages {
  private readonly urls: ObjectUrls;
  private readonly shown = new Map<string, Shown>();
  /** The note each picture replaced, to put back when the setting is turned off. */
  private readonly notes = new WeakMap<HTMLImageElement, HTMLElement>();
  private visibility: ReturnType<VisibilityWatch> | null = null;
  /** Notes the current watch already observes. */
  private watched = new WeakSet<Element>();
  private content: HTMLElement | null = null;
  private state: LocalImageState = { documentPath: null, enabled: false, offer: false };
  /** Counts updates: work started for an older one is dropped. */
  private generation = 0;

  constructor(private readonly deps: LocalImagesDeps) {
    this.urls = deps.urls ?? PAGE_URLS;
  }

  /** After a render is painted, or when the state changed. */
  update(content: HTMLElement, scrollRoot: HTMLElement, state: LocalImageState): void {
    const generation = ++this.generation;
    this.content = content;
    this.state = state;
    this.visibility?.disconnect();
    this.visibility = null;
    if (!state.enabled) {
      for (const image of this.images()) this.putNoteBack(image);
      this.release();
      for (const note of this.notesOnPage()) this.setOffer(note, state.offer && this.pathOf(note) !== null);
      return;
    }
    this.release();
    for (const image of this.images()) void this.refresh(image, generation);
    this.visibility = (this.deps.watch ?? intersectionWatch)(scrollRoot, (note) => void this.load(note as HTMLElement, generation));
    this.watched = new WeakSet();
    this.watchNotes();
  }

  /**
   * Blocks came onto the page since the last update (the preview puts blocks near the view in as
   * the reader scrolls): their notes get the current state. Pictures already shown are not read
   * again; that is the next paint's job.
   */
  added(): void {
    if (!this.content) return;
    if (this.state.enabled) this.watchNotes();
    else for (const note of this.notesOnPage()) this.setOffer(note, this.state.offer && this.pathOf(note) !== null);
  }

  private watchNotes(): void {
    const watch = this.visibility;
    if (!watch) return;
    for (const note of this.notesOnPage()) {
      if (this.watched.has(note)) continue;
      this.watched.add(note);
      this.setOffer(note, false);
      if (this.pathOf(note) !== null) watch.observe(note);
    }
  }

  /** Releases every address; the component is going away. */
  dispose(): void {
    this.generation++;
    this.visibility?.disconnect();
    this.visibility = null;
    for (const { url } of this.shown.values()) this.urls.revoke(url);
    this.shown.clear();
  }

  private notesOnPage(): HTMLElement[] {
    return this.content ? [...this.content.querySelectorAll<HTMLElement>(`span.ruvo-blocked-image[${BLOCKED_SOURCE_ATTRIBUTE}]`)] : [];
  }

  private images(): HTMLImageElement[] {
    return this.content ? [...this.content.querySelectorAll<HTMLImageElement>(`img[${BLOCKED_SOURCE_ATTRIBUTE}]`)] : [];
  }

  /** Still on the page: a newer paint may have replaced the block it was in. */
  private onPage(element: Element): boolean {
    return this.content?.contains(element) ?? false;
  }

  private pathOf(element: Element): string | null {
    return localImagePath(element.getAttribute(BLOCKED_SOURCE_ATTRIBUTE) ?? '', this.state.documentPath);
  }

  private setOffer(note: HTMLElement, offer: boolean): void {
    const button = note.querySelector(`button[${SHOW_IMAGES_ATTRIBUTE}]`);
    if (!offer) {
      button?.remove();
      return;
    }
    if (button) return;
    const created = note.ownerDocument.createElement('button');
    created.type = 'button';
    created.setAttribute(SHOW_IMAGES_ATTRIBUTE, '');
    created.textContent = this.deps.showLabel();
    note.append(created);
  }

  /** Shows the picture a visible note stands for, if the file can be read. */
  private async load(note: HTMLElement, generation: number): Promise<void> {
    const path = this.pathOf(note);
    if (path === null) return;
    const url = await this.urlFor(path, generation);
    if (url === null || generation !== this.generation || !this.onPage(note)) return;
    const image = note.ownerDocument.createElement('img');
    image.src = url;
    image.alt = note.getAttribute(BLOCKED_ALT_ATTRIBUTE) ?? '';
    image.setAttribute(BLOCKED_SOURCE_ATTRIBUTE, note.getAttribute(BLOCKED_SOURCE_ATTRIBUTE) ?? '');
    this.notes.set(image, note);
    note.replaceWith(image);
  }

  /** A picture already shown: read again when its file changed, back to its note when it cannot be read. */
  private async refresh(image: HTMLImageElement, generation: number): Promise<void> {
    const path = this.pathOf(image);
    const url = path === null ? null : await this.urlFor(path, generation);
    if (generation !== this.generation || !this.onPage(image)) return;
    if (url === null) this.putNoteBack(image);
    else if (image.getAttribute('src') !== url) image.src = url;
  }

  /**
   * The address showing the file's current bytes: the one made before while
   * the fingerprint is the same, else a new one from a fresh read (the old
   * one is released once nothing uses it). Null when the file cannot be read.
   */
  private async urlFor(path: string, generation: number): Promise<string | null> {
    try {
      const fingerprint = await this.deps.files.fingerprint(path);
      const known = this.shown.get(path);
      if (known?.fingerprint === fingerprint) return known.url;
      const bytes = await this.deps.files.read(path);
      if (generation !== this.generation) return null;
      const again = this.shown.get(path);
      if (again?.fingerprint === fingerprint) return again.url;
      const url = this.urls.create(new Blob([bytes], { type: mimeType(path) }));
      this.shown.set(path, { fingerprint, url });
      if (again) this.replaceUrl(again.url, url);
      return url;
    } catch {
      return null;
    }
  }

  /** Moves every picture from an old address to its successor, then lets the old one go. */
  private replaceUrl(old: string, url: string): void {
    for (const image of this.images()) if (image.getAttribute('src') === old) image.src = url;
    this.urls.revoke(old);
  }

  private putNoteBack(image: HTMLImageElement): void {
    const note = this.notes.get(image);
    if (note) image.replaceWith(note);
    else image.remove();
  }

  /** Lets go of the addresses no picture on the page shows any more. */
  private release(): void {
    const used = new Set(this.images().map((image) => image.getAttribute('src')));
    for (const [path, { url }] of this.shown) {
      if (used.has(url)) continue;
      this.urls.revoke(url);
      this.shown.delete(path);
    }
  }
}
