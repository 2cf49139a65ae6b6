import { TestBed } from '@angular/core/testing';
import { FakeNativeBridge } from '../testing/fake-native-bridge';
import { DRAFT_WORKER_IDLE_MS, DraftCommands, draftWorkerFactory } from './draft-commands';
import { DraftWriteReply, DraftWriteRequest } from './draft-write-messages';
import { NativeBridge } from './native-bridge';

/** A worker that answers each request with what `answer` makes of it. */
class FakeWorker extends EventTarget {
  readonly posted: DraftWriteRequest[] = [];
  terminated = false;
  constructor(private readonly answer: (request: DraftWriteRequest) => DraftWriteReply | null) {
    super();
  }
  postMessage(request: DraftWriteRequest): void {
    this.posted.push(request);
    const reply = this.answer(request);
    if (reply) queueMicrotask(() => this.dispatchEvent(Object.assign(new Event('message'), { data: reply })));
  }
  fail(): void {
    this.dispatchEvent(Object.assign(new Event('error'), { message: 'script failed' }));
  }
  terminate(): void {
    this.terminated = true;
  }
}

function setup(worker: FakeWorker) {
  const fake = new FakeNativeBridge().on('drafts:write', (a) => ({ key: a['key'], meta: a['meta'], savedAtMs: 2, size: 1 }));
  TestBed.configureTestingModule({ providers: [{ provide: NativeBridge, useValue: fake }] });
  vi.stubGlobal('Worker', FakeWorker); // the page has workers; the test environment does not
  vi.spyOn(draftWorkerFactory, 'create').mockReturnValue(worker as unknown as Worker);
  return { fake, drafts: TestBed.inject(DraftCommands) };
}

const info = (key: string) => ({ key, meta: { path: null }, savedAtMs: 1, size: 4 });

describe('draft writes through the worker', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('answers each write with its own reply, errors included, and never touches the page bridge', async () => {
    const worker = new FakeWorker((r) => (r.key === 'bad' ? { id: r.id, error: 'draftTooLarge' } : { id: r.id, ok: info(r.key) }));
    const { fake, drafts } = setup(worker);
    const [a, b, bad] = [
      drafts.write('aa', 'text', { path: null }),
      drafts.write('bb', 'more', { path: '/d/b.md' }),
      drafts.write('bad', 'x', { path: null }),
    ];
    expect(await a).toEqual(info('aa'));
    expect(await b).toEqual(info('bb'));
    await expect(bad).rejects.toBe('draftTooLarge');
    expect(worker.posted.map((r) => [r.key, r.content, r.meta])).toEqual([
      ['aa', 'text', { path: null }],
      ['bb', 'more', { path: '/d/b.md' }],
      ['bad', 'x', { path: null }],
    ]);
    expect(fake.callsOf('drafts:write')).toEqual([]);
  });

  it('a worker that fails lets go of what it held, and later drafts go through the page', async () => {
    const worker = new FakeWorker(() => null);
    const { fake, drafts } = setup(worker);
    const held = drafts.write('aa', 'text', { path: null });
    worker.fail();
    await expect(held).rejects.toMatch(/^draftWriteFailed/);
    expect(worker.terminated).toBe(true);
    expect(await drafts.write('bb', 'next', { path: null })).toMatchObject({ key: 'bb' });
    expect(fake.callsOf('drafts:write')).toEqual([{ key: 'bb', content: 'next', meta: { path: null } }]);
  });
});

describe('the drafts worker between writes', () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });

  it('is ended after a long pause, never while a write is out, and started again by the next draft', async () => {
    vi.useFakeTimers();
    let answering = true;
    const workers = [0, 1].map(() => new FakeWorker((r) => (answering ? { id: r.id, ok: info(r.key) } : null)));
    const { drafts } = setup(workers[0]);
    vi.mocked(draftWorkerFactory.create).mockReturnValueOnce(workers[0] as unknown as Worker).mockReturnValueOnce(workers[1] as unknown as Worker);

    expect(await drafts.write('aa', 'one', { path: null })).toEqual(info('aa'));
    await vi.advanceTimersByTimeAsync(DRAFT_WORKER_IDLE_MS - 1000);
    // A write within the pause keeps the worker for another whole pause.
    expect(await drafts.write('aa', 'two', { path: null })).toEqual(info('aa'));
    await vi.advanceTimersByTimeAsync(DRAFT_WORKER_IDLE_MS - 1000);
    expect(workers[0].terminated).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(workers[0].terminated).toBe(true);

    answering = false;
    const held = drafts.write('bb', 'three', { path: null });
    expect(workers[1].posted.map((r) => r.content)).toEqual(['three']);
    await vi.advanceTimersByTimeAsync(DRAFT_WORKER_IDLE_MS * 3);
    expect(workers[1].terminated).toBe(false);
    workers[1].dispatchEvent(Object.assign(new Event('message'), { data: { id: workers[1].posted[0].id, ok: info('bb') } }));
    expect(await held).toEqual(info('bb'));
    await vi.advanceTimersByTimeAsync(DRAFT_WORKER_IDLE_MS);
    expect(workers[1].terminated).toBe(true);
  });
});
