// Keys and windows through the X server, as a user's keyboard reaches the application: GTK's
// accelerators, its menu bar and its dialogs see these, where keys sent through WebDriver only
// reach the page.
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { promisify } from 'node:util';
import { eventually } from '../support/eventually.mjs';

const execFileAsync = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function search(...args) {
  try {
    return execFileSync('xdotool', ['search', ...args], { encoding: 'utf8' }).trim().split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

/** The application's main window: the first visible window whose title holds Ruvo. */
export function mainWindow() {
  const [id] = search('--onlyvisible', '--name', 'Ruvo');
  assert.ok(id, 'no visible window titled Ruvo');
  return id;
}

/** The visible windows of the process that owns `window`: its main window, and any open menu. */
function visibleWindowsOf(window) {
  const pid = execFileSync('xdotool', ['getwindowpid', window], { encoding: 'utf8' }).trim();
  return search('--onlyvisible', '--pid', pid);
}

/**
 * Gives the main window the keyboard and presses `chords` there, one after the other: through
 * the window manager ('windowactivate') where one runs, directly ('windowfocus') where none does.
 */
export function xkeyWith(focus, ...chords) {
  execFileSync('xdotool', [focus, '--sync', mainWindow()]);
  execFileSync('xdotool', ['key', '--clearmodifiers', ...chords]);
}

/** Focuses the main window (no window manager) and presses `chords` there. */
export function xkey(...chords) {
  xkeyWith('windowfocus', ...chords);
}

/**
 * `chord` in the main window (F10, or a menu's Alt+letter), then waits until the menu it opens
 * is drawn: the menu holds the keyboard from then on, so the keys sent next walk it.
 */
export async function openMenuBar({ focus = 'windowfocus', timeout = 10000, chord = 'F10' } = {}) {
  const main = mainWindow();
  const before = visibleWindowsOf(main).length;
  xkeyWith(focus, chord);
  await eventually(() => assert.ok(visibleWindowsOf(main).length > before, 'no menu window mapped'), {
    message: `a menu of the bar open after ${chord}`,
    timeout,
  });
}

/** The keys to a menu already open (it holds the keyboard): no window is focused first. */
export function menuKeys(...keys) {
  execFileSync('xdotool', ['key', ...keys]);
}

/** Waits until a top-level window titled `title` (a pattern) is visible; its id. */
export async function waitForWindow(title, timeout = 20000) {
  const { stdout } = await execFileAsync('timeout', [String(timeout / 1000), 'xdotool', 'search', '--sync', '--onlyvisible', '--name', title]);
  return stdout.trim().split('\n')[0];
}

/**
 * Answers the dialog titled `title` (a GTK picker or message): `answer()` sends the keys, and is
 * sent again until the dialog has gone. A picker fills its file list after it is shown and may
 * let keys that come before pass; each try waits longer for the dialog to close, and a try is
 * only made while the dialog is still there, right after it was given the keyboard. `focus` is how the dialog gets the
 * keyboard: 'windowactivate' through a window manager, 'windowfocus' without one.
 */
export async function answerDialog(title, answer, { focus = 'windowfocus', timeout = 30000 } = {}) {
  const id = await waitForWindow(title);
  const open = () => search('--onlyvisible', '--name', title).includes(id);
  const deadline = Date.now() + timeout;
  for (let wait = 500; ; wait *= 2) {
    await execFileAsync('xdotool', [focus, '--sync', id]).catch(() => {}); // it may close meanwhile
    if (!open()) return;
    await answer();
    for (const end = Date.now() + wait; Date.now() < end; await sleep(25)) if (!open()) return;
    if (Date.now() > deadline) throw new Error(`the dialog "${title}" did not take its answer within ${timeout} ms`);
  }
}

/** `keys` to whatever has the keyboard, 100 ms apart as a person types them. */
export function typeKeys(...keys) {
  return execFileAsync('xdotool', ['key', '--delay', '100', ...keys]);
}
