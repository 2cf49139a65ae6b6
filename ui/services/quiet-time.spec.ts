import { QUIET_TIME_MOST_MS, QuietTime } from './quiet-time';

describe('QuietTime', () => {
  it.each([
    { ran: null, wait: 300, why: 'before any run: the usual delay' },
    { ran: 40, wait: 300, why: 'a quick run keeps the usual delay' },
    { ran: 1234.4, wait: 1234, why: 'a slow run makes the next wait as long' },
    { ran: 60000, wait: QUIET_TIME_MOST_MS, why: 'never longer than the cap' },
  ])('$why', ({ ran, wait }) => {
    let clock = 0;
    const quiet = new QuietTime(300, () => clock);
    if (ran !== null) {
      const end = quiet.start();
      clock += ran;
      end();
    }
    expect(quiet.delay).toBe(wait);
  });

  it('follows the latest run: a long document made short again waits the usual delay', () => {
    let clock = 0;
    const quiet = new QuietTime(250, () => clock);
    for (const ran of [1800, 20]) {
      const end = quiet.start();
      clock += ran;
      end();
    }
    expect(quiet.delay).toBe(250);
  });
});
