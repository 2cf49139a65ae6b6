import { vi } from 'vitest';
import { PAUSE_WORK } from '../editor/key-pause';

/**
 * Work after typing runs on its delay alone, on the test's (fake) timers: a test of what the work
 * does need not draw frames. The schedule itself is tested with key-pause.
 */
export function runPauseWorkOnTimers(): void {
  vi.spyOn(PAUSE_WORK, 'after').mockImplementation((ms, run) => {
    const timer = setTimeout(run, ms);
    return () => clearTimeout(timer);
  });
}
