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
