import { Injectable, computed, signal } from '@angular/core';

/** Where the view should go once the editor shows the document: a cursor, and scroll as a fraction. */
export interface ViewPlace {
  readonly line: number;
  readonly column: number;
  readonly scrollProgress: number;
  /** Selects this many UTF-16 code units from the cursor on and brings them into view (a search result). */
  readonly selectLength?: number;
}

/** The text document being edited: content, last saved content, cursor, scroll and saving flag. */
@Injectable({ providedIn: 'root' })
export class EditorStore {
  private readonly _content = signal('');
  private readonly _savedContent = signal('');
  private readonly _cursorLine = signal(1);
  private readonly _cursorColumn = signal(1);
  private readonly _scrollProgress = signal(0);
  private readonly _saving = signal(false);
  private readonly _selectedText = signal<string | null>(null);
  private readonly _detached = signal(false);
  private readonly _documentId = signal(0);
  private readonly _place = signal<ViewPlace | null>(null);
  /** Reads the editor's text into `content` when the editor holds keys not read yet. */
  private pendingText: (() => void) | null = null;
  /** Sends the editor's cursor and scroll position that wait for their frame. */
  private pendingPlace: (() => void) | null = null;

  readonly content = this._content.asReadonly();
  readonly savedContent = this._savedContent.asReadonly();
  readonly cursorLine = this._cursorLine.asReadonly();
  readonly cursorColumn = this._cursorColumn.asReadonly();
  readonly scrollProgress = this._scrollProgress.asReadonly();
  readonly saving = this._saving.asReadonly();
  /** The text selected in the editor; null when the selection is empty. */
  readonly selectedText = this._selectedText.asReadonly();
  /** True while the document's file is gone from disk: nothing of the text is saved anywhere. */
  readonly detached = this._detached.asReadonly();
  /** Changes whenever another document (or another load of one) takes the editor; a reload keeps it. */
  readonly documentId = this._documentId.asReadonly();
  /** A place for the editor to move to once (a restored session's); cleared when it got there. */
  readonly place = this._place.asReadonly();

  readonly isDirty = computed(() => this._detached() || this._content() !== this._savedContent());
  /** Counted in code points, so an emoji is one character. */
  readonly charCount = computed(() => {
    // Each surrogate pair is one code point. Counting pairs with a regular expression keeps
    // the footer current on every keystroke in a 2 MiB document; iterating code points does not.
    const content = this._content();
    return content.length - (content.match(/[\uD800-\uDBFF][\uDC00-\uDFFF]/g)?.length ?? 0);
  });
  readonly lineCount = computed(() => this._content().split('\n').length);

  setContent(text: string): void {
    this.pendingText = null;
    this._content.set(text);
  }

  /**
   * The editor has text newer than `content` and reads it after the frame that
   * shows the key (reading a long document back costs milliseconds a key);
   * `read` brings `content` up to date at once.
   */
  setPendingText(read: () => void): void {
    this.pendingText = read;
  }

  /** The editor sends its cursor and scroll position after the frame that drew them; `read` sends them now. */
  setPendingPlace(read: () => void): void {
    this.pendingPlace = read;
  }

  /** Brings the cursor and the scroll position up to the editor's now: for a place written at quit. */
  syncPlace(): void {
    this.pendingPlace?.();
  }

  /** Brings `content` up to the editor's text now: for a write or a decision that must see every key. */
  sync(): void {
    const read = this.pendingText;
    this.pendingText = null;
    read?.();
  }

  loadDocument(text: string): void {
    this._documentId.update((id) => id + 1);
    this._place.set(null);
    this._content.set(text);
    this._savedContent.set(text);
    this._selectedText.set(null);
    this._detached.set(false);
    this._cursorLine.set(1);
    this._cursorColumn.set(1);
    this._scrollProgress.set(0);
  }

  /** The same document read again from disk: the view keeps its place as far as the new text allows. */
  reloadDocument(text: string): void {
    this._content.set(text);
    this._savedContent.set(text);
    this._detached.set(false);
  }

  markSaved(text: string): void {
    this._savedContent.set(text);
    this._detached.set(false);
  }

  /** The file went away on disk: the text stays, and counts as unsaved until it is written back. */
  markDetached(): void {
    this._detached.set(true);
  }

  placeView(place: ViewPlace): void {
    this._cursorLine.set(place.line);
    this._cursorColumn.set(place.column);
    this._scrollProgress.set(place.scrollProgress);
    const { line, column, scrollProgress, selectLength } = place;
    this._place.set(selectLength === undefined ? { line, column, scrollProgress } : { line, column, scrollProgress, selectLength });
  }

  clearPlace(): void {
    this._place.set(null);
  }

  setSaving(saving: boolean): void {
    this._saving.set(saving);
  }

  setCursor(line: number, column: number): void {
    this._cursorLine.set(line);
    this._cursorColumn.set(column);
  }

  setSelectedText(text: string | null): void {
    this._selectedText.set(text === '' ? null : text);
  }

  setScrollProgress(progress: number): void {
    const p = Number.isFinite(progress) ? progress : 0;
    this._scrollProgress.set(Math.min(1, Math.max(0, p)));
  }

  reset(): void {
    this._documentId.update((id) => id + 1);
    this._detached.set(false);
    this._content.set('');
    this._savedContent.set('');
    this._cursorLine.set(1);
    this._cursorColumn.set(1);
    this._scrollProgress.set(0);
    this._saving.set(false);
    this._selectedText.set(null);
  }
}
