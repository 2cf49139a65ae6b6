/**
 * The first screen of a document opened at launch, which the desktop shell serves inside the page
 * (src/platform/first_screen.cpp): it covers the page from the first frame until the UI has drawn
 * the same screen itself, and then goes.
 */
export const LAUNCH_SCREEN_ID = 'ruvo-first-screen';

/** However start-up goes, the shell's first screen never stays longer than this. */
export const LAUNCH_SCREEN_MOST_MS = 5000;

/** Removes the shell's first screen once what is under it has been painted (two frames on). */
export function releaseLaunchScreen(doc: Document = document): void {
  const screen = doc.getElementById(LAUNCH_SCREEN_ID);
  if (!screen) return;
  const view = doc.defaultView;
  if (!view) {
    screen.remove();
    return;
  }
  view.requestAnimationFrame(() => view.requestAnimationFrame(() => screen.remove()));
}
