import { Injectable, signal } from '@angular/core';

/** The object address of the image or PDF bytes on screen; at most one is alive at a time. */
@Injectable({ providedIn: 'root' })
export class ViewerStore {
  private readonly _objectUrl = signal<string | null>(null);
  readonly objectUrl = this._objectUrl.asReadonly();

  show(url: string): void {
    this.release();
    this._objectUrl.set(url);
  }

  reset(): void {
    this.release();
    this._objectUrl.set(null);
  }

  private release(): void {
    const previous = this._objectUrl();
    if (previous !== null) {
      URL.revokeObjectURL(previous);
    }
  }
}
