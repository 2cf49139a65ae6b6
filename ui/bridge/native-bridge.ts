import { Injectable } from '@angular/core';
import { UnlistenFn, createChannel, detectDesktop, invoke, listen } from './ipc';

export interface AppInfo {
  readonly name: string;
  readonly version: string;
  readonly os: string;
  readonly arch: string;
}

/** The single path from the UI to the native core; every other service calls through it. */
@Injectable({ providedIn: 'root' })
export class NativeBridge {
  readonly isDesktop: boolean = detectDesktop();

  invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(cmd, args);
  }

  listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
    return listen<T>(event, handler);
  }

  channel<T>(onmessage: (message: T) => void): unknown {
    return createChannel<T>(onmessage);
  }

  greet(name: string): Promise<string> {
    return this.invoke<string>('greet', { name });
  }

  appInfo(): Promise<AppInfo> {
    return this.invoke<AppInfo>('app_info');
  }
}
