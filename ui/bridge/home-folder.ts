import { Injectable, inject, signal } from '@angular/core';
import { NativeBridge } from './native-bridge';

/**
 * The user's home folder as the native core sees it ($HOME), read once at start-up so that paths
 * can show it as "~". Unknown (null) in browser mode, or when the read failed.
 */
@Injectable({ providedIn: 'root' })
export class HomeFolder {
  private readonly bridge = inject(NativeBridge);
  private readonly _path = signal<string | null>(null);
  private loaded: Promise<void> | null = null;

  readonly path = this._path.asReadonly();

  load(): Promise<void> {
    return (this.loaded ??= this.read());
  }

  private async read(): Promise<void> {
    if (!this.bridge.isDesktop) return;
    try {
      const home = await this.bridge.invoke<unknown>('fs_home_dir');
      if (typeof home === 'string') this._path.set(home);
    } catch (err) {
      console.warn('ruvo: failed to read the home folder', err);
    }
  }
}
