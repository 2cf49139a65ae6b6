// Where the desktop application is, and whether it can be driven here.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { REPO } from '../support/browser.mjs';

export function desktopBinary() {
  const path = process.env.RUVO_BINARY ?? join(REPO, 'build', 'src', 'platform', 'ruvo');
  if (!existsSync(path)) return { path, skip: `no desktop build at ${path}` };
  if (!existsSync('/usr/bin/WebKitWebDriver')) return { path, skip: 'WebKitWebDriver is not installed' };
  if (!process.env.DISPLAY) return { path, skip: 'no X display (run under xvfb-run)' };
  return { path, skip: false };
}
