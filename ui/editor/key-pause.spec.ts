import { AfterFrame, FRAME_WAIT_MOST_MS, KEY_PAUSE_MS, KeyClock, KeyPause, PauseWork } from './key-pause';

/** A clock the test moves by hand: frames come when the test says, timers when their time is up. */
function fakeClock() {
  let now = 0;
  let frames: (() => void)[] = [];
  let timers: { at: number; run: () => void; live: boolean }[] = [];
  const clock: KeyClock = {
    now: () => now,
    afterFrame(run, most) {
      let live = true;
      const once = () => {
        if (!live) return;
        live = false;
        run();
      };
      frames.push(once);
      const timer = clock.setTimeout(once, most);
      return () => {
        live = false;
        timer();
      };
    },
    setTimeout(run, ms) {
      const timer = { at: now + ms, run, live: true };
      timers.push(timer);
      return () => (timer.live = false);
    },
  };
  return {
    clock,
    /** Time passes; due timers run in order. */
    advance(ms: number) {
      const end = now + ms;
      for (;;) {
        const due = timers.filter((t) => t.live && t.at <= end).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        now = due.at;
        due.live = false;
        due.run();
      }
      now = end;
      timers = timers.filter((t) => t.live);
    },
    frame() {
      const drawn = frames;
      frames = [];
      drawn.forEach((run) => run());
    },
  };
}

describe('KeyPause', () => {
  // Each step: a key, a frame, or time passing; `reads` counts the reads after the step.
  type Step = ['key'] | ['frame'] | ['wait', number];
  it.each<{ name: string; steps: [Step, number][] }>([
    {
      name: 'the first key after a pause is read after its frame, not before',
      steps: [
        [['key'], 0],
        [['wait', 5], 0],
        [['frame'], 1],
      ],
    },
    {
      name: 'keys before that frame are read with it',
      steps: [
        [['key'], 0],
        [['key'], 0],
        [['frame'], 1],
        [['wait', KEY_PAUSE_MS * 3], 1],
      ],
    },
    {
      name: 'the rest of a burst is read once, when the keys stop',
      steps: [
        [['key'], 0],
        [['frame'], 1],
        [['wait', 100], 1],
        [['key'], 1],
        [['frame'], 1],
        [['wait', 100], 1],
        [['key'], 1],
        [['frame'], 1],
        [['wait', 100], 1],
        [['key'], 1],
        [['wait', KEY_PAUSE_MS - 1], 1],
        [['wait', 1], 1],
        [['frame'], 2],
      ],
    },
    {
      name: 'a key as the pause ends is drawn first, and the read waits for the next pause',
      steps: [
        [['key'], 0],
        [['frame'], 1],
        [['wait', 100], 1],
        [['key'], 1],
        [['wait', KEY_PAUSE_MS], 1],
        [['key'], 1],
        [['frame'], 1],
        [['wait', KEY_PAUSE_MS], 1],
        [['frame'], 2],
      ],
    },
    {
      name: 'a key after the pause starts a new burst, read after its frame',
      steps: [
        [['key'], 0],
        [['frame'], 1],
        [['wait', KEY_PAUSE_MS], 1],
        [['key'], 1],
        [['frame'], 2],
      ],
    },
    {
      name: 'a window that draws no frame is read all the same',
      steps: [
        [['key'], 0],
        [['wait', FRAME_WAIT_MOST_MS], 1],
      ],
    },
  ])('$name', ({ steps }) => {
    const fake = fakeClock();
    let reads = 0;
    const pause = new KeyPause(() => {
      reads++;
      pause.settle();
    }, fake.clock);
    steps.forEach(([step, expected], i) => {
      if (step[0] === 'key') pause.changed();
      else if (step[0] === 'frame') fake.frame();
      else fake.advance(step[1]);
      expect({ step: i, reads }).toEqual({ step: i, reads: expected });
    });
  });

  it('a read taken early (a save) leaves nothing waiting', () => {
    const fake = fakeClock();
    let reads = 0;
    const pause = new KeyPause(() => reads++, fake.clock);
    pause.changed();
    pause.settle();
    expect(pause.pending).toBe(false);
    fake.frame();
    fake.advance(KEY_PAUSE_MS * 2);
    expect(reads).toBe(0);
  });
});

describe('AfterFrame', () => {
  it('runs only the newest request, once, after the frame', () => {
    const fake = fakeClock();
    const seen: number[] = [];
    const out = new AfterFrame(fake.clock);
    out.request(() => seen.push(1));
    out.request(() => seen.push(2));
    expect(seen).toEqual([]);
    fake.frame();
    fake.advance(FRAME_WAIT_MOST_MS * 2);
    expect(seen).toEqual([2]);
    out.request(() => seen.push(3));
    out.dispose();
    fake.frame();
    fake.advance(FRAME_WAIT_MOST_MS * 2);
    expect(seen).toEqual([2]);
  });

  it('flush sends the waiting request at once, and the frame sends nothing again', () => {
    const fake = fakeClock();
    const seen: number[] = [];
    const out = new AfterFrame(fake.clock);
    out.request(() => seen.push(1));
    out.flush();
    expect(seen).toEqual([1]);
    fake.frame();
    fake.advance(FRAME_WAIT_MOST_MS * 2);
    out.flush();
    expect(seen).toEqual([1]);
  });
});

describe('PauseWork', () => {
  // Each step: a key, a frame, or time passing; `runs` counts the work done after the step.
  type Step = ['key'] | ['frame'] | ['wait', number];
  const DELAY = 300;
  it.each<{ name: string; steps: [Step, number][] }>([
    {
      name: 'waits for its delay after the last key, then for a frame',
      steps: [
        [['wait', DELAY - 1], 0],
        [['wait', 1], 0],
        [['frame'], 1],
      ],
    },
    {
      name: 'keys move it on: the delay counts from the last key',
      steps: [
        [['wait', 200], 0],
        [['key'], 0],
        [['frame'], 0],
        [['wait', 200], 0],
        [['key'], 0],
        [['frame'], 0],
        [['wait', DELAY - 1], 0],
        [['wait', 1], 0],
        [['frame'], 1],
      ],
    },
    {
      name: 'a key between its time and the frame puts it off to the next pause',
      steps: [
        [['wait', DELAY], 0],
        [['key'], 0],
        [['frame'], 0],
        [['wait', DELAY], 0],
        [['frame'], 1],
      ],
    },
    {
      name: 'a window that draws no frame runs it all the same',
      steps: [
        [['wait', DELAY], 0],
        [['wait', FRAME_WAIT_MOST_MS], 1],
      ],
    },
  ])('$name', ({ steps }) => {
    const fake = fakeClock();
    const work = new PauseWork(fake.clock);
    let runs = 0;
    work.key();
    fake.frame();
    work.after(DELAY, () => runs++);
    steps.forEach(([step, expected], i) => {
      if (step[0] === 'key') work.key();
      else if (step[0] === 'frame') fake.frame();
      else fake.advance(step[1]);
      expect({ step: i, runs }).toEqual({ step: i, runs: expected });
    });
  });

  it('long after the last key it waits only for a frame', () => {
    const fake = fakeClock();
    const work = new PauseWork(fake.clock);
    let runs = 0;
    work.key();
    fake.frame();
    fake.advance(DELAY * 2);
    work.after(DELAY, () => runs++);
    expect(runs).toBe(0);
    fake.frame();
    expect(runs).toBe(1);
  });

  it('cancelled work never runs', () => {
    const fake = fakeClock();
    const work = new PauseWork(fake.clock);
    let runs = 0;
    work.key();
    const cancel = work.after(DELAY, () => runs++);
    fake.advance(DELAY);
    cancel();
    fake.frame();
    fake.advance(DELAY * 2);
    expect(runs).toBe(0);
  });

  it('a piece of work goes on at once, or after the frame of a key that came', async () => {
    const fake = fakeClock();
    const work = new PauseWork(fake.clock);
    let on = false;
    await work.keyDrawn();
    work.key();
    void work.keyDrawn().then(() => (on = true));
    await Promise.resolve();
    expect(on).toBe(false);
    fake.frame();
    await Promise.resolve();
    expect(on).toBe(true);
    // The key is drawn: the next piece does not wait.
    await work.keyDrawn();
  });
});
