import { Injectable, signal } from '@angular/core';
import type { MenuShortcut } from './menu-model';

/** The keyboard shortcuts list of Help: open with its rows, or closed (null). */
@Injectable({ providedIn: 'root' })
export class ShortcutsPanel {
  private readonly _rows = signal<readonly MenuShortcut[] | null>(null);
  readonly rows = this._rows.asReadonly();

  open(rows: readonly MenuShortcut[]): void {
    this._rows.set(rows);
  }

  close(): void {
    this._rows.set(null);
  }
}
