import { Injectable, signal } from '@angular/core';

export type SidebarView = 'files' | 'search';

/** Which panel the sidebar shows, and requests to put the focus in the search field. */
@Injectable({ providedIn: 'root' })
export class SidebarPanel {
  private readonly _view = signal<SidebarView>('files');
  private readonly _focusSearch = signal(0);
  readonly view = this._view.asReadonly();
  /** Counts up on each request, so asking twice focuses twice. */
  readonly focusSearch = this._focusSearch.asReadonly();

  showSearch(): void {
    this._view.set('search');
    this._focusSearch.update((n) => n + 1);
  }

  showFiles(): void {
    this._view.set('files');
  }
}
