import { TestBed } from '@angular/core/testing';
import { EditorStore } from '../../session/editor-store';
import { provideEnglishTexts } from '../../testing/i18n-testing';
import type { CountReply, CountRequest } from './counts-messages';
import { runPauseWorkOnTimers } from '../testing/pause-work';
import { COUNT_DELAY_MS, COUNTER_FACTORY, Counter, DocumentCounts, localCounter } from './document-counts';

/** A counter whose answers the test releases, recording what it was asked. */
function heldCounter() {
  const asked: CountRequest[] = [];
  const answers: (() => void)[] = [];
  const local = localCounter();
  const counter: Counter = {
    count: (request) => {
      asked.push(request);
      return new Promise<CountReply>((resolve) => answers.push(() => void local.count(request).then(resolve)));
    },
    dispose: () => undefined,
  };
  return { counter, asked, release: () => answers.shift()?.() };
}

describe('DocumentCounts', () => {
  const create = COUNTER_FACTORY.create;
  let held: ReturnType<typeof heldCounter>;
  let editor: EditorStore;
  let counts: DocumentCounts;

  beforeEach(() => {
    vi.useFakeTimers();
    runPauseWorkOnTimers();
    held = heldCounter();
    COUNTER_FACTORY.create = () => held.counter;
    TestBed.configureTestingModule({ providers: provideEnglishTexts() });
    editor = TestBed.inject(EditorStore);
    counts = TestBed.inject(DocumentCounts);
  });
  afterEach(() => {
    COUNTER_FACTORY.create = create;
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  async function settle(): Promise<void> {
    TestBed.tick();
    await vi.advanceTimersByTimeAsync(COUNT_DELAY_MS);
  }

  it('counts once typing pauses, not on every edit', async () => {
    for (const text of ['a', 'a b', 'a b c']) {
      editor.setContent(text);
      TestBed.tick();
      await vi.advanceTimersByTimeAsync(COUNT_DELAY_MS / 2);
    }
    expect(held.asked).toEqual([]);
    await settle();
    expect(held.asked.map((request) => request.text)).toEqual(['a b c']);
    held.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(counts.document()).toEqual({ words: 3, chars: 5, lines: 1 });
  });

  it('keeps one request out at a time and sends only the newest text after it', async () => {
    editor.setContent('one');
    await settle();
    for (const text of ['one two', 'one two three']) {
      editor.setContent(text);
      await settle();
    }
    expect(held.asked.map((request) => request.text)).toEqual(['one']);
    held.release();
    await vi.advanceTimersByTimeAsync(0);
    // The first answer is stale once a newer text waits: it is not shown.
    expect(counts.document()).toBeNull();
    expect(held.asked.map((request) => request.text)).toEqual(['one', 'one two three']);
    held.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(counts.document()?.words).toBe(3);
  });

  it('counts the selection beside the document and forgets it when the selection empties', async () => {
    editor.setContent('alpha beta gamma');
    editor.setSelectedText('beta gamma');
    await settle();
    held.release();
    await vi.advanceTimersByTimeAsync(0);
    expect(counts.selection()).toEqual({ words: 2, chars: 10, lines: 1 });
    editor.setSelectedText('');
    TestBed.tick();
    expect(counts.selection()).toBeNull();
    expect(counts.readingMinutes()).toBe(1);
  });

  it('after a slow count, waits for a pause as long as that count took', async () => {
    editor.setContent('long');
    await settle();
    // The count takes 1.5 s (a long document in the worker).
    await vi.advanceTimersByTimeAsync(1500);
    held.release();
    await vi.advanceTimersByTimeAsync(0);
    editor.setContent('long text');
    TestBed.tick();
    await vi.advanceTimersByTimeAsync(COUNT_DELAY_MS);
    expect(held.asked).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1500 - COUNT_DELAY_MS);
    expect(held.asked.map((request) => request.text)).toEqual(['long', 'long text']);
  });
});
