import { Injectable } from '@angular/core';
import { releaseLaunchScreen } from '../app/launch-screen';

/** The longest the code editor's library waits for the rest of the first screen. */
export const FIRST_SCREEN_MOST_MS = 1000;

/**
 * The order of the first screen. The code editor's library is the page's longest piece of work at
 * start (its largest chunk, parsed and run on the page's one thread), while the text already
 * stands in where the editor will show it. The preview renders in its worker meanwhile, but its
 * blocks can only go on the page between two of the page's tasks: so while the preview of the
 * first document is still coming, the library waits for it (at most `FIRST_SCREEN_MOST_MS`), and
 * the whole first screen is drawn before the editor takes over its half.
 */
@Injectable({ providedIn: 'root' })
export class FirstScreen {
  private waiting: Promise<void> | null = null;
  private release: (() => void) | null = null;
  private done = false;

  /** The preview of the first document will come: the editor's library waits for `shown`. */
  expectPreview(): void {
    if (this.done || this.waiting) return;
    this.waiting = new Promise<void>((resolve) => {
      const timer = setTimeout(() => this.shown(), FIRST_SCREEN_MOST_MS);
      this.release = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  }

  /**
   * The preview's first blocks are on the page (or there will be none): the page's own first
   * screen is whole, and the one the shell served goes.
   */
  shown(): void {
    releaseLaunchScreen();
    this.done = true;
    this.release?.();
    this.release = null;
  }

  /** Settles once what the first screen waits for is on the page. */
  ready(): Promise<void> {
    return this.waiting ?? Promise.resolve();
  }
}
