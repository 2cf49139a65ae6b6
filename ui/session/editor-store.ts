import { Injectable, computed, signal } from '@angular/core';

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

  readonly content = this._content.asReadonly();
  readonly savedContent = this._savedContent.asReadonly();
  readonly cursorLine = this._cursorLine.asReadonly();
  readonly cursorColumn = this._cursorColumn.asReadonly();
  readonly scrollProgress = this._scrollProgress.asReadonly();
  readonly saving = this._saving.asReadonly();
  /** The text selected in the editor; null when the selection is empty. */
  readonly selectedText = this._selectedText.asReadonly();

  readonly isDirty = computed(() => this._content() !== this._savedContent());
  /** Counted in code points, so an emoji is one character. */
  readonly charCount = computed(() => {
    // Each surrogate pair is one code point. Counting pairs with a regular expression keeps
    // the footer current on every keystroke in a 2 MiB document; iterating code points does not.
    const content = this._content();
    return content.length - (content.match(/[\uD800-\uDBFF][\uDC00-\uDFFF]/g)?.length ?? 0);
  });
  readonly lineCount = computed(() => this._content().split('\n').length);

  setContent(text: string): void {
    this._content.set(text);
  }

  loadDocument(text: string): void {
    this._content.set(text);
    this._savedContent.set(text);
    this._selectedText.set(null);
    this._cursorLine.set(1);
    this._cursorColumn.set(1);
    this._scrollProgress.set(0);
  }

  markSaved(text: string): void {
    this._savedContent.set(text);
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
    this._content.set('');
    this._savedContent.set('');
    this._cursorLine.set(1);
    this._cursorColumn.set(1);
    this._scrollProgress.set(0);
    this._saving.set(false);
    this._selectedText.set(null);
  }
}
