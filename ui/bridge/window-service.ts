import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';
import { UnlistenFn } from './ipc';

export const CLOSE_REQUESTED_EVENT = 'ruvo://close-requested';

/**
 * Guards the window's close: while a listener is registered the shell holds every close request
 * and leaves it to us to destroy the window.
 */
@Injectable({ providedIn: 'root' })
export class WindowService {
  private readonly bridge = inject(NativeBridge);
  private _allowClose = false;

  /** Goes from false to true once, right before the window is destroyed or the process quits. */
  get allowClose(): boolean {
    return this._allowClose;
  }

  async installCloseGuard(handler: () => Promise<boolean>): Promise<UnlistenFn> {
    if (!this.bridge.isDesktop) {
      return () => {};
    }
    return this.bridge.listen<null>(CLOSE_REQUESTED_EVENT, () => void this.onCloseRequested(handler));
  }

  async quitApp(): Promise<void> {
    if (!this.bridge.isDesktop) {
      return;
    }
    this._allowClose = true;
    await this.bridge.invoke('quit_app');
  }

  private async onCloseRequested(handler: () => Promise<boolean>): Promise<void> {
    if (!this._allowClose) {
      if (!(await handler())) {
        return;
      }
      this._allowClose = true;
    }
    await this.bridge.invoke('window:destroy').catch((err) => {
      console.warn('ruvo: failed to close the window', err);
    });
  }
}
