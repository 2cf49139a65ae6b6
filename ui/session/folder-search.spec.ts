import { TestBed } from '@angular/core/testing';
import type { SearchMessage } from '../bridge/search-commands';
import { FolderSearch } from './folder-search';
import { setup } from './testing/session-fixture';

const match = (line: number) => ({ line, column: 0, length: 1, text: 'x', textStart: 0 });
const done = (matches: number, files: number): SearchMessage => ({
  done: true, files, matches, searched: files, skipped: { tooLarge: 0, notText: 0 }, truncated: false, cancelled: false, elapsedMs: 1,
});

async function searching() {
  const s = await setup();
  s.fake.on('dialog:open', () => '/w');
  await s.coordinator.openFolder();
  const channels: ((m: SearchMessage) => void)[] = [];
  let nextId = 1;
  s.fake.on('search_folder', (a) => {
    channels.push((a['onEvent'] as { onmessage: (m: SearchMessage) => void }).onmessage);
    return nextId++;
  });
  const search = TestBed.inject(FolderSearch);
  TestBed.tick();
  return { ...s, search, channels };
}

describe('find in folder', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] }));
  afterEach(() => vi.useRealTimers());

  it('searches after a pause in typing, with the options, and groups results by path', async () => {
    const s = await searching();
    s.search.setQuery('a');
    s.search.setQuery('ab');
    await vi.advanceTimersByTimeAsync(100);
    expect(s.fake.callsOf('search_folder').map((a) => a['query'])).toEqual(['ab']);
    s.search.toggle('wholeWord');
    await vi.advanceTimersByTimeAsync(1);
    expect(s.fake.callsOf('search_folder').at(-1)).toMatchObject({ query: 'ab', regex: false, caseSensitive: false, wholeWord: true });
    const channel = s.channels.at(-1)!;
    channel({ path: '/w/z.md', matches: [match(1)] });
    channel({ path: '/w/docs/a.md', matches: [match(2), match(3)] });
    await vi.advanceTimersByTimeAsync(20);
    expect(s.search.results().map((f) => f.relative)).toEqual(['docs/a.md', 'z.md']);
    channel(done(3, 2));
    expect(s.search.summary()?.matches).toBe(3);
    expect(s.search.running()).toBe(false);
  });

  it('drops what an older search still sends, and a new search replaces the old rows', async () => {
    const s = await searching();
    s.search.setQuery('one');
    await vi.advanceTimersByTimeAsync(100);
    s.channels[0]({ path: '/w/old.md', matches: [match(1)] });
    s.channels[0](done(1, 1));
    s.search.setQuery('two');
    await vi.advanceTimersByTimeAsync(100);
    s.channels[0]({ path: '/w/late.md', matches: [match(1)] });
    s.channels[1](done(0, 0));
    expect(s.search.results()).toEqual([]);
    expect(s.search.summary()?.matches).toBe(0);
  });

  it('says what is wrong with a bad pattern', async () => {
    const s = await searching();
    s.fake.on('search_folder', () => Promise.reject('invalidPattern: missing ): (a'));
    s.search.toggle('regex');
    s.search.setQuery('(a');
    await vi.advanceTimersByTimeAsync(100);
    expect(s.search.error()).toBe('Invalid regular expression: missing ): (a');
    expect(s.search.results()).toEqual([]);
  });
});
