// The first start of an installed update, one release per kind of failure. Each case copies the
// installation `cmake --install` made (RUVO_INSTALLED_PREFIX) into a prefix of its own, installs a
// release 0.3.0 there the way the updater leaves it (the release in place, the tree that ran
// before kept beside it, the start record "0"), and starts it through `bin/ruvo`:
//   - a broken release fails its start, and the next start runs the old program again, with the
//     old tree exactly as it was, no `.previous` and no start record, and the window says once
//     that the update could not start;
//   - the good one becomes final at its first start and changes nothing on later starts.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  cpSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  renameSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { snapshot } from './tree-snapshot.mjs';

const installed = process.env.RUVO_INSTALLED_PREFIX;
const faultLib = process.env.RUVO_WINDOW_FAULT_LIB;
const skip = !installed
  ? 'RUVO_INSTALLED_PREFIX is not set'
  : !faultLib || !existsSync(faultLib)
    ? 'RUVO_WINDOW_FAULT_LIB does not name the window-fault module'
    : !existsSync('/usr/bin/WebKitWebDriver')
      ? 'WebKitWebDriver is not installed'
      : !process.env.DISPLAY && 'no X display (run under xvfb-run)';

const ID = 'dev.ruvo.Ruvo';
const NEW_VERSION = '0.3.0';
const OLD_VERSION = installed ? readFileSync(join(installed, 'lib', 'dev.ruvo.Ruvo', 'VERSION'), 'utf8').trim() : '';
const made = [];
after(() => {
  for (const dir of made) rmSync(dir, { recursive: true, force: true });
});

/** A script standing in for the program: the real one runs preloaded with a window fault. */
function windowFault(tree, fault) {
  renameSync(join(tree, 'ruvo'), join(tree, 'ruvo-real'));
  copyFileSync(faultLib, join(tree, 'ruvo-window-fault.so'));
  writeFileSync(
    join(tree, 'ruvo'),
    `#!/bin/sh\nhere=$(dirname "$0")\nLD_PRELOAD="$here/ruvo-window-fault.so" RUVO_WINDOW_FAULT=${fault} exec "$here/ruvo-real" "$@"\n`,
  );
  chmodSync(join(tree, 'ruvo'), 0o755);
}

/** Each kind of release: how its tree differs from the installed one, and how its start ends. */
const CASES = [
  {
    name: 'exits at once with status 1',
    release(tree) {
      writeFileSync(join(tree, 'ruvo'), '#!/bin/sh\nexit 1\n');
    },
    ended: (run) => assert.equal(run.status, 1, run.stderr),
  },
  {
    name: 'needs a shared library the system lacks',
    release(tree) {
      // The real program, linked against a libsodium soname that no system here has.
      const bytes = readFileSync(join(tree, 'ruvo'));
      const from = Buffer.from('libsodium.so.23');
      const to = Buffer.from('libsodium.so.99');
      let replaced = 0;
      for (let at = bytes.indexOf(from); at >= 0; at = bytes.indexOf(from, at + 1), replaced++) to.copy(bytes, at);
      assert.ok(replaced > 0, 'the program names libsodium.so.23');
      writeFileSync(join(tree, 'ruvo'), bytes);
    },
    ended: (run) => {
      assert.equal(run.status, 127, run.stderr);
      assert.match(run.stderr, /libsodium\.so\.99/);
    },
  },
  {
    name: 'crashes when its window opens',
    release: (tree) => windowFault(tree, 'crash'),
    ended: (run) => assert.equal(run.signal, 'SIGSEGV', `${run.status} ${run.stderr}`),
  },
  {
    name: 'hangs before its window and is killed',
    hangs: true,
    release: (tree) => windowFault(tree, 'hang'),
    ended: (run) => assert.equal(run.signal, 'SIGKILL', `${run.status} ${run.stderr}`),
  },
  { name: 'a good release', good: true, release() {}, ended: (run) => assert.equal(run.status, 0, run.stderr) },
];

/**
 * Runs `bin/ruvo --screenshot` to its end. With `mark`, the start is killed once the program has
 * written that file (it hangs there), and the answer says what the start record held meanwhile.
 */
function start(prefix, env, { mark } = {}) {
  const picture = join(prefix, 'shot.png');
  rmSync(picture, { force: true });
  return new Promise((resolve, reject) => {
    const child = spawn(join(prefix, 'bin', 'ruvo'), ['--screenshot', picture], {
      env: mark ? { ...env, RUVO_WINDOW_FAULT_MARK: mark } : env,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    let record = null;
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const deadline = setTimeout(() => child.kill('SIGKILL'), 90000);
    let poll = null;
    if (mark) {
      poll = setInterval(() => {
        if (!existsSync(mark)) return;
        clearInterval(poll);
        record = readFileSync(join(prefix, 'lib', `.${ID}.starts`), 'utf8');
        child.kill('SIGKILL');
      }, 50);
    }
    child.on('error', reject);
    child.on('exit', (status, signal) => {
      clearTimeout(deadline);
      if (poll) clearInterval(poll);
      resolve({ status, signal, stderr, pid: child.pid, record, drawn: existsSync(picture) });
    });
  });
}

describe('the first start of an installed update', { skip }, () => {
  for (const c of CASES) {
    it(`${c.name}: ${c.good ? 'becomes final and stays so' : 'the next start runs the old program again'}`, async () => {
      const prefix = mkdtempSync(join(tmpdir(), 'ruvo-first-start-'));
      made.push(prefix);
      cpSync(installed, prefix, { recursive: true, verbatimSymlinks: true });
      const lib = join(prefix, 'lib');
      const app = join(lib, ID);
      const before = snapshot(app);

      const staged = join(lib, `.${ID}.update-test`);
      cpSync(app, staged, { recursive: true });
      writeFileSync(join(staged, 'VERSION'), `${NEW_VERSION}\n`);
      c.release(staged);
      const release = snapshot(staged);
      renameSync(app, join(lib, `.${ID}.previous`));
      renameSync(staged, app);
      writeFileSync(join(lib, `.${ID}.starts`), '0');

      const fixture = makeFixture();
      made.push(fixture.base);
      if (c.good) {
        // A run that opens no window gives the update no trial: the launcher's count is taken back.
        const version = spawnSync(join(prefix, 'bin', 'ruvo'), ['--version'], { env: fixture.env, encoding: 'utf8' });
        assert.equal(version.status, 0, version.stderr);
        assert.match(version.stdout, /^ruvo /);
        assert.equal(readFileSync(join(lib, `.${ID}.starts`), 'utf8'), '0');
      }
      const mark = c.hangs ? join(fixture.base, 'reached-the-window') : undefined;
      const first = await start(prefix, fixture.env, { mark });
      c.ended(first);

      if (c.good) {
        assert.ok(first.drawn, 'the window was drawn');
        assert.deepEqual(readdirSync(lib), [ID], 'the update is final: no way back, no start record');
        assert.deepEqual(snapshot(app), release);
        const again = await start(prefix, fixture.env);
        assert.equal(again.status, 0, again.stderr);
        assert.deepEqual(readdirSync(lib), [ID]);
        assert.deepEqual(snapshot(app), release, 'a later start changes nothing');
        return;
      }

      // The start was counted before the program ran, and nothing confirmed it.
      const record = first.record ?? readFileSync(join(lib, `.${ID}.starts`), 'utf8');
      assert.match(record, new RegExp(`^1 ${first.pid} \\d+$`));
      assert.deepEqual(snapshot(app), release, 'the failed start changed nothing yet');

      const { app: session, stop } = await launchApp({ env: fixture.env, binary: join(prefix, 'bin', 'ruvo') });
      try {
        await session.waitFor(`return document.querySelector('[data-testid="update-returned"]')`, {
          message: 'the notice of the return',
        });
        const notice = await session.execute(
          `return document.querySelector('[data-testid="update-returned"]').textContent.trim()`,
        );
        assert.equal(
          notice,
          `The update to version ${NEW_VERSION} could not start, so Ruvo went back to version ${OLD_VERSION}. It will not be offered again.`,
        );
      } finally {
        await stop();
      }
      assert.deepEqual(snapshot(app), before, 'the old tree, exactly as it was');
      assert.deepEqual(readdirSync(lib), [`.${ID}.failed`, ID], 'no way back and no start record left');
      assert.deepEqual(JSON.parse(readFileSync(join(lib, `.${ID}.failed`), 'utf8')), { versions: [NEW_VERSION] });

      // Told once; and the start after that is an ordinary one.
      const later = await start(prefix, fixture.env);
      assert.equal(later.status, 0, later.stderr);
      assert.doesNotMatch(later.stderr, /returning/);
      assert.deepEqual(snapshot(app), before);
    });
  }
});
