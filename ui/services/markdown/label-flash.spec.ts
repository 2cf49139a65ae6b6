import { LabelFlash } from './label-flash';

describe('LabelFlash', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('returns to the button’s own label, however the flashes overlap', () => {
    const cases: { clicksAt: number[]; checks: [number, string][] }[] = [
      { clicksAt: [0], checks: [[1199, 'Copied'], [1200, 'Copy']] },
      { clicksAt: [0, 500], checks: [[1200, 'Copied'], [1699, 'Copied'], [1700, 'Copy'], [5000, 'Copy']] },
      { clicksAt: [0, 1300], checks: [[1250, 'Copy'], [2499, 'Copied'], [2500, 'Copy']] },
    ];
    for (const c of cases) {
      vi.setSystemTime(0);
      const flash = new LabelFlash(1200);
      const button = document.createElement('button');
      button.textContent = 'Copy';
      const events = [...c.clicksAt.map((at) => ({ at, click: true })), ...c.checks.map(([at, label]) => ({ at, label }))].sort(
        (a, b) => a.at - b.at || ('click' in a ? -1 : 1),
      );
      let now = 0;
      for (const event of events) {
        vi.advanceTimersByTime(event.at - now);
        now = event.at;
        if ('click' in event) flash.show(button, 'Copied');
        else expect([c.clicksAt, event.at, button.textContent]).toEqual([c.clicksAt, event.at, event.label]);
      }
      vi.runAllTimers();
    }
  });
});
