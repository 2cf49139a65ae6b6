import { FRAME_WAIT_MOST_MS, PAGE_CLOCK, type KeyClock } from '../services/pause-work';

export { FRAME_WAIT_MOST_MS, PAGE_CLOCK, PAUSE_WORK, PauseWork, type KeyClock } from '../services/pause-work';

/**
 * Keys closer together than this are one burst of typing, read back together when it ends. A
 * writer's keys come 100 to 200 ms apart (a key held down 30 ms): a shorter pause would end
 * bursts in the middle of words, and the read would share the next key's frame. What follows the
 * text waits for its own pause after the last key anyway (`PauseWork`), so it starts no later.
 */
export const KEY_PAUSE_MS = 250;
/**
 * When the text behind a burst of keys is read: what follows the text (the unsaved mark, the
 * preview, the counts, drafts and autosave) draws no key, so it runs after the key's frame, and
 * at most once per pause. The first key after a pause is read once its frame is drawn, so the
 * window shows the document as changed at once; the keys that follow it in the same burst are read
 * together when the keys stop. Everything that follows the text waits for a pause of its own
 * anyway (the preview, the counts, drafts and autosave start again with each new text), so reading
 * once per burst loses none of their updates.
 */
export class KeyPause {
  private lastKey = -Infinity;
  private cancel: (() => void) | null = null;
  private trailing = false;

  constructor(
    private readonly read: () => void,
    private readonly clock: KeyClock = PAGE_CLOCK,
  ) {}

  /** True while a change waits to be read. */
  get pending(): boolean {
    return this.cancel !== null;
  }

  changed(): void {
    const now = this.clock.now();
    const afterPause = now - this.lastKey >= KEY_PAUSE_MS;
    this.lastKey = now;
    if (this.cancel === null && afterPause) {
      this.trailing = false;
      this.cancel = this.clock.afterFrame(() => this.fire(), FRAME_WAIT_MOST_MS);
      return;
    }
    // A key before the leading key's frame is read with it.
    if (this.cancel !== null && !this.trailing) return;
    this.cancel?.();
    this.trailing = true;
    // The read (and what listens to the text) runs after a frame: a key that comes just as the
    // pause ends is drawn first, and the read waits for the next pause.
    let cancelFrame: (() => void) | null = null;
    const cancelTimer = this.clock.setTimeout(() => {
      cancelFrame = this.clock.afterFrame(() => this.fire(), FRAME_WAIT_MOST_MS);
    }, KEY_PAUSE_MS);
    this.cancel = () => {
      cancelTimer();
      cancelFrame?.();
    };
  }

  /** Drops the wait; the caller reads now (or never). */
  settle(): void {
    this.cancel?.();
    this.cancel = null;
  }

  private fire(): void {
    this.cancel = null;
    this.read();
  }
}

/** Runs the newest of several requests once, after the next frame: positions and scroll offsets. */
export class AfterFrame {
  private latest: (() => void) | null = null;
  private cancel: (() => void) | null = null;

  constructor(private readonly clock: KeyClock = PAGE_CLOCK) {}

  /** `run` replaces any request still waiting. */
  request(run: () => void): void {
    this.latest = run;
    this.cancel ??= this.clock.afterFrame(() => {
      this.cancel = null;
      const latest = this.latest;
      this.latest = null;
      latest?.();
    }, FRAME_WAIT_MOST_MS);
  }

  /** Runs the waiting request now, if there is one: someone needs its answer before the frame. */
  flush(): void {
    const latest = this.latest;
    this.cancel?.();
    this.cancel = null;
    this.latest = null;
    latest?.();
  }

  dispose(): void {
    this.cancel?.();
    this.cancel = null;
    this.latest = null;
  }
}

