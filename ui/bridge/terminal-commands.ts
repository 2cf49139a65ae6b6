import { Injectable, inject } from '@angular/core';
import { NativeBridge } from './native-bridge';

/** A message of a terminal session's channel. */
export type PtyMessage =
  | { readonly type: 'data'; readonly data: string }
  | { readonly type: 'exit'; readonly code: number | null }
  | { readonly type: 'shell'; readonly event: ShellEventRecord };

export type ShellEventRecord =
  | { readonly kind: 'promptStart' | 'commandLineStart' | 'commandStart' }
  | { readonly kind: 'commandEnd'; readonly exit_code: number | null }
  | { readonly kind: 'currentDir'; readonly path: string };

export interface TerminalStart {
  readonly cols: number;
  readonly rows: number;
  readonly cwd: string | null;
  readonly integration: boolean;
}

/** Terminal sessions of the native core, for the terminal panel (desktop only). */
@Injectable({ providedIn: 'root' })
export class TerminalCommands {
  private readonly bridge = inject(NativeBridge);

  /** Starts the user's shell with flow control: the page acknowledges what it has drawn. */
  create(start: TerminalStart, onMessage: (message: PtyMessage) => void): Promise<number> {
    return this.bridge.invoke('pty_create', {
      cols: start.cols,
      rows: start.rows,
      cwd: start.cwd,
      integration: start.integration,
      flowControl: true,
      onEvent: this.bridge.channel(onMessage),
    });
  }

  write(id: number, data: string): Promise<void> {
    return this.bridge.invoke('pty_write', { id, data });
  }

  resize(id: number, cols: number, rows: number): Promise<void> {
    return this.bridge.invoke('pty_resize', { id, cols, rows });
  }

  /** The sessions the native core runs, this page's and any an earlier page left. */
  list(): Promise<readonly { readonly id: number; readonly shell: string }[]> {
    return this.bridge.invoke('pty_list');
  }

  kill(id: number): Promise<void> {
    return this.bridge.invoke('pty_kill', { id });
  }

  acknowledge(id: number, count: number): Promise<void> {
    return this.bridge.invoke('pty_ack', { id, count });
  }

  /** While the terminal has the keyboard, Ctrl+letter keys reach it before the menu's shortcuts. */
  routeControlKeys(toPage: boolean): Promise<void> {
    return this.bridge.invoke('menu:route_control_keys', { toPage });
  }

  /** The Edit menu's Paste, into whatever has the focus (the terminal's input). */
  pasteIntoPage(): Promise<void> {
    return this.bridge.invoke('clipboard:paste_into_page');
  }
}
