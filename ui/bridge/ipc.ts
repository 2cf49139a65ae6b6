/**
 * The page side of the window shell's command bridge. The shell injects `__RUVO__` and the
 * desktop flag at document start; in an ordinary browser neither exists.
 */

export type UnlistenFn = () => void;

export interface ShellChannel<T = unknown> {
  onmessage: (message: T) => void;
}

interface ShellBridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** The shell hands each listener the event record `{event, payload}`. */
  listen(event: string, handler: (event: { event: string; payload: unknown }) => void): Promise<UnlistenFn>;
  Channel: new <T>(onmessage: (message: T) => void) => ShellChannel<T>;
}

interface RuvoWindow {
  __RUVO_DESKTOP__?: unknown;
  __RUVO__?: ShellBridge;
}

function shellWindow(): RuvoWindow {
  return globalThis as unknown as RuvoWindow;
}

/** True only inside the desktop window shell; fixed for the life of the page. */
export function detectDesktop(): boolean {
  return shellWindow().__RUVO_DESKTOP__ === true;
}

function shell(): ShellBridge {
  const bridge = shellWindow().__RUVO__;
  if (!bridge) {
    throw 'native bridge unavailable';
  }
  return bridge;
}

/**
 * Sends one command. Resolves with the JSON answer (or an ArrayBuffer for raw byte answers);
 * rejects with the command's error text.
 */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await shell().invoke(cmd, args)) as T;
}

/** A per-call channel: pass it as an argument and the shell streams messages into `onmessage`. */
export function createChannel<T>(onmessage: (message: T) => void): ShellChannel<T> {
  const Channel = shell().Channel;
  return new Channel<T>(onmessage);
}

/** Subscribes to a named event of the window; resolves with the remover. */
export function listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  return shell().listen(event, (record) => handler(record.payload as T));
}
