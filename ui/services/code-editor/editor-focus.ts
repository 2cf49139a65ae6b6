import { Injectable } from '@angular/core';

/**
 * Which document the code editor last took the focus for. A document that was just opened or
 * created gets the focus once, when an editor first shows it; an editor made again for the same
 * document (another view mode) leaves the focus where the user put it.
 */
@Injectable({ providedIn: 'root' })
export class EditorFocus {
  private focusedDocument: number | null = null;

  /** True the first time it is asked for `documentId`. */
  claim(documentId: number): boolean {
    if (this.focusedDocument === documentId) return false;
    this.focusedDocument = documentId;
    return true;
  }
}
