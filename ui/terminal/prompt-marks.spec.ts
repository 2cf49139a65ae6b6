import { PromptEvent, PromptMarks, formatDuration, parseCommandEnd } from './prompt-marks';

/** A recorded stream: "A:<line>" prompt start, "B", "C:<command>", "D:<code>" (D:? for none). */
function play(stream: string[]): PromptMarks {
  const marks = new PromptMarks();
  stream.forEach((step, i) => {
    const [kind, arg = ''] = step.split(/:(.*)/s);
    const event: PromptEvent =
      kind === 'A'
        ? { kind: 'promptStart', anchor: Number(arg) }
        : kind === 'B'
          ? { kind: 'commandLineStart' }
          : kind === 'C'
            ? { kind: 'commandStart', command: arg }
            : { kind: 'commandEnd', exitCode: arg === '?' ? null : Number(arg) };
    marks.apply(event, i * 100);
  });
  return marks;
}

const summary = (marks: PromptMarks) =>
  marks.marks.map((m) => `${m.anchor}:${m.state}${m.state === 'done' ? `(${m.exitCode})` : ''}${m.command ? ` ${m.command}` : ''}@${m.depth}`);

describe('PromptMarks', () => {
  it.each([
    {
      why: 'a command that succeeds and one that fails, each with its exit code and command',
      stream: ['A:0', 'B', 'C:echo hi ', 'D:0', 'A:2', 'B', 'C:false', 'D:1', 'A:3', 'B'],
      marks: ['0:done(0) echo hi@0', '2:done(1) false@0', '3:prompt@0'],
      busy: false,
    },
    {
      why: 'an empty line ends no command, and its prompt is left behind',
      stream: ['A:0', 'B', 'D:0', 'A:1', 'B'],
      marks: ['0:abandoned@0', '1:prompt@0'],
      busy: false,
    },
    {
      why: 'a command that never finishes keeps the terminal busy',
      stream: ['A:0', 'B', 'C:sleep 100'],
      marks: ['0:running sleep 100@0'],
      busy: true,
    },
    {
      why: 'a status the shell could not report is kept as unknown',
      stream: ['A:0', 'B', 'C:x', 'D:?'],
      marks: ['0:done(null) x@0'],
      busy: false,
    },
    {
      why: 'a nested shell: its prompts sit one level in, and its exit ends the outer command',
      stream: ['A:0', 'B', 'C:bash', 'A:1', 'B', 'C:true', 'D:0', 'A:2', 'B', 'D:3', 'A:4', 'B'],
      marks: ['0:done(3) bash@0', '1:done(0) true@1', '2:abandoned@1', '4:prompt@0'],
      busy: false,
    },
    {
      why: 'an end of command with nothing running is ignored',
      stream: ['D:0', 'C:x', 'A:0', 'B'],
      marks: ['0:prompt@0'],
      busy: false,
    },
  ])('$why', ({ stream, marks, busy }) => {
    const played = play(stream);
    expect(summary(played)).toEqual(marks);
    expect(played.busy).toBe(busy);
  });

  it('forgets a mark whose line left the buffer; a command still running there ends as before', () => {
    const marks = play(['A:0', 'B', 'C:true', 'D:0', 'A:1', 'B', 'C:tail -f log']);
    const [first, running] = marks.marks;
    marks.forget(first);
    marks.forget(running);
    expect(summary(marks)).toEqual([]);
    expect(marks.neighbour(5, -1, (anchor) => anchor as number)).toBeNull();
    expect(marks.busy).toBe(true);
    expect(marks.apply({ kind: 'commandEnd', exitCode: 130 }, 0)).toBe(running);
    expect([running.state, running.exitCode, marks.busy]).toEqual(['done', 130, false]);
  });

  it('times a command from its start to its end', () => {
    const marks = play(['A:0', 'B', 'C:make', 'D:0']);
    expect(marks.marks[0].endedAt - marks.marks[0].startedAt).toBe(100);
  });

  it('finds the prompt before and after a line, skipping marks scrolled out of the buffer', () => {
    const marks = play(['A:5', 'B', 'C:a', 'D:0', 'A:-1', 'B', 'C:b', 'D:0', 'A:20', 'B', 'C:c', 'D:0', 'A:40']);
    const line = (anchor: unknown) => anchor as number;
    expect(marks.neighbour(20, -1, line)?.anchor).toBe(5);
    expect(marks.neighbour(20, 1, line)?.anchor).toBe(40);
    expect(marks.neighbour(5, -1, line)).toBeNull();
    expect(marks.neighbour(40, 1, line)).toBeNull();
  });
});

describe('parseCommandEnd', () => {
  it.each([
    ['D;0', 0],
    ['D;130', 130],
    ['D;-1', -1],
    ['D;0;aid=5', 0],
    ['D', null],
    ['D;', null],
    ['D;x', null],
    ['D;99999999999', null],
  ])('%s reads %s', (rest, code) => expect(parseCommandEnd(rest)).toBe(code));
});

describe('formatDuration', () => {
  it.each([
    [400, '0.4 s'],
    [9940, '9.9 s'],
    [12000, '12 s'],
    [185000, '3 min 5 s'],
  ])('%s ms reads %s', (ms, text) => expect(formatDuration(ms)).toBe(text));
});
