import { OutputBatcher } from './output-batcher';

/** A stand-in xterm that takes a write in when told to, and a frame clock run by hand. */
function setUp(frameBudget = 10) {
  const frames: (() => void)[] = [];
  const writes: string[] = [];
  const pending: (() => void)[] = [];
  const acks: number[] = [];
  const batcher = new OutputBatcher(
    {
      write: (data, parsed) => {
        writes.push(data);
        pending.push(parsed);
      },
      acknowledge: (count) => acks.push(count),
    },
    (run) => frames.push(run),
    frameBudget,
  );
  const frame = () => frames.splice(0).forEach((run) => run());
  const parseAll = () => pending.splice(0).forEach((done) => done());
  return { batcher, frames, writes, acks, frame, parseAll };
}

describe('OutputBatcher', () => {
  it('writes the messages of a frame as one, within the budget, in order', () => {
    const { batcher, writes, frame, frames } = setUp(10);
    for (const piece of ['abc', 'def', 'ghij', 'k', 'lmnopqrstuvwxyz']) batcher.push(piece);
    expect(frames.length).toBe(1);
    frame();
    expect(writes).toEqual(['abcdefghij']);
    frame();
    expect(writes).toEqual(['abcdefghij', 'k']);
    // A message larger than the budget still goes, alone.
    frame();
    expect(writes).toEqual(['abcdefghij', 'k', 'lmnopqrstuvwxyz']);
    expect(frames.length).toBe(0);
  });

  it('acknowledges each batch only once it has been parsed, by its count of messages', () => {
    const { batcher, acks, frame, parseAll } = setUp(100);
    batcher.push('a');
    batcher.push('b');
    frame();
    expect(acks).toEqual([]);
    parseAll();
    expect(acks).toEqual([2]);
  });

  it('with a slow consumer, holds everything in order and loses nothing', () => {
    const { batcher, writes, acks, frame, parseAll } = setUp(64);
    const sent: string[] = [];
    for (let i = 0; i < 1000; i++) {
      const piece = `<${i}>`;
      sent.push(piece);
      batcher.push(piece);
      // The consumer parses one batch in every third frame.
      if (i % 7 === 0) frame();
      if (i % 21 === 0) parseAll();
    }
    while (batcher.waiting > 0) frame();
    parseAll();
    expect(writes.join('')).toBe(sent.join(''));
    expect(acks.reduce((a, b) => a + b, 0)).toBe(1000);
    expect(Math.max(...writes.map((w) => w.length))).toBeLessThanOrEqual(64);
  });

  it('at the end of the output, calls back once the last batch has been taken in, not before', () => {
    for (const waiting of [['last words'], ['one', 'two', 'three']]) {
      const { batcher, writes, frame, parseAll } = setUp(5);
      waiting.forEach((piece) => batcher.push(piece));
      const seen: string[] = [];
      batcher.finish(() => seen.push(writes.join('')));
      parseAll();
      expect(seen).toEqual([]);
      while (batcher.waiting > 0) frame();
      parseAll();
      expect(seen).toEqual([waiting.join('')]);
    }
    // With nothing waiting, behind whatever xterm is still taking in.
    const { batcher, writes, parseAll } = setUp();
    const seen: number[] = [];
    batcher.finish(() => seen.push(writes.length));
    parseAll();
    expect(seen).toEqual([1]);
  });

  it('after dispose writes and acknowledges nothing more', () => {
    const { batcher, writes, acks, frame, parseAll } = setUp(100);
    batcher.push('a');
    frame();
    batcher.push('b');
    batcher.dispose();
    parseAll();
    frame();
    expect(writes).toEqual(['a']);
    expect(acks).toEqual([]);
  });
});
