import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';
import { UnlistenFn } from './ipc';
import { WorkspaceCommands } from './workspace-commands';

export const OPEN_REQUEST_EVENT = 'ruvo://open-request';

/**
 * Documents the operating system asks us to open. The native side queues their paths and only
 * signals; we take the whole queue and open its first path (one document at a time).
 */
@Injectable({ providedIn: 'root' })
export class SystemOpenService {
  private readonly bridge = inject(NativeBridge);
  private readonly commands = inject(WorkspaceCommands);

  async install(open: (path: string) => void): Promise<UnlistenFn> {
    if (!this.bridge.isDesktop) {
      return () => {};
    }
    const unlisten = await this.bridge.listen<unknown>(OPEN_REQUEST_EVENT, () => void this.drain(open));
    await this.drain(open);
    return unlisten;
  }

  async drain(open: (path: string) => void): Promise<void> {
    let paths: unknown;
    try {
      paths = await this.commands.takePendingOpenPaths();
    } catch {
      return;
    }
    if (Array.isArray(paths) && typeof paths[0] === 'string') {
      open(paths[0]);
    }
  }
}
