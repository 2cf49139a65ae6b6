/**
 * The terminal's output on its way into xterm: messages are gathered and written once per frame,
 * at most `frameBudget` characters at a time, and each is acknowledged (for the native side's flow
 * control) only once xterm has parsed it. A flood of output thus costs one write per frame and
 * the shell is held back while the page is behind, instead of the page freezing.
 */
export interface BatcherSink {
  /** Writes `data`; calls `parsed` once it has been taken in. */
  write(data: string, parsed: () => void): void;
  /** `count` more messages have been drawn. */
  acknowledge(count: number): void;
}

export class OutputBatcher {
  private readonly queue: string[] = [];
  private head = 0;
  private scheduled = false;
  private disposed = false;
  /** Waits for the last batch to go; see finish(). */
  private finished: (() => void) | null = null;

  constructor(
    private readonly sink: BatcherSink,
    private readonly schedule: (run: () => void) => void = (run) => requestAnimationFrame(run),
    private readonly frameBudget = 1 << 20,
  ) {}

  push(data: string): void {
    if (this.disposed) return;
    this.queue.push(data);
    if (!this.scheduled) {
      this.scheduled = true;
      this.schedule(() => this.flush());
    }
  }

  /** Messages waiting for a frame. */
  get waiting(): number {
    return this.queue.length - this.head;
  }

  /**
   * Calls `done` once everything pushed so far has been taken in (the output has ended): behind
   * the last batch, as xterm takes its writes in order.
   */
  finish(done: () => void): void {
    if (this.disposed) return;
    if (this.waiting === 0) this.sink.write('', done);
    else this.finished = done;
  }

  dispose(): void {
    this.disposed = true;
    this.finished = null;
    this.queue.length = 0;
    this.head = 0;
  }

  private flush(): void {
    this.scheduled = false;
    if (this.disposed || this.waiting === 0) return;
    let size = 0;
    let end = this.head;
    // Always at least one message, so a message larger than the budget still goes.
    do {
      size += this.queue[end].length;
      end++;
    } while (end < this.queue.length && size + this.queue[end].length <= this.frameBudget);
    const batch = this.queue.slice(this.head, end);
    const count = end - this.head;
    this.head = end;
    if (this.head === this.queue.length) {
      this.queue.length = 0;
      this.head = 0;
    } else if (this.head > 4096) {
      this.queue.splice(0, this.head);
      this.head = 0;
    }
    this.sink.write(batch.length === 1 ? batch[0] : batch.join(''), () => {
      if (!this.disposed) this.sink.acknowledge(count);
    });
    if (this.waiting > 0) {
      this.scheduled = true;
      this.schedule(() => this.flush());
    } else if (this.finished !== null) {
      const done = this.finished;
      this.finished = null;
      this.sink.write('', done);
    }
  }
}
