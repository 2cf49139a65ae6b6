// The self-updater end to end, through the real UI: an installation made by `cmake --install`
// (RUVO_INSTALLED_PREFIX, copied), whose program is `ruvo` built to read its feed from a server
// on 127.0.0.1 over HTTPS (RUVO_UPDATE_FEED_BINARY, tests/platform/update_feed_main.cpp), with a
// throwaway minisign key and certificate made here. The feed offers a validly signed release
// 0.3.0 whose program exits at once with status 1: F10 > Check for Updates > Download and
// Install > Restart Now installs it and restarts into it; the start after that is back on the
// old program with the old tree exactly as it was, the window says so once, and a new check does
// not offer 0.3.0 again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  cpSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer } from 'node:https';
import { machine, tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { eventually } from '../support/eventually.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { snapshot } from './tree-snapshot.mjs';
import { menuKeys, openMenuBar } from './x11.mjs';

/** A page script: whether the UI's own menu (with Check for Updates) is the one installed. */
const UI_MENU_INSTALLED = `return window.__RUVO__.invoke('menu:get_app_menu', {}).then((m) => JSON.stringify(m ?? null).includes('"app-check-updates"'))`;

const installed = process.env.RUVO_INSTALLED_PREFIX;
const feedBinary = process.env.RUVO_UPDATE_FEED_BINARY;
const tool = (name) => ['/usr/bin', '/bin'].some((dir) => existsSync(join(dir, name)));
const skip = !installed
  ? 'RUVO_INSTALLED_PREFIX is not set'
  : !feedBinary || !existsSync(feedBinary)
    ? 'RUVO_UPDATE_FEED_BINARY does not name the loopback-feed program'
    : !tool('minisign') || !tool('openssl') || !tool('xdotool')
      ? 'minisign, openssl or xdotool is missing'
      : !existsSync('/usr/bin/WebKitWebDriver')
        ? 'WebKitWebDriver is not installed'
        : !process.env.DISPLAY && 'no X display (run under xvfb-run)';

const ID = 'dev.ruvo.Ruvo';
const NEW_VERSION = '0.3.0';

/** Ended, or a zombie its parent has not reaped yet. */
function gone(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').startsWith('Z');
  } catch {
    return true;
  }
}

describe('an update whose program cannot start, through the real UI', { skip }, () => {
  const dirs = [];
  let prefix;
  let lib;
  let app;
  let server;
  let env;
  const requests = [];

  before(async () => {
    const base = mkdtempSync(join(tmpdir(), 'ruvo-update-e2e-'));
    dirs.push(base);
    prefix = join(base, 'prefix');
    cpSync(installed, prefix, { recursive: true, verbatimSymlinks: true });
    lib = join(prefix, 'lib');
    app = join(lib, ID);
    copyFileSync(feedBinary, join(app, 'ruvo'));

    // The throwaway key and the server's certificate.
    const keys = join(base, 'keys');
    mkdirSync(keys);
    execFileSync('minisign', ['-G', '-W', '-p', join(keys, 'ruvo.pub'), '-s', join(keys, 'ruvo.key')], { stdio: 'ignore' });
    execFileSync(
      'openssl',
      ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
        '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', join(keys, 'tls.key'), '-out', join(keys, 'tls.pem')],
      { stdio: 'ignore' },
    );

    // The release: the installed tree, version 0.3.0, with a program that exits at once.
    const tree = join(base, 'release');
    cpSync(app, tree, { recursive: true });
    writeFileSync(join(tree, 'VERSION'), `${NEW_VERSION}\n`);
    writeFileSync(join(tree, 'ruvo'), '#!/bin/sh\nexit 1\n');
    chmodSync(join(tree, 'ruvo'), 0o755);
    const archive = join(base, 'ruvo.tar.gz');
    execFileSync('tar', ['-czf', archive, '-C', tree, '.']);
    execFileSync('minisign', ['-S', '-s', join(keys, 'ruvo.key'), '-m', archive, '-t', `version:${NEW_VERSION}`], {
      stdio: 'ignore',
    });
    const signature = readFileSync(`${archive}.minisig`).toString('base64');
    const bytes = readFileSync(archive);

    server = createServer({ key: readFileSync(join(keys, 'tls.key')), cert: readFileSync(join(keys, 'tls.pem')) }, (req, res) => {
      requests.push(req.url);
      const { port } = server.address();
      if (req.url.startsWith('/latest.json')) {
        const arch = machine() === 'arm64' ? 'aarch64' : machine();
        const url = `https://127.0.0.1:${port}/ruvo.tar.gz`;
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ version: NEW_VERSION, notes: 'Faster start', platforms: { [`linux-${arch}`]: { url, signature } } }));
      } else if (req.url === '/ruvo.tar.gz') {
        res.writeHead(200, { 'content-type': 'application/gzip', 'content-length': bytes.length });
        res.end(bytes);
      } else {
        res.writeHead(404);
        res.end();
      }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

    const fixture = makeFixture();
    dirs.push(fixture.base);
    env = {
      ...fixture.env,
      RUVO_TEST_FEED_URL: `https://127.0.0.1:${server.address().port}/latest.json?v={{current_version}}`,
      RUVO_TEST_FEED_KEY: readFileSync(join(keys, 'ruvo.pub')).toString('base64'),
      RUVO_TEST_FEED_CA: join(keys, 'tls.pem'),
    };
  });

  after(async () => {
    server?.close();
    for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
  });

  /**
   * F10 > "Ruvo" > Check for Updates…, once the UI has put up its menu bar: the shell's own, up
   * before it, has About where the UI's has Check for Updates.
   */
  async function checkFromMenu(session) {
    await session.waitFor(UI_MENU_INSTALLED, { message: 'the UI\'s menu bar', timeout: 30000 });
    await openMenuBar();
    menuKeys('Down', 'Return');
    await session.waitFor(`return document.querySelector('[aria-labelledby="update-title"]')`, { message: 'the update dialog' });
  }

  // The page's own click on the dialog's button (WebKit's automation click can fail while the
  // menu bar still holds the pointer after the keyboard walk).
  const press = (session, testId) =>
    session.execute(`document.querySelector('[data-testid="' + arguments[0] + '"]').click()`, testId);

  const phase = (session, expected, timeout = 60000) =>
    session.waitFor(`return document.querySelector('[data-testid="update-body"]')?.dataset.phase === arguments[0]`, {
      args: [expected],
      message: `phase ${expected}`,
      timeout,
    });

  it('installs it, restarts into it, and the next start is back on the old program, which says so once', async () => {
    const before = snapshot(app);
    const oldVersion = readFileSync(join(app, 'VERSION'), 'utf8').trim();

    const first = await launchApp({ env, binary: join(prefix, 'bin', 'ruvo') });
    try {
      await checkFromMenu(first.app);
      await phase(first.app, 'available');
      const offer = await first.app.execute(`return document.querySelector('[data-testid="update-body"]').textContent`);
      assert.match(offer, new RegExp(`Ruvo ${NEW_VERSION.replaceAll('.', '\\.')} is available \\(current version: ${oldVersion}`));
      await press(first.app, 'update-download');
      await phase(first.app, 'installed');
      assert.equal(readFileSync(join(app, 'VERSION'), 'utf8').trim(), NEW_VERSION, 'the release is in place');
      assert.equal(readFileSync(join(lib, `.${ID}.starts`), 'utf8'), '0');
      assert.deepEqual(snapshot(join(lib, `.${ID}.previous`)), before, 'the way back is the tree that ran');

      // The process is replaced while the click is under way: its answer may never come.
      await press(first.app, 'update-restart').catch(() => undefined);
      // The launcher counts the new program's start, and the program exits at once.
      const record = await eventually(() => {
        const text = readFileSync(join(lib, `.${ID}.starts`), 'utf8');
        assert.match(text, /^1 /);
        return text;
      }, { timeout: 30000, interval: 100, message: 'the counted start' });
      const pid = Number(record.split(' ')[1]);
      await eventually(() => assert.ok(gone(pid)), { timeout: 30000, interval: 100, message: 'the new program to end' });
    } finally {
      await first.driver.stop();
    }
    assert.equal(readFileSync(join(app, 'VERSION'), 'utf8').trim(), NEW_VERSION, 'nothing went back yet');

    const second = await launchApp({ env, binary: join(prefix, 'bin', 'ruvo') });
    try {
      await phase(second.app, 'returned', 15000);
      const notice = await second.app.execute(
        `return document.querySelector('[data-testid="update-returned"]').textContent.trim()`,
      );
      assert.equal(
        notice,
        `The update to version ${NEW_VERSION} could not start, so Ruvo went back to version ${oldVersion}. It will not be offered again.`,
      );
      assert.deepEqual(snapshot(app), before, 'the old tree, exactly as it was');
      assert.deepEqual(readdirSync(lib), [`.${ID}.failed`, ID], 'no way back and no start record left');

      await press(second.app, 'update-close');
      const asked = requests.length;
      await checkFromMenu(second.app);
      await phase(second.app, 'upToDate');
      assert.ok(requests.length > asked, 'the feed was asked');
    } finally {
      await second.stop();
    }

    // Told once: the notice is gone from the record; the failed version stays there.
    assert.deepEqual(JSON.parse(readFileSync(join(lib, `.${ID}.failed`), 'utf8')), { versions: [NEW_VERSION] });
    assert.deepEqual(snapshot(app), before);
  });
});
