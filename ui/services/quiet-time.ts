/** The longest a piece of whole-document work waits for a pause in typing. */
export const QUIET_TIME_MOST_MS = 2000;

/**
 * How long a pause in typing must last before a piece of whole-document work (the preview, the
 * counts, the spell check) runs again: its usual delay, or as long as its last run took, whichever
 * is longer, up to two seconds. Work on a long document that takes longer than a writer's pause
 * between words would otherwise start in every such pause and still hold the processor, and the
 * page, when the next keys come.
 */
export class QuietTime {
  private lastRunMs = 0;

  constructor(
    readonly base: number,
    private readonly now: () => number = () => performance.now(),
  ) {}

  /** The pause to wait for now, in milliseconds. */
  get delay(): number {
    return Math.min(QUIET_TIME_MOST_MS, Math.max(this.base, Math.round(this.lastRunMs)));
  }

  /** Starts timing a run; the returned function ends it, and the run's length sets the next pause. */
  start(): () => void {
    const started = this.now();
    return () => {
      this.lastRunMs = this.now() - started;
    };
  }
}
