// The questions that guard unsaved work, on the real application: they open above the dialog that
// raised them and take the focus, and "Restart Now" after an update asks before it relaunches.
// The updater's native side would need a signed release from the network, so the page's requests
// for the updater's commands (and for the relaunch) are answered by the test; everything else is
// the real shell.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { menuKeys, openMenuBar } from './x11.mjs';
import { replaceEditorText } from './editor.mjs';

const binary = desktopBinary();

let fixture;
let app;
let stop;

const waitFor = (script, message, timeout) => app.waitFor(script, { message, timeout });
const clickCss = async (css) => (await app.find(css)).click();

/**
 * Answers the updater's commands in the page: a release is found, the download waits until
 * `__e2eUpdater.finish()`, and a relaunch is only counted.
 */
const FAKE_UPDATER = `
  const real = window.fetch.bind(window);
  const state = { restarts: 0, closed: [], finish: null };
  window.__e2eUpdater = state;
  const json = (value) => new Response(JSON.stringify(value), { headers: { 'Content-Type': 'application/json' } });
  window.fetch = async (input, init) => {
    const url = typeof input === 'string' ? input : input.url;
    // The command's name, without the query the bridge may add ("?shared").
    const cmd = decodeURIComponent((url.split('/__ipc/')[1] ?? '').split('?')[0]);
    switch (cmd) {
      case 'updater:check':
        return json({ rid: 41, version: '9.0.0', currentVersion: '0.1.0', date: null, body: 'Better.' });
      case 'updater:download_and_install':
        await new Promise((resolve) => (state.finish = resolve));
        return json(null);
      case 'resources:close':
        state.closed.push(JSON.parse(init.body).rid);
        return json(null);
      case 'process:restart':
        state.restarts++;
        return json(null);
      default:
        return real(input, init);
    }
  };`;

/**
 * Where the unsaved-changes question stands: null while it is not open; otherwise whether it is
 * drawn on top at its own centre (no other dialog covers it) and which control has the focus.
 */
const QUESTION = `return (() => {
  const layer = document.querySelector('[aria-labelledby="unsaved-title"]');
  if (!layer) return null;
  const box = layer.querySelector('.ruvo-modal-box').getBoundingClientRect();
  const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return { onTop: layer.contains(top), focused: document.activeElement?.dataset.testid ?? null };
})()`;

async function expectQuestionOnTop(what) {
  await waitFor(QUESTION, `unsaved question for ${what}`);
  // The layer fades in; the point test holds once it is drawn.
  await waitFor(`${QUESTION}?.onTop`, `question on top for ${what}`);
  const question = await app.execute(QUESTION);
  assert.equal(question.focused, 'unsaved-save', `the question has the focus for ${what}`);
}

async function cancelQuestion() {
  await clickCss('[data-testid="unsaved-cancel"]');
  await waitFor(`return !document.querySelector('[aria-labelledby="unsaved-title"]')`, 'question closed');
}

const updater = (key) => app.execute(`return window.__e2eUpdater[arguments[0]]`, key);

describe('questions about unsaved work', { skip: binary.skip }, () => {
  before(async () => {
    fixture = makeFixture();
    ({ app, stop } = await launchApp({
      env: fixture.env,
      binary: binary.path,
      paths: [join(fixture.docs, 'a.md')],
      ready: `return location.hash === '#/editor' && !!document.querySelector('app-monaco-editor > div')?.ruvoEditor`,
    }));
    await replaceEditorText(app, 'words not saved yet');
    await waitFor(`return document.querySelector('[data-testid="save-state"]').textContent.includes('Unsaved')`, 'dirty');
    await app.execute(FAKE_UPDATER);
  });

  after(async () => {
    await stop?.();
  });

  it('a language change from the settings asks above the settings, and Cancel puts the select back', async () => {
    await clickCss('[data-testid="open-settings"]');
    await waitFor(`return document.querySelector('[data-testid="settings-language"]')`, 'settings dialog');
    await app.execute(
      `const select = document.querySelector('[data-testid="settings-language"]');
       select.focus(); select.value = 'ja'; select.dispatchEvent(new Event('change'));`,
    );
    await expectQuestionOnTop('a language change');
    await cancelQuestion();
    await waitFor(`return document.querySelector('[data-testid="settings-language"]').value === 'en'`, 'the select back on English');
    await clickCss('[data-testid="settings-close"]');
    await waitFor(`return !document.querySelector('[aria-labelledby="settings-title"]')`, 'settings closed');
  });

  it('a close request during a download asks above the update dialog', async () => {
    // F10 opens "Ruvo"; one step down is its first item, "Check for Updates…", once the UI's menu
    // is up (the shell's own, up before it, has About there).
    await waitFor(
      `return window.__RUVO__.invoke('menu:get_app_menu', {}).then((m) => JSON.stringify(m ?? null).includes('"app-check-updates"'))`,
      'the UI\'s menu bar',
    );
    await openMenuBar();
    menuKeys('Down', 'Return');
    await waitFor(`return document.querySelector('[data-testid="update-download"]')`, 'a release is offered');
    await clickCss('[data-testid="update-download"]');
    await waitFor(`return document.querySelector('[data-testid="update-body"]')?.dataset.phase === 'downloading'`, 'downloading');

    await app.execute(`void window.__RUVO__.invoke('window:close', {})`);
    await expectQuestionOnTop('a close request');
    await cancelQuestion();
    assert.equal(await app.execute(`return document.querySelector('[data-testid="header-title"]')?.textContent.trim()`), 'a.md');

    await app.execute(`window.__e2eUpdater.finish()`);
    await waitFor(`return document.querySelector('[data-testid="update-restart"]')`, 'installed');
  });

  it('"Restart Now" asks first: Cancel keeps the application running, Discard relaunches', async () => {
    await clickCss('[data-testid="update-restart"]');
    await expectQuestionOnTop('Restart Now');
    await cancelQuestion();
    await app.roundTrip();
    assert.equal(await updater('restarts'), 0);
    assert.ok(await app.execute(`return document.querySelector('[data-testid="update-restart"]')`), 'the update dialog stays');
    assert.equal(readFileSync(join(fixture.docs, 'a.md'), 'utf8'), '# Alpha\n\nFirst document.\n');

    await clickCss('[data-testid="update-restart"]');
    await expectQuestionOnTop('Restart Now again');
    await clickCss('[data-testid="unsaved-discard"]');
    await waitFor(`return window.__e2eUpdater.restarts === 1`, 'relaunched once');
  });
});

describe('paths named at launch', { skip: binary.skip }, () => {
  it('a folder opens as a folder session', async () => {
    const fixture = makeFixture({ recentFolders: [] });
    const run = await launchApp({
      env: fixture.env,
      binary: binary.path,
      paths: [fixture.docs],
      ready: `return document.querySelectorAll('app-file-tree button[role="treeitem"]').length === 4`,
    });
    try {
      assert.equal(await run.app.execute(`return document.querySelector('[data-testid="sidebar-folder"]')?.textContent.trim()`), 'docs');
      assert.equal(await run.app.execute(`return document.querySelector('[data-testid="error-text"]')`), null);
    } finally {
      await run.stop();
    }
  });

  it('a path that does not exist is named in the error, over the welcome page', async () => {
    const fixture = makeFixture();
    const missing = join(fixture.docs, 'no such folder');
    const run = await launchApp({ env: fixture.env, binary: binary.path, paths: [missing] });
    try {
      const message = await run.app.waitFor(`return document.querySelector('[data-testid="error-text"]')?.textContent.trim()`, {
        message: 'error toast',
      });
      assert.ok(message.includes(missing), message);
      assert.ok(await run.app.execute(`return document.querySelector('app-welcome')`), 'the welcome page stays');
    } finally {
      await run.stop();
    }
  });
});
