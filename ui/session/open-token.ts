import { Injectable, inject } from '@angular/core';
import { rejectionMessage } from './describe-error';
import { SessionErrors } from './session-errors';

/**
 * The token of the document being loaded. Every load and every drop of a document takes a new
 * one, so an answer that arrives after a newer load or a drop finds its token stale and changes
 * nothing on screen.
 */
@Injectable({ providedIn: 'root' })
export class OpenToken {
  private readonly errors = inject(SessionErrors);
  private current = 0;

  /** Makes every load still running stale. */
  overrule(): void {
    this.current++;
  }

  /**
   * Runs `fetch` under a new token and hands its value to `apply` while that token is still the
   * current one; a failure is reported under the same condition, unless `quiet`. Yields the failure's message
   * (also for a stale load, so the caller can still forget a path that is gone), or null.
   */
  async load<T>(fetch: () => Promise<T>, apply: (value: T) => void, quiet = false): Promise<string | null> {
    const token = ++this.current;
    try {
      const value = await fetch();
      if (token === this.current) {
        apply(value);
      }
      return null;
    } catch (err) {
      if (token === this.current && !quiet) {
        this.errors.report(err);
      }
      return rejectionMessage(err);
    }
  }
}
