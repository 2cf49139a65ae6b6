import { Injectable, inject } from '@angular/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { DEFAULT_SETTINGS, SettingsRecord, normalizeSettings } from './settings-record';

export const SETTINGS_KEY = 'ruvo-settings';
export const SETTINGS_STORE_FILE = 'settings.json';

/**
 * Reads and writes the settings record: in the native key-value store in the desktop app (which
 * saves to disk on its own short debounce), in local storage in a browser. Never fails outward.
 */
@Injectable({ providedIn: 'root' })
export class SettingsPersistence {
  private readonly bridge = inject(NativeBridge);
  private storeReady: Promise<unknown> | null = null;

  async load(): Promise<SettingsRecord> {
    try {
      return normalizeSettings(await this.read());
    } catch (err) {
      console.warn('ruvo: failed to load settings, using defaults', err);
      return DEFAULT_SETTINGS;
    }
  }

  async persist(record: SettingsRecord): Promise<void> {
    try {
      await this.write(record);
    } catch (err) {
      console.warn('ruvo: failed to persist settings', err);
    }
  }

  private async read(): Promise<unknown> {
    if (!this.bridge.isDesktop) {
      const text = localStorage.getItem(SETTINGS_KEY);
      return text === null ? null : JSON.parse(text);
    }
    await this.openStore();
    return this.bridge.invoke('store:get', { path: SETTINGS_STORE_FILE, key: SETTINGS_KEY });
  }

  private async write(record: SettingsRecord): Promise<void> {
    if (!this.bridge.isDesktop) {
      localStorage.setItem(SETTINGS_KEY, JSON.stringify(record));
      return;
    }
    await this.openStore();
    await this.bridge.invoke('store:set', { path: SETTINGS_STORE_FILE, key: SETTINGS_KEY, value: record });
  }

  private openStore(): Promise<unknown> {
    this.storeReady ??= this.bridge.invoke('store:load', { path: SETTINGS_STORE_FILE }).catch((err) => {
      this.storeReady = null;
      throw err;
    });
    return this.storeReady;
  }
}
