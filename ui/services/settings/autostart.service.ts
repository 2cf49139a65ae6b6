import { Injectable, inject } from '@angular/core';
import { NativeBridge } from '../../bridge/native-bridge';

/** Launch at login, as the system holds it; always off in a browser. */
@Injectable({ providedIn: 'root' })
export class AutostartService {
  private readonly bridge = inject(NativeBridge);

  get available(): boolean {
    return this.bridge.isDesktop;
  }

  async readEnabled(): Promise<boolean> {
    if (!this.available) {
      return false;
    }
    try {
      return (await this.bridge.invoke<unknown>('autostart:is_enabled')) === true;
    } catch (err) {
      console.warn('ruvo: failed to read autostart state', err);
      return false;
    }
  }

  /** Switches launch at login and answers the state read back, so callers show the real one. */
  async setEnabled(enabled: boolean): Promise<boolean> {
    if (!this.available) {
      return false;
    }
    try {
      await this.bridge.invoke(enabled ? 'autostart:enable' : 'autostart:disable');
    } catch (err) {
      console.warn('ruvo: failed to update autostart state', err);
    }
    return this.readEnabled();
  }
}
