/**
 * Keys closer together than this are one burst of typing, read back together when it ends. A
 * writer's keys come 100 to 200 ms apart (a key held down 30 ms): a shorter pause would end
 * bursts in the middle of words, and the read would share the next key's frame. What follows the
 * text waits for its own pause after the last key anyway (`PauseWork`), so it starts no later.
 */
export const KEY_PAUSE_MS = 250;
/** The longest an after-frame task waits when no frame comes (a hidden window draws none). */
export const FRAME_WAIT_MOST_MS = 100;

/** What the schedule needs from the page; a test hands in its own clock. */
export interface KeyClock {
  now(): number;
  /** Runs `run` in a task of its own after the next frame has been drawn, or after `most` ms without one. */
  afterFrame(run: () => void, most: number): () => void;
  setTimeout(run: () => void, ms: number): () => void;
}

/** The page's clock: a frame callback, then a message, so the work runs after the frame's paint. */
export const PAGE_CLOCK: KeyClock = {
  now: () => performance.now(),
  afterFrame(run, most) {
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      run();
    };
    const timer = setTimeout(once, most);
    if (typeof requestAnimationFrame === 'function' && typeof MessageChannel === 'function') {
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          channel.port1.close();
          once();
        };
        channel.port2.postMessage(null);
      });
    }
    return () => {
      done = true;
      clearTimeout(timer);
    };
  },
  setTimeout(run, ms) {
    const timer = setTimeout(run, ms);
    return () => clearTimeout(timer);
  },
};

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

/**
 * When the work that follows a pause in typing may run: the counts, the spell check, the outline
 * and the preview's render and patch draw no key, and a key whose frame they share waits for them.
 * So they start only once the keys have paused for their own delay, in a task right after a drawn
 * frame, and work done in pieces yields between its pieces; a key that comes meanwhile is drawn
 * first: what has not started waits for the next pause, and a piece waiting to go on waits for the
 * key's frame.
 */
export class PauseWork {
  private lastKey = -Infinity;
  /** A key came after the last frame drawn: its frame is still to come. */
  private keyWaiting = false;
  private frameWatch: (() => void) | null = null;

  constructor(private readonly clock: KeyClock = PAGE_CLOCK) {}

  /** A key (or any edit of the text) has just come. */
  key(): void {
    this.lastKey = this.clock.now();
    this.keyWaiting = true;
    this.frameWatch ??= this.clock.afterFrame(() => {
      this.frameWatch = null;
      this.keyWaiting = false;
    }, FRAME_WAIT_MOST_MS);
  }

  /**
   * Runs `run` once `ms` have passed since the last key, in a task after a frame that drew no key;
   * a key before then moves it on. The returned function cancels it.
   */
  after(ms: number, run: () => void): () => void {
    let cancel: () => void = () => undefined;
    let live = true;
    const wait = () => {
      const left = this.lastKey + ms - this.clock.now();
      if (left > 0) {
        cancel = this.clock.setTimeout(wait, left);
        return;
      }
      const keyBefore = this.lastKey;
      cancel = this.clock.afterFrame(() => {
        if (!live) return;
        if (this.lastKey !== keyBefore) wait();
        else {
          live = false;
          run();
        }
      }, FRAME_WAIT_MOST_MS);
    };
    wait();
    return () => {
      live = false;
      cancel();
    };
  }

  /** Resolves at once, or while a key waits to be drawn, after its frame: between two pieces of work. */
  keyDrawn(): Promise<void> {
    if (!this.keyWaiting) return Promise.resolve();
    return new Promise((resolve) => this.clock.afterFrame(resolve, FRAME_WAIT_MOST_MS));
  }
}

/** The page's one schedule of work after typing: every editor's keys count. */
export const PAUSE_WORK = new PauseWork();
