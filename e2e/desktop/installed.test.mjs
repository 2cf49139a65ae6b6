// The application as `cmake --install` lays it out (RUVO_INSTALLED_PREFIX): started through the
// `bin/ruvo` launcher, it finds its own folder and the web-process extension in it; the updater takes the folder as its own only while the
// install marker says so; and the first start after an update either makes the update final or,
// when the start before it never got going, returns to the previous installation.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';

const prefix = process.env.RUVO_INSTALLED_PREFIX;
const skip = !prefix
  ? 'RUVO_INSTALLED_PREFIX is not set'
  : !existsSync('/usr/bin/WebKitWebDriver')
    ? 'WebKitWebDriver is not installed'
    : !process.env.DISPLAY && 'no X display (run under xvfb-run)';

const MANAGED = "this installation is not managed by Ruvo's updater; updates come from the system's package manager";
const APP = prefix ? join(prefix, 'lib', 'dev.ruvo.Ruvo') : '';
const PREVIOUS = prefix ? join(prefix, 'lib', '.dev.ruvo.Ruvo.previous') : '';
const RECORD = prefix ? join(prefix, 'lib', '.dev.ruvo.Ruvo.starts') : '';
const FAILED = prefix ? join(prefix, 'lib', '.dev.ruvo.Ruvo.failed') : '';
const MARKER = prefix ? join(APP, 'installation.json') : '';

const fixtures = [];
function fixture() {
  const made = makeFixture();
  fixtures.push(made);
  return made;
}
after(() => {
  for (const made of fixtures) rmSync(made.base, { recursive: true, force: true });
});

/** The installed program's answer to updater:check. */
async function checkAnswer() {
  const { app, stop } = await launchApp({ env: fixture().env, binary: join(prefix, 'bin', 'ruvo') });
  try {
    return await app.invoke('updater:check');
  } finally {
    await stop();
  }
}

/** One full start of the installed program that draws its window and ends. */
function startOnce() {
  const made = fixture();
  const picture = join(made.base, 'shot.png');
  const run = spawnSync(join(prefix, 'bin', 'ruvo'), ['--screenshot', picture], { env: made.env, encoding: 'utf8', timeout: 90000 });
  assert.equal(run.status, 0, run.stderr);
  assert.ok(existsSync(picture), 'the window was drawn');
  return run.stderr;
}

describe('the installed application', { skip }, () => {
  it('checks for updates in its own folder, and leaves one its marker gives away to the package manager', async () => {
    const marker = readFileSync(MARKER, 'utf8');
    try {
      const owned = await checkAnswer();
      assert.ok('error' in owned, JSON.stringify(owned)); // no feed is reachable from here
      assert.notEqual(owned.error, MANAGED);
      writeFileSync(MARKER, JSON.stringify({ identifier: 'dev.ruvo.Ruvo', updates: 'package-manager' }));
      assert.deepEqual(await checkAnswer(), { error: MANAGED });
    } finally {
      writeFileSync(MARKER, marker);
    }
  });

  it('loads its web-process extension from its own folder: big files come whole, byte for byte', async () => {
    const made = fixture();
    const file = join(made.docs, 'big.pdf');
    const bytes = Buffer.alloc(300 * 1024, 0);
    for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7) & 0xff;
    writeFileSync(file, bytes);
    const { app, stop } = await launchApp({ env: made.env, binary: join(prefix, 'bin', 'ruvo') });
    try {
      const seen = await app.executeAsync(
        `const done = arguments[arguments.length - 1];
         (async () => {
           await window.__RUVO__.invoke('open_file_binary', { path: arguments[0] });
           const buffer = new Uint8Array(await window.__RUVO__.invoke('read_file_binary', { path: arguments[0] }));
           return [typeof window.__ruvoTakeBytes, buffer.length, buffer.every((b, i) => b === ((i * 7) & 0xff))];
         })().then(done, (e) => done(String(e)));`,
        file,
      );
      assert.deepEqual(seen, ['function', bytes.length, true]);
    } finally {
      await stop();
    }
  });

  it('makes an update final once it has started', () => {
    cpSync(APP, PREVIOUS, { recursive: true });
    writeFileSync(RECORD, '0');
    startOnce();
    assert.equal(existsSync(RECORD), false, 'the start record is gone');
    assert.equal(existsSync(PREVIOUS), false, 'the previous installation is gone');
  });

  it('returns to the previous installation when the update never got going', () => {
    cpSync(APP, PREVIOUS, { recursive: true });
    writeFileSync(join(PREVIOUS, 'from-previous'), 'the tree that ran before');
    // "1": the update's first start began and never finished.
    writeFileSync(RECORD, '1');
    const log = startOnce();
    assert.match(log, /returning to the previous one/);
    assert.equal(readFileSync(join(APP, 'from-previous'), 'utf8'), 'the tree that ran before');
    assert.equal(existsSync(RECORD), false);
    assert.equal(existsSync(PREVIOUS), false, 'the update that failed is gone');
    const version = readFileSync(join(APP, 'VERSION'), 'utf8').trim();
    assert.deepEqual(JSON.parse(readFileSync(FAILED, 'utf8')).versions, [version], 'not offered again');
    rmSync(join(APP, 'from-previous'));
    rmSync(FAILED);
  });
});
