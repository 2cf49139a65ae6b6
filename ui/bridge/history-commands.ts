import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';
import { HistoryConfiguration, Version, VersionListing } from './wire-records';

/** The event the native side sends once when it could not keep a version. */
export const HISTORY_FAILED_EVENT = 'ruvo://history-failed';

export interface HistoryFailure {
  readonly path: string;
  readonly error: string;
}

/** The native local history: the versions saves replaced, kept in the application's data folder. */
@Injectable({ providedIn: 'root' })
export class HistoryCommands {
  private readonly bridge = inject(NativeBridge);

  list(path: string): Promise<VersionListing> {
    return this.bridge.invoke('history:list', { path });
  }

  read(path: string, id: number): Promise<Version> {
    return this.bridge.invoke('history:read', { path, id });
  }

  remove(path: string, id: number): Promise<boolean> {
    return this.bridge.invoke('history:remove', { path, id });
  }

  /** The text the page had loaded of a document another program has changed since. */
  keep(path: string, content: string): Promise<void> {
    return this.bridge.invoke('history:keep', { path, content });
  }

  configure(settings: HistoryConfiguration): Promise<HistoryConfiguration> {
    return this.bridge.invoke('history:configure', { ...settings });
  }

  onFailure(handler: (failure: HistoryFailure) => void): Promise<() => void> {
    return this.bridge.listen<HistoryFailure>(HISTORY_FAILED_EVENT, handler);
  }
}
