import { vi } from 'vitest';
import { PAUSE_WORK } from '../pause-work';

/**
 * Work after typing runs on its delay alone, on the test's (fake) timers: a test of what the work
 * does need not draw frames. The schedule itself is tested in key-pause.spec.
 */
export function runPauseWorkOnTimers(): void {
  vi.spyOn(PAUSE_WORK, 'after').mockImplementation((ms, run) => {
    const timer = setTimeout(run, ms);
    return () => clearTimeout(timer);
  });
}
