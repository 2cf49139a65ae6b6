// Waiting for a condition instead of for a time: a check that follows an action retries until the
// page has caught up, so the suite passes on a loaded machine and under a faster or slower browser.
import assert from 'node:assert/strict';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Runs `check` (sync or async; it throws, usually through `assert`, while the condition does not
 * hold) until it returns without throwing, and returns what it returned. After `timeout` ms the
 * last failure is thrown, prefixed with `message` so the report names what was waited for.
 */
export async function eventually(check, { timeout = 10000, interval = 25, message } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() >= deadline) {
        if (message && error instanceof Error) error.message = `${message}: ${error.message}`;
        throw error;
      }
    }
    await sleep(interval);
  }
}

/** Waits until `read()` (sync or async) deep-equals `expected`; fails naming `message` and the last reading. */
export function eventuallyEqual(read, expected, message, options = {}) {
  return eventually(async () => assert.deepStrictEqual(await read(), expected), { message, ...options });
}
