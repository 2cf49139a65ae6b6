import { Injectable, signal } from '@angular/core';

/** What the menu can ask of the code editor: its own Find or Find and Replace widget, or a format command. */
export type EditorRequestKind =
  | 'find'
  | 'replace'
  | 'bold'
  | 'italic'
  | 'code'
  | 'link'
  | `heading${1 | 2 | 3 | 4 | 5 | 6}`;

export interface EditorRequest {
  readonly kind: EditorRequestKind;
  /** Counts up, so that asking twice for the same thing is two requests. */
  readonly serial: number;
}

/**
 * Requests from the menu and the keys to whichever code editor is on the page. An editor that
 * comes later does not act on a request made before it existed.
 */
@Injectable({ providedIn: 'root' })
export class EditorRequests {
  private readonly _latest = signal<EditorRequest | null>(null);
  readonly latest = this._latest.asReadonly();

  request(kind: EditorRequestKind): void {
    this._latest.update((last) => ({ kind, serial: (last?.serial ?? 0) + 1 }));
  }
}
