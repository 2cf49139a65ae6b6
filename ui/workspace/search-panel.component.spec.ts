import { TestBed } from '@angular/core/testing';
import type { SearchMessage } from '../bridge/search-commands';
import { FolderSearch } from '../session/folder-search';
import { setup } from '../session/testing/session-fixture';
import { ROWS_AT_FIRST, SearchPanelComponent, splitLine } from './search-panel.component';

describe('a result row', () => {
  it('splits the line around the match and keeps little before it', () => {
    const row = (text: string, column: number, length: number, textStart = 0) => splitLine({ line: 1, column, length, text, textStart });
    expect(row('the needle here', 4, 6)).toEqual({ before: 'the ', hit: 'needle', after: ' here', cut: false });
    // Cut by the native side: the line's column counts from the line, the text from its cut.
    expect(row('needle here', 100, 6, 100)).toEqual({ before: '', hit: 'needle', after: ' here', cut: true });
    const long = row(`${'x'.repeat(60)}needle`, 60, 6);
    expect(long.before).toHaveLength(24);
    expect(long.cut).toBe(true);
    // A surrogate pair at the cut stays whole.
    const astral = row(`${'😀'.repeat(20)}needle`, 40, 6);
    expect(astral.before.startsWith('\uD83D')).toBe(true);
    // A match running past the cut text is highlighted as far as the text goes.
    expect(row('abc', 1, 10).hit).toBe('bc');
  });
});

describe('the result list', () => {
  /** 30 files of 10 matches each, arriving in two frames, the second's files in among the first's. */
  async function listed() {
    const s = await setup();
    s.fake.on('dialog:open', () => '/w');
    await s.coordinator.openFolder();
    let channel: (m: SearchMessage) => void = () => {};
    s.fake.on('search_folder', (a) => {
      channel = (a['onEvent'] as { onmessage: (m: SearchMessage) => void }).onmessage;
      return 1;
    });
    const search = TestBed.inject(FolderSearch);
    TestBed.tick();
    const fixture = TestBed.createComponent(SearchPanelComponent);
    const host = fixture.nativeElement as HTMLElement;
    search.setQuery('x');
    await vi.advanceTimersByTimeAsync(100);
    const file = (n: number): SearchMessage => ({
      path: `/w/f${String(n).padStart(2, '0')}.md`,
      matches: Array.from({ length: 10 }, (_, m) => ({ line: m + 1, column: 0, length: 1, text: `x${n}.${m + 1}`, textStart: 0 })),
    });
    for (let n = 0; n < 30; n += 2) channel(file(n));
    await vi.advanceTimersByTimeAsync(20);
    for (let n = 1; n < 30; n += 2) channel(file(n));
    await vi.advanceTimersByTimeAsync(20);
    fixture.detectChanges();
    const field = host.querySelector<HTMLInputElement>('[data-testid="search-query"]')!;
    const key = async (k: string) => {
      field.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true }));
      fixture.detectChanges();
      await fixture.whenStable();
    };
    const active = () => host.querySelector(`#${field.getAttribute('aria-activedescendant')}`)?.textContent?.trim();
    return { host, key, active };
  }

  const scroll = Element.prototype.scrollIntoView;
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame'] });
    // The test's document lays nothing out.
    Element.prototype.scrollIntoView ??= () => {};
  });
  afterEach(() => {
    vi.useRealTimers();
    Element.prototype.scrollIntoView = scroll;
  });

  it('draws the first rows in path order, and the arrow keys reach every match', async () => {
    const { host, key, active } = await listed();
    const rows = host.querySelectorAll('[data-testid="search-match"]');
    expect(rows).toHaveLength(ROWS_AT_FIRST);
    expect([...host.querySelectorAll('[data-testid="search-file"]')].slice(0, 3).map((f) => f.querySelector('span')?.textContent)).toEqual(['f00.md', 'f01.md', 'f02.md']);
    expect(host.querySelector('[data-testid="search-more"]')?.textContent).toContain('200');
    expect(active()).toBe('1: x0.1');
    await key('ArrowDown');
    expect(active()).toBe('2: x0.2');
    // Up from the first row: the last match of the last file, drawn on the way.
    await key('ArrowUp');
    await key('ArrowUp');
    expect(active()).toBe('10: x29.10');
    expect(host.querySelectorAll('[data-testid="search-match"]')).toHaveLength(300);
  });
});
