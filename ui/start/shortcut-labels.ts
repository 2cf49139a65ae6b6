import { withTildeHome } from '../session/names';
export type StartAction = 'newFile' | 'openFile' | 'openFolder';

/** Apple platforms name themselves "Mac…", "iPhone", "iPad" or "iPod". */
export function isApplePlatform(platform: string): boolean {
  return platform.includes('Mac') || platform.includes('iP');
}

const APPLE_KEYS: Readonly<Record<StartAction, readonly string[]>> = {
  newFile: ['⌘', 'N'],
  openFile: ['⌘', 'O'],
  openFolder: ['⇧', '⌘', 'O'],
};
const OTHER_KEYS: Readonly<Record<StartAction, readonly string[]>> = {
  newFile: ['Ctrl', 'N'],
  openFile: ['Ctrl', 'O'],
  openFolder: ['Ctrl', 'Shift', 'O'],
};

export function shortcutKeys(action: StartAction, apple: boolean): readonly string[] {
  return (apple ? APPLE_KEYS : OTHER_KEYS)[action];
}

/** One label per action: "⇧⌘O" on Apple platforms, "Ctrl+Shift+O" elsewhere. */
export function shortcutLabel(action: StartAction, apple: boolean): string {
  return shortcutKeys(action, apple).join(apple ? '' : '+');
}

/** The platform string the web view reports, read once per page. */
export function currentPlatform(): string {
  const nav = navigator as Navigator & { userAgentData?: { platform?: string } };
  return nav.platform || nav.userAgentData?.platform || '';
}

/**
 * The folder shown beside a recent entry: the text before the last "/", with the home folder
 * (`home`, when the page knows it) shortened to "~".
 */
export function recentEntryFolder(path: string, home: string | null = null): string {
  const normalized = path.replace(/\\/g, '/');
  const slash = normalized.lastIndexOf('/');
  const folder = slash <= 0 ? '' : normalized.slice(0, slash);
  return withTildeHome(folder, home);
}
