// The theme setting "system" in the desktop application: the page follows the desktop's colour
// scheme as the settings portal announces it, live. A private session bus carries a stand-in
// portal (ruvo-fake-portal, built with the native tests) that the test switches.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { once } from 'node:events';
import { after, before, describe, it } from 'node:test';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { eventuallyEqual } from '../support/eventually.mjs';

const binary = desktopBinary();
// Beside the application in the same build tree: build/src/platform/ruvo -> build/tests/...
const buildDir = dirname(dirname(dirname(binary.path)));
const fakePortal = process.env.RUVO_FAKE_PORTAL ?? join(buildDir, 'tests', 'platform', 'services', 'ruvo-fake-portal');
const skip = binary.skip || (!existsSync(fakePortal) && `no fake portal at ${fakePortal}`) || (!existsSync('/usr/bin/dbus-daemon') && 'dbus-daemon is not installed');

/** The lines a child writes to stdout, kept as they come; `next(pattern)` waits for a new match. */
function lineReader(child, what) {
  const lines = [];
  let partial = '';
  let seen = 0;
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    const parts = (partial + chunk).split('\n');
    partial = parts.pop();
    lines.push(...parts);
  });
  return {
    /** The first line after the ones already matched that fits `pattern`. */
    async next(pattern, timeout = 10000) {
      const end = Date.now() + timeout;
      for (;;) {
        const index = lines.findIndex((l, i) => i >= seen && pattern.test(l));
        if (index >= 0) {
          seen = index + 1;
          return lines[index];
        }
        if (child.exitCode !== null || Date.now() > end) throw new Error(`${what}: no line like ${pattern} in ${JSON.stringify(lines)}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    },
  };
}

describe('theme "system" follows the desktop', { skip }, () => {
  let bus;
  let portal;
  let portalLines;
  let app;
  let stop;

  const waitFor = (script, message, timeout = 10000) => app.waitFor(script, { message, timeout });
  const shownTheme = () => app.execute(`return document.documentElement.getAttribute('data-theme')`);
  /** Tells the portal the desktop switched, once the portal has announced it. */
  async function desktopSwitchesTo(scheme) {
    portal.stdin.write(`${scheme}\n`);
    await portalLines.next(new RegExp(`^set ${scheme}$`));
  }

  before(async () => {
    bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const address = (await lineReader(bus, 'dbus-daemon').next(/^unix:/)).trim();
    const env = { DBUS_SESSION_BUS_ADDRESS: address };
    portal = spawn(fakePortal, ['2'], { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
    portalLines = lineReader(portal, 'ruvo-fake-portal');
    await portalLines.next(/^ready$/);

    const fixture = makeFixture({ theme: 'system' });
    writeFileSync(join(fixture.docs, 'a.md'), '# Alpha\n\n```js\nlet x = 1\n```\n');
    // Seeded after the fixture made its documents: the one recent file opens in split view.
    const settingsFile = join(fixture.data, 'dev.ruvo.Ruvo', 'settings.json');
    const stored = JSON.parse(readFileSync(settingsFile, 'utf8'));
    stored['ruvo-settings'].recentFiles = [join(fixture.docs, 'a.md')];
    writeFileSync(settingsFile, JSON.stringify(stored));
    fixture.env.DBUS_SESSION_BUS_ADDRESS = address;
    // No GTK theme of its own may speak for the desktop here.
    delete fixture.env.GTK_THEME;
    ({ app, stop } = await launchApp({ env: fixture.env, binary: binary.path }));
  });

  after(async () => {
    await stop?.();
    if (portal) {
      portal.stdin.end();
      if (portal.exitCode === null) await once(portal, 'exit');
    }
    if (bus && bus.exitCode === null) {
      bus.kill('SIGTERM');
      await once(bus, 'exit');
    }
  });

  it('starts in the desktop\'s light scheme and switches the page, the editor and the preview without a reload', async () => {
    await waitFor(`return document.documentElement.getAttribute('data-theme') === 'ruvo-light'`, 'the light theme at start');
    await (await app.find('[data-testid="recent-files"] button')).click();
    await waitFor(`return !!document.querySelector('app-monaco-editor > div')?.ruvoEditor`, 'code editor', 30000);
    await waitFor(`return !!document.querySelector('app-markdown-preview pre.shiki.github-light')`, 'light code block', 30000);
    // Marks that a reload or a new editor would lose.
    await app.execute(`window.__ruvoSamePage = 1; document.querySelector('app-monaco-editor > div').ruvoEditor.__marker = 1;`);

    await desktopSwitchesTo(1);
    await waitFor(`return document.documentElement.getAttribute('data-theme') === 'ruvo-dark'`, 'dark after the switch');
    await waitFor(`return !!document.querySelector('app-markdown-preview pre.shiki.github-dark')`, 'dark code block');
    await eventuallyEqual(
      () => app.execute(`return getComputedStyle(document.querySelector('.monaco-editor-background')).backgroundColor`),
      'rgb(11, 20, 34)',
      'the editor\'s dark background',
    );
    assert.deepEqual(
      await app.execute(`return [window.__ruvoSamePage, document.querySelector('app-monaco-editor > div').ruvoEditor.__marker]`),
      [1, 1],
      'the same page and the same editor',
    );

    // "No preference" leaves it to GTK's theme, which is light here.
    await desktopSwitchesTo(0);
    await waitFor(`return document.documentElement.getAttribute('data-theme') === 'ruvo-light'`, 'light again');
    assert.equal((await app.invoke('appearance:color_scheme')).ok, 'light');
    await desktopSwitchesTo(1);
    await waitFor(`return document.documentElement.getAttribute('data-theme') === 'ruvo-dark'`, 'dark again');
    assert.equal((await app.invoke('appearance:color_scheme')).ok, 'dark');
  });

  it('a theme chosen by hand stops following, and "system" picks the desktop up again', async () => {
    await (await app.find('[data-testid="theme-toggle"]')).click();
    await waitFor(`return document.documentElement.getAttribute('data-theme') === 'ruvo-light'`, 'light by hand');
    const stored = async () => (await app.invoke('store:get', { path: 'settings.json', key: 'ruvo-settings' })).ok?.theme;
    await waitFor(
      `return window.__RUVO__.invoke('store:get', { path: 'settings.json', key: 'ruvo-settings' }).then((r) => r.theme === 'light')`,
      'stored light',
    );
    // A listener of the test's own hears each switch right after the page's, which came first.
    await app.run(
      `window.__schemes = [];
       await window.__RUVO__.listen('ruvo://color-scheme', (scheme) => window.__schemes.push(JSON.stringify(scheme)));`,
    );
    await desktopSwitchesTo(2);
    await desktopSwitchesTo(1);
    await waitFor(`return window.__schemes.length === 2 && window.__schemes[1].includes('dark')`, 'both switches heard by the page');
    await app.roundTrip();
    assert.equal(await shownTheme(), 'ruvo-light', 'a fixed theme ignores the desktop');

    await (await app.find('[data-testid="open-settings"]')).click();
    await waitFor(`return !!document.querySelector('[data-testid="settings-theme"]')`, 'the settings dialog');
    await app.execute(
      `const select = document.querySelector('[data-testid="settings-theme"]');
       select.value = 'system';
       select.dispatchEvent(new Event('change'));`,
    );
    await waitFor(`return document.documentElement.getAttribute('data-theme') === 'ruvo-dark'`, 'the desktop\'s dark again');
    await eventuallyEqual(stored, 'system', 'the stored theme');
  });
});
