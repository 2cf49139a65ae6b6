import { vi } from 'vitest';
import { UnlistenFn } from '../bridge/ipc';

type Handler = (args: Record<string, unknown>) => unknown;

export interface RecordedCall {
  readonly cmd: string;
  readonly args: Record<string, unknown>;
}

/** A promise the test settles by hand, to hold a native call in flight. */
export interface Deferred<T> {
  readonly promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/**
 * Stands in for `NativeBridge`: commands answer from handlers the test registers (a thrown value
 * or rejected promise becomes the command's rejection), every call is recorded, and events are
 * emitted by the test.
 */
export class FakeNativeBridge {
  isDesktop = true;
  readonly calls: RecordedCall[] = [];
  private readonly handlers = new Map<string, Handler>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  async invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ cmd, args });
    const handler = this.handlers.get(cmd);
    if (!handler) {
      throw `unhandled command ${cmd}`;
    }
    return (await handler(args)) as T;
  }

  async listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
    const set = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, set);
    const entry = handler as (payload: unknown) => void;
    set.add(entry);
    return () => set.delete(entry);
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  emit(event: string, payload: unknown = null): void {
    for (const handler of [...(this.listeners.get(event) ?? [])]) {
      handler(payload);
    }
  }

  /** The channel object a command receives; the test calls its `onmessage` to stream a message. */
  channel<T>(onmessage: (message: T) => void = () => undefined): unknown {
    return { onmessage };
  }
}

/**
 * Lets every pending promise callback run, and every timer that is due now. Under fake timers the
 * clock stays where it is: a test moves it on itself.
 */
export async function flush(): Promise<void> {
  for (let i = 0; i < 10; i++) {
    await Promise.resolve();
  }
  if (vi.isFakeTimers()) {
    await vi.advanceTimersByTimeAsync(0);
  } else {
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}
