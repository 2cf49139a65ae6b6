import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';
import { WatchEvent } from './wire-records';

/** Folder watches of the native core: every change below a path streamed to a callback. */
@Injectable({ providedIn: 'root' })
export class WatchCommands {
  private readonly bridge = inject(NativeBridge);

  /** Resolves with the watch's id; `onEvent` runs once per change until the watch is stopped. */
  start(path: string, recursive: boolean, onEvent: (event: WatchEvent) => void): Promise<number> {
    return this.bridge.invoke('watch_start', { path, recursive, onEvent: this.bridge.channel(onEvent) });
  }

  stop(id: number): Promise<void> {
    return this.bridge.invoke('watch_stop', { id });
  }
}
