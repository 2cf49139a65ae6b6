// The platform services of the desktop application, driven through WebKitWebDriver under Xvfb
// with a window manager (maximizing needs one): the settings store on disk, window geometry across
// runs, the autostart entry, the menu bar, the pickers (in the UI's language), the zoom kept across runs,
// the clipboard, restart and refused calls.
// scripts/test.d/71-desktop-services.sh runs this file with RUVO_E2E_WM set.
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { promisify } from 'node:util';
import { existsSync, mkdirSync, readdirSync, readFileSync, readlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { startDriver } from './webdriver.mjs';
import { answerDialog as answerPicker, menuKeys, openMenuBar, typeKeys } from './x11.mjs';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';

const APP_ID = 'dev.ruvo.Ruvo';
const execFileAsync = promisify(execFile);
const binary = desktopBinary();
const skip = binary.skip || (!process.env.RUVO_E2E_WM && 'needs a window manager: run by scripts/test.d/71-desktop-services.sh');

/** One run of the application in `fixture`'s home; `stop()` ends it and its driver. */
async function launch(fixture) {
  const driver = await startDriver({ env: fixture.env });
  const app = await driver.newSession({ binary: binary.path });
  await app.waitFor('return window.__RUVO__ && document.readyState === "complete"');
  // The UI installs its own menu once its settings are loaded; tests that install one wait for that.
  const uiMenuInstalled = async () => {
    const menu = (await app.invoke('menu:get_app_menu')).ok;
    return JSON.stringify(menu ?? null).includes('"id"');
  };
  await eventually(async () => assert.ok(await uiMenuInstalled(), 'the shell\'s own menu still'), {
    message: 'the UI\'s menu installed',
    timeout: 20000,
  });
  return {
    app,
    driver,
    /** The command's value; a failure throws its text. */
    async call(cmd, args = {}) {
      const answer = await app.invoke(cmd, args);
      if ('error' in answer) throw new Error(answer.error);
      return answer.ok;
    },
    /** The application's process id: the process of this binary running in this fixture's home. */
    pid() {
      for (const entry of readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
          if (readlinkSync(`/proc/${entry}/exe`) !== binary.path) continue;
          const env = readFileSync(`/proc/${entry}/environ`, 'utf8').split('\0');
          if (env.includes(`HOME=${fixture.home}`)) return Number(entry);
        } catch {
          // gone meanwhile, or not ours to read
        }
      }
      return null;
    },
    async stop() {
      await app.close().catch(() => {});
      await driver.stop();
    },
  };
}

/** Quits through quit_app and waits until the process has ended (its shutdown saves are done). */
async function quit(run) {
  const pid = run.pid();
  await run.app.invoke('quit_app').catch(() => {});
  await eventually(() => assert.ok(!pid || !existsSync(`/proc/${pid}`), `process ${pid} still there`), {
    message: 'the application ended after quit_app',
    timeout: 20000,
  });
  await run.stop();
}

/** The X window of the process, once it is mapped. */
function xwindow(pid) {
  return execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(pid)], { encoding: 'utf8' })
    .trim()
    .split('\n')[0];
}

/** A key chord through the X server, as a user types it: GTK accelerators see it. */
function xkey(pid, ...keys) {
  const id = xwindow(pid);
  execFileSync('xdotool', ['windowactivate', '--sync', id]);
  execFileSync('xdotool', ['key', '--clearmodifiers', '--delay', '150', ...keys]);
}

/**
 * Waits for a top-level window titled `title` and sends it `keys` until it closes. Asynchronous,
 * so the request that opens the dialog is still sent to the driver meanwhile.
 */
function answerDialog(title, ...keys) {
  return answerPicker(title, () => typeKeys(...keys), { focus: 'windowactivate' });
}

const settingsFile = (fixture) => join(fixture.data, APP_ID, 'settings.json');
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

describe('platform services', { skip }, () => {
  describe('one run', () => {
    let fixture;
    let run;
    before(async () => {
      fixture = makeFixture();
      run = await launch(fixture);
    });
    after(async () => run?.stop());

    it('keeps drafts in the data folder, survives a damaged one and names it', async () => {
      const meta = { path: join(fixture.home, 'notes.md'), title: 'notes.md' };
      const written = await run.call('drafts:write', { key: '00ff', content: 'typed, not saved', meta });
      assert.equal(written.size, 16);
      const folder = join(fixture.data, APP_ID, 'drafts');
      assert.ok(existsSync(join(folder, '00ff.draft')), 'the draft is on disk');
      assert.deepEqual(await run.call('drafts:read', { key: '00ff' }), { ...written, content: 'typed, not saved' });

      writeFileSync(join(folder, 'abcd.draft'), 'ruvo-draft 1\nhalf of a');
      const listing = await run.call('drafts:list');
      assert.deepEqual(listing.drafts, [{ key: '00ff', meta, savedAtMs: written.savedAtMs, size: 16 }]);
      assert.deepEqual(listing.corrupt, [{ key: 'abcd', movedTo: join(folder, 'abcd.draft.corrupt'), reason: 'truncated' }]);

      assert.equal(await run.call('drafts:remove', { key: '00ff' }), true);
      assert.deepEqual(await run.app.invoke('drafts:read', { key: '00ff' }), { error: 'draftNotFound' });
      assert.deepEqual(await run.app.invoke('drafts:read', { key: '../settings' }), { error: 'draftKeyInvalid' });
    });

    it('refuses operations outside the capability and runs nothing', async () => {
      writeFileSync(join(fixture.home, 'marker'), 'kept');
      for (const [cmd, args] of [
        ['clipboard:write_image', { image: [] }],
        ['clipboard:read_text', {}],
        ['dialog:ask', { message: 'Really?' }],
        ['dialog:confirm', { message: 'Really?' }],
        ['process:exit', { code: 3 }],
        ['menu:remove_nonsense', {}],
      ]) {
        assert.deepEqual(await run.app.invoke(cmd, args), { error: `${cmd} not allowed` }, cmd);
      }
      // Still alive after the refused exit, with no dialog waiting.
      assert.equal(await run.call('store:has', { path: 'settings.json', key: 'ruvo-settings' }), true);
      assert.deepEqual(await run.app.invoke('store:get', { path: '../../marker', key: 'x' }), {
        error: 'invalid store path: ../../marker',
      });
    });

    it('answers every store operation on the settings file', async () => {
      const path = 'settings.json';
      await run.call('store:load', { path });
      assert.equal(await run.call('store:get_store', { path }), path);
      const record = await run.call('store:get', { path, key: 'ruvo-settings' });
      assert.equal(record.recentFolders[0], fixture.docs);
      await run.call('store:set', { path, key: 'extra', value: { n: [1, 2] } });
      assert.deepEqual(await run.call('store:get', { path, key: 'extra' }), { n: [1, 2] });
      assert.deepEqual((await run.call('store:keys', { path })).sort(), ['extra', 'ruvo-settings']);
      assert.equal(await run.call('store:length', { path }), 2);
      const entries = await run.call('store:entries', { path });
      assert.deepEqual(entries.find(([key]) => key === 'extra'), ['extra', { n: [1, 2] }]);
      assert.equal((await run.call('store:values', { path })).length, 2);
      assert.equal(await run.call('store:delete', { path, key: 'extra' }), true);
      assert.equal(await run.call('store:delete', { path, key: 'extra' }), false);
      assert.equal(await run.call('store:has', { path, key: 'extra' }), false);
      await run.call('store:save', { path });
      assert.deepEqual(Object.keys(readJson(settingsFile(fixture))), ['ruvo-settings']);

      // A second store beside it, cleared and reset, then reloaded from its saved state.
      const other = 'other.json';
      await run.call('store:set', { path: other, key: 'a', value: 1 });
      await run.call('store:save', { path: other });
      await run.call('store:set', { path: other, key: 'b', value: 2 });
      await run.call('store:reload', { path: other });
      assert.deepEqual(await run.call('store:keys', { path: other }), ['a']);
      await run.call('store:clear', { path: other });
      assert.equal(await run.call('store:length', { path: other }), 0);
      await run.call('store:set', { path: other, key: 'c', value: null });
      await run.call('store:reset', { path: other });
      assert.equal(await run.call('store:length', { path: other }), 0);
    });

    it('writes a change once, 100 ms after the last of a burst', async () => {
      const file = settingsFile(fixture);
      const seen = [readFileSync(file, 'utf8')];
      let watching = true;
      const watcher = (async () => {
        while (watching) {
          const now = readFileSync(file, 'utf8');
          if (now !== seen.at(-1)) seen.push(now);
          await delay(2);
        }
      })();
      const started = Date.now();
      // Three writes 40 ms apart: each restarts the delay, so only the last one reaches the disk.
      const timings = await run.app.executeAsync(
        `const done = arguments[arguments.length - 1];
         (async () => {
           const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
           for (const n of [1, 2, 3]) {
             await window.__RUVO__.invoke('store:set', { path: 'settings.json', key: 'burst', value: n });
             if (n < 3) await sleep(40);
           }
           return performance.now();
         })().then(done);`,
      );
      assert.ok(timings > 0);
      const lastSet = Date.now();
      await eventually(() => assert.ok(seen.length >= 2, 'not written yet'), { message: 'the burst written' });
      // A later sign: another store's save, due 100 ms from now, runs on the same main loop after
      // any save the burst could still have due.
      const later = join(fixture.data, APP_ID, 'later.json');
      await run.call('store:set', { path: 'later.json', key: 'after', value: true });
      await eventually(() => assert.equal(readJson(later).after, true), { message: 'a later store saved' });
      watching = false;
      await watcher;
      if (readFileSync(file, 'utf8') !== seen.at(-1)) seen.push(readFileSync(file, 'utf8'));
      assert.equal(seen.length, 2, `expected one write, saw ${seen.length - 1}`);
      assert.equal(JSON.parse(seen[1]).burst, 3);
      assert.ok(lastSet - started >= 80, 'the burst spanned the delay twice');
    });

    it('keeps the menu the page installed, with enabled states, and reports its items', async () => {
      const menu = {
        items: [
          {
            kind: 'submenu',
            text: 'Tests',
            items: [
              { kind: 'item', id: 'e2e-ping', text: 'Ping', accelerator: 'CmdOrCtrl+Shift+K' },
              { kind: 'item', id: 'e2e-off', text: 'Off', accelerator: 'CmdOrCtrl+Shift+J', enabled: false },
              { kind: 'separator' },
              { kind: 'predefined', item: 'fullscreen' },
            ],
          },
          { kind: 'submenu', text: 'Edit', items: [{ kind: 'predefined', item: 'paste' }] },
        ],
      };
      const previous = await run.call('menu:get_app_menu');
      await run.call('menu:set_app_menu', { menu });
      const back = await run.call('menu:get_app_menu');
      assert.equal(back.items[0].items[0].enabled, true);
      assert.equal(back.items[0].items[1].enabled, false);
      assert.deepEqual(back.items[0].items[3], { kind: 'predefined', item: 'fullscreen' });

      await run.call('menu:set_enabled', { id: 'e2e-ping', enabled: false });
      assert.equal((await run.call('menu:get_app_menu')).items[0].items[0].enabled, false);
      await run.call('menu:set_enabled', { id: 'e2e-ping', enabled: true });
      assert.deepEqual(await run.app.invoke('menu:set_enabled', { id: 'nope', enabled: true }), {
        error: 'menu item not found: nope',
      });
      // A bad description changes nothing.
      const bad = await run.app.invoke('menu:set_app_menu', { menu: { items: [{ kind: 'item', text: 'no id' }] } });
      assert.match(bad.error, /^invalid menu: /);
      assert.equal((await run.call('menu:get_app_menu')).items[0].text, 'Tests');
      assert.notEqual(previous, null);
    });

    it('emits the item id when its accelerator is pressed, but not for a disabled item', async () => {
      await run.app.executeAsync(
        `const done = arguments[arguments.length - 1];
         window.__menuSeen = [];
         window.__RUVO__.listen('ruvo://menu', (e) => window.__menuSeen.push(e?.payload?.id ?? e?.id ?? e)).then(() => done());`,
      );
      const pid = run.pid();
      xkey(pid, 'ctrl+shift+j', 'ctrl+shift+k');
      // The keys arrive in order: once the second one's item is heard, the first one was handled.
      await run.app.waitFor('return window.__menuSeen.length > 0', { message: 'the enabled item\'s event' });
      await run.app.roundTrip();
      assert.deepEqual(await run.app.execute('return window.__menuSeen'), ['e2e-ping']);
    });

    it('runs standard items in the shell: Full Screen through its accelerator', async () => {
      const pid = run.pid();
      assert.equal(await run.call('window:is_fullscreen'), false);
      xkey(pid, 'F11');
      await run.app.waitFor('return window.__RUVO__.invoke("window:is_fullscreen")');
      xkey(pid, 'F11');
      await run.app.waitFor('return window.__RUVO__.invoke("window:is_fullscreen").then((v) => !v)');
    });

    it('writes clipboard text that a paste in the page receives', async () => {
      await run.call('clipboard:write_text', { text: 'from the clipboard — ü' });
      await run.app.execute(
        `document.body.insertAdjacentHTML('beforeend', '<textarea id="e2e-paste" style="position:fixed;top:0;left:0;z-index:99999"></textarea>');
         document.getElementById('e2e-paste').focus();`,
      );
      xkey(run.pid(), 'ctrl+v');
      await run.app.waitFor('return document.getElementById("e2e-paste").value === "from the clipboard — ü"');
    });

    it('shows the installed menu bar, whose Edit items act on the focused field', async () => {
      await run.call('menu:set_app_menu', {
        menu: {
          items: [
            {
              kind: 'submenu',
              text: 'Edit',
              items: [
                { kind: 'predefined', item: 'paste' },
                { kind: 'predefined', item: 'selectAll' },
              ],
            },
          ],
        },
      });
      await run.call('clipboard:write_text', { text: 'by menu' });
      await run.app.execute(
        `document.body.insertAdjacentHTML('beforeend', '<textarea id="e2e-menu" style="position:fixed;top:40px;left:0;z-index:99999"></textarea>');
         document.getElementById('e2e-menu').focus();`,
      );
      // F10 opens the first menu of the bar; the keys walk it as a user would.
      await openMenuBar({ focus: 'windowactivate' });
      menuKeys('Down', 'Return');
      await run.app.waitFor('return document.getElementById("e2e-menu").value === "by menu"');
      await openMenuBar({ focus: 'windowactivate' });
      menuKeys('Down', 'Down', 'Return');
      await run.app.waitFor(
        'const t = document.getElementById("e2e-menu"); return t.selectionStart === 0 && t.selectionEnd === 7',
      );
    });

    it('answers the pickers with the chosen path, or null when cancelled', async () => {
      const target = join(fixture.docs, 'saved name.md');
      const saving = run.app.invoke('dialog:save', {
        filters: [{ name: 'Markdown', extensions: ['md'] }],
        defaultPath: target,
        title: 'E2E Save',
      });
      await answerDialog('E2E Save', 'Return');
      assert.deepEqual(await saving, { ok: target });

      const opening = run.app.invoke('dialog:open', {
        directory: false,
        multiple: false,
        defaultPath: join(fixture.docs, 'a.md'),
        filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }],
        title: 'E2E Open',
      });
      await answerDialog('E2E Open', 'Return');
      assert.deepEqual(await opening, { ok: join(fixture.docs, 'a.md') });

      // Titled and labelled as the UI passes them in Japanese.
      const cancelled = run.app.invoke('dialog:open', {
        directory: true,
        title: 'フォルダを開く E2E',
        acceptLabel: '開く(_O)',
        cancelLabel: 'キャンセル(_C)',
      });
      await answerDialog('フォルダを開く E2E', 'Escape');
      assert.deepEqual(await cancelled, { ok: null });

      const message = run.app.invoke('dialog:message', { message: 'Hello', title: 'E2E Message', kind: 'warning' });
      await answerDialog('E2E Message', 'Return');
      assert.deepEqual(await message, { ok: null });

      const bad = await run.app.invoke('dialog:open', { filters: [{ name: 'x' }] });
      assert.match(bad.error, /^invalid filters: /);
    });

    it('writes and removes the autostart entry', async () => {
      const entry = join(fixture.home, '.config', 'autostart', `${APP_ID}.desktop`);
      assert.equal(await run.call('autostart:is_enabled'), false);
      await run.call('autostart:enable');
      assert.equal(await run.call('autostart:is_enabled'), true);
      const text = readFileSync(entry, 'utf8');
      assert.match(text, /^\[Desktop Entry\]$/m);
      assert.match(text, /^Type=Application$/m);
      assert.ok(text.includes(`Exec=${binary.path}`) || text.includes(`Exec="${binary.path}"`), text);
      await run.call('autostart:disable');
      assert.equal(existsSync(entry), false);
      assert.equal(await run.call('autostart:is_enabled'), false);
    });
  });

  describe('in Spanish', () => {
    let fixture;
    let run;
    before(async () => {
      fixture = makeFixture({ language: 'es' });
      run = await launch(fixture);
    });
    after(async () => run?.stop());

    it('titles the folder picker and labels its button in the UI\'s language', async () => {
      await run.app.waitFor('return !!document.querySelector(\'[data-testid="welcome-openFolder"]\')');
      // The click's answer waits for the modal picker, so it is collected after the picker is answered.
      const clicking = (await run.app.find('[data-testid="welcome-openFolder"]')).click();
      // The picker is found by its title, so a title left in English never matches. From the
      // recent list (where nothing can be opened) to the home folder, then the path into the
      // location field (Ctrl+L, all of it replaced); Alt+A is the mnemonic of "_Abrir": only a
      // button labelled in Spanish answers it.
      await answerPicker(
        '^Abrir carpeta$',
        async () => {
          await typeKeys('alt+Home', 'ctrl+l', 'ctrl+a');
          await execFileAsync('xdotool', ['type', '--delay', '20', fixture.docs]);
          await typeKeys('alt+a');
        },
        { focus: 'windowactivate' },
      );
      await clicking;
      await run.app.waitFor(
        'return [...document.querySelectorAll(\'app-file-tree button[role="treeitem"]\')].some((b) => b.textContent.trim() === "a.md")',
      );
    });
  });

  describe('across runs', () => {
    it('saves a change made just before quitting, and reads a damaged file as empty', async () => {
      const fixture = makeFixture();
      let run = await launch(fixture);
      await run.call('store:set', { path: 'settings.json', key: 'late', value: 'kept' });
      await quit(run);
      assert.equal(readJson(settingsFile(fixture)).late, 'kept');

      writeFileSync(settingsFile(fixture), '{"ruvo-settings": {"theme": "da');
      run = await launch(fixture);
      try {
        assert.equal(await run.call('store:has', { path: 'settings.json', key: 'ruvo-settings' }), false);
        await run.call('store:set', { path: 'settings.json', key: 'fresh', value: true });
        await run.call('store:save', { path: 'settings.json' });
        assert.equal(readJson(settingsFile(fixture)).fresh, true);
      } finally {
        await run.stop();
      }
    });

    it('leaves the previous settings whole when killed right after a change', async () => {
      const fixture = makeFixture();
      const run = await launch(fixture);
      const before = readFileSync(settingsFile(fixture), 'utf8');
      await run.call('store:set', { path: 'settings.json', key: 'big', value: 'x'.repeat(4 << 20) });
      await delay(95);  // around the moment the save starts
      process.kill(run.pid(), 'SIGKILL');
      await run.stop();
      const after = readFileSync(settingsFile(fixture), 'utf8');
      const parsed = JSON.parse(after);
      assert.ok(after === before || parsed.big.length === 4 << 20, 'the file is the old one or the new one');
    });

    it('keeps a zoom set by keys for the next run, in the editor and the preview', async () => {
      const fixture = makeFixture();
      let run = await launch(fixture);
      try {
        await run.app.waitFor('return !!document.querySelector("app-welcome")');
        xkey(run.pid(), 'ctrl+equal', 'ctrl+equal', 'ctrl+equal');
        await run.app.waitFor(
          `return window.__RUVO__.invoke('store:get', { path: 'settings.json', key: 'ruvo-settings' }).then((r) => r.zoom === 1.3)`,
        );
      } finally {
        await quit(run);
      }
      assert.equal(readJson(settingsFile(fixture))['ruvo-settings'].zoom, 1.3);

      run = await launch(fixture);
      try {
        await (await run.app.find('[data-testid="recent-folders"] button')).click();
        await run.app.waitFor(
          `const row = [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].find((b) => b.textContent.trim() === 'a.md');
           row?.click();
           return !!row`,
        );
        await run.app.waitFor(`return !!document.querySelector('app-monaco-editor > div')?.ruvoEditor && !!document.querySelector('.ruvo-preview')`, { timeout: 30000 });
        await eventuallyEqual(
          () => run.app.execute(
            `return [document.querySelector('app-monaco-editor > div').ruvoEditor.getRawOptions().fontSize,
                     getComputedStyle(document.documentElement).getPropertyValue('--ruvo-zoom').trim()]`,
          ),
          [17, '1.3'],
          'the kept zoom in the editor and the page',
        );
      } finally {
        await run.stop();
      }
    });

    it('restores size, position and maximized state before the window is shown', async () => {
      const fixture = makeFixture();
      let run = await launch(fixture);
      let pid = run.pid();
      const id = xwindow(pid);
      const placed = await run.call('window:outer_position');
      execFileSync('xdotool', ['windowsize', '--sync', id, '820', '600']);
      execFileSync('xdotool', ['windowmove', '--sync', id, '130', '90']);
      // The window has taken both once GTK reports the new size and a new place.
      await eventually(async () => {
        assert.deepEqual(await run.call('window:inner_size'), { width: 820, height: 600 });
        assert.notDeepEqual(await run.call('window:outer_position'), placed);
      }, { message: 'the window resized and moved' });
      const size = await run.call('window:outer_size');
      const position = await run.call('window:outer_position');
      await run.call('window_state:save');
      const saved = readJson(join(fixture.home, '.config', APP_ID, 'window-state.json')).main;
      assert.equal(saved.maximized, false);
      assert.equal(saved.width, 820);
      await quit(run);

      run = await launch(fixture);
      try {
        assert.deepEqual(await run.call('window:outer_size'), size);
        assert.deepEqual(await run.call('window:outer_position'), position);
        assert.equal(await run.call('window:is_maximized'), false);
        await run.call('window:toggle_maximize');
        await run.app.waitFor('return window.__RUVO__.invoke("window:is_maximized")');
      } finally {
        await quit(run);
      }
      const maximized = readJson(join(fixture.home, '.config', APP_ID, 'window-state.json')).main;
      assert.equal(maximized.maximized, true);
      assert.equal(maximized.width, saved.width, 'the normal size survives maximizing');

      run = await launch(fixture);
      try {
        assert.equal(await run.call('window:is_maximized'), true);
        // Un-maximizing returns to the size of the first run.
        await run.call('window:toggle_maximize');
        await run.app.waitFor('return window.__RUVO__.invoke("window:is_maximized").then((m) => !m)');
        await eventuallyEqual(() => run.call('window:outer_size'), size, 'the first run\'s size back');
      } finally {
        await run.stop();
      }
    });

    it('restarts in place: same process, same arguments, settings flushed first', async () => {
      // WebDriver cannot follow a process that replaces itself, so this run has no driver: a page
      // of our own (served as the development URL) counts its starts in the settings store and
      // restarts once. Unsaved changes must reach the disk before the process image is replaced.
      const fixture = makeFixture();
      const page = `<!doctype html><title>restart</title><script>
        (async () => {
          const call = (cmd, args) => window.__RUVO__.invoke(cmd, args);
          const path = 'settings.json';
          await call('store:load', { path });
          const starts = ((await call('store:get', { path, key: 'starts' })) ?? 0) + 1;
          await call('store:set', { path, key: 'starts', value: starts });
          if (starts === 1) await call('process:restart', {});
          else await call('store:save', { path });
        })();
      </script>`;
      const server = createServer((request, response) => {
        response.writeHead(200, { 'Content-Type': 'text/html' });
        response.end(page);
      });
      await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
      const env = { ...fixture.env, RUVO_DEV_URL: `http://127.0.0.1:${server.address().port}/` };
      const child = spawn(binary.path, ['--', join(fixture.docs, 'a.md')], { env, stdio: 'ignore' });
      try {
        // A read between writes throws, and is tried again.
        await eventually(() => assert.equal(readJson(settingsFile(fixture)).starts, 2), {
          message: 'the page ran twice, the second time after the restart',
          timeout: 30000,
          interval: 100,
        });
        assert.equal(child.exitCode, null, 'still the same process');
        const args = readFileSync(`/proc/${child.pid}/cmdline`, 'utf8').split('\0').slice(0, -1);
        assert.deepEqual(args, [binary.path, '--', join(fixture.docs, 'a.md')]);
      } finally {
        child.kill('SIGTERM');
        server.close();
      }
    });
  });
});
