import { FIRST_SCREEN_MOST_MS, FirstScreen } from './first-screen';

/** Whether `ready()` has settled after the timers have run `ms` further. */
async function settledAfter(screen: FirstScreen, ms: number): Promise<boolean> {
  let settled = false;
  void screen.ready().then(() => (settled = true));
  await vi.advanceTimersByTimeAsync(ms);
  return settled;
}

describe('FirstScreen', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    { name: 'nothing expected: the editor loads at once', expect: false, shownAt: null, waits: 0 },
    { name: 'a preview expected: the editor waits for its first blocks', expect: true, shownAt: 200, waits: 200 },
    { name: 'a preview that never comes holds the editor back no longer than the most', expect: true, shownAt: null, waits: FIRST_SCREEN_MOST_MS },
  ])('$name', async ({ expect: expectPreview, shownAt, waits }) => {
    const screen = new FirstScreen();
    if (expectPreview) screen.expectPreview();
    if (shownAt !== null) setTimeout(() => screen.shown(), shownAt);
    if (waits > 0) expect(await settledAfter(screen, waits - 1)).toBe(false);
    expect(await settledAfter(screen, 1)).toBe(true);
  });

  it('a later document does not wait again', async () => {
    const screen = new FirstScreen();
    screen.expectPreview();
    screen.shown();
    screen.expectPreview();
    expect(await settledAfter(screen, 0)).toBe(true);
  });
});
