import { Injectable, inject, signal } from '@angular/core';
import { NativeBridge } from './native-bridge';

/** Sent by the window shell, "dark" or "light", whenever the desktop switches. */
export const COLOR_SCHEME_EVENT = 'ruvo://color-scheme';

/**
 * Whether the desktop asks for dark colours, followed live: from the window shell (the settings
 * portal, or GTK's preference) in the desktop application, from the browser's
 * `prefers-color-scheme` in browser mode.
 */
@Injectable({ providedIn: 'root' })
export class SystemColorScheme {
  private readonly bridge = inject(NativeBridge);
  private readonly _dark = signal(false);
  private started: Promise<void> | null = null;

  readonly dark = this._dark.asReadonly();

  /** Reads the preference once and follows it from then on; later calls share the first. */
  start(): Promise<void> {
    return (this.started ??= this.bridge.isDesktop ? this.followShell() : Promise.resolve(this.followBrowser()));
  }

  private async followShell(): Promise<void> {
    // Listening starts before the read, so a switch made meanwhile is not lost; the read's answer
    // is older than any event and gives way to it.
    let switched = false;
    await this.bridge.listen<unknown>(COLOR_SCHEME_EVENT, (scheme) => {
      switched = true;
      this._dark.set(scheme === 'dark');
    });
    try {
      const scheme = await this.bridge.invoke<unknown>('appearance:color_scheme');
      if (!switched) this._dark.set(scheme === 'dark');
    } catch (err) {
      console.warn('ruvo: failed to read the desktop colour scheme', err);
    }
  }

  private followBrowser(): void {
    const query = globalThis.matchMedia?.('(prefers-color-scheme: dark)');
    if (!query) return;
    this._dark.set(query.matches);
    query.addEventListener('change', (event) => this._dark.set(event.matches));
  }
}
