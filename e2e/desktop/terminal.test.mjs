// The terminal panel in the desktop application: a real bash with Ruvo's shell integration on a
// real pseudo-terminal, driven by X key events (xdotool), so the window's accelerators see the
// keys as they would a user's.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { mainWindow, xkey } from './x11.mjs';

const binary = desktopBinary();

let fixture;
let app;
let stop;

const waitFor = (script, message, timeout = 20000) => app.waitFor(script, { message, timeout });

function xtype(text) {
  execFileSync('xdotool', ['windowfocus', '--sync', mainWindow()]);
  execFileSync('xdotool', ['type', '--delay', '20', text]);
}

const ACTIVE = `document.querySelector('[data-testid="terminal-screen"] .ruvo-terminal-screen')?.ruvoTerminal`;
const screenText = () => app.execute(`return ${ACTIVE}?.text() ?? ''`);
const marks = () =>
  app.execute(
    `return [...document.querySelectorAll('[data-testid="terminal-screen"] .ruvo-prompt-mark')].map((m) => ({ state: m.dataset.state, code: m.dataset.exitCode, title: m.title }))`,
  );
const doneMarks = async () => (await marks()).filter((m) => m.state === 'done');

/** Runs `line` in the active terminal and waits until its output shows `expected`. */
async function run(line, expected) {
  xtype(`${line}\n`);
  await eventually(async () => assert.match(await screenText(), expected), { timeout: 20000, message: `the output of ${line}` });
}

let asked = 0;
async function shellPid() {
  // A fresh tag each time, so an earlier shell's answer still on the screen does not count.
  const tag = `pid${++asked}`;
  xtype(`echo ${tag}=$$\n`);
  let pid;
  await eventually(async () => {
    const found = new RegExp(`\\n${tag}=(\\d+)`).exec(await screenText());
    assert.ok(found, 'no pid yet');
    pid = Number(found[1]);
  }, { timeout: 20000, message: 'the shell\'s pid' });
  return pid;
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

describe('terminal panel', { skip: binary.skip }, () => {
  const shells = [];

  before(async () => {
    fixture = makeFixture();
    ({ app, stop } = await launchApp({
      env: { ...fixture.env, SHELL: '/bin/bash', XDG_RUNTIME_DIR: '' },
      binary: binary.path,
      paths: [fixture.docs],
      ready: `return document.querySelector('app-file-tree button[role="treeitem"]')`,
    }));
  });

  after(async () => {
    await stop?.();
    for (const pid of shells) if (alive(pid)) process.kill(pid, 'SIGKILL');
  });

  it('opens on Ctrl+` in the folder with a bash whose prompts are marked with their exit codes', async () => {
    xkey('ctrl+grave');
    await waitFor(`return !!${ACTIVE} && document.activeElement?.classList.contains('xterm-helper-textarea')`, 'the terminal focused');
    await eventually(async () => assert.ok((await marks()).length >= 1, 'no prompt mark'), { timeout: 20000, message: 'the first prompt' });
    shells.push(await shellPid());
    await run('pwd', new RegExp(`\\n${fixture.docs}\\n`));
    await run('false', /[$#] false\n/);
    await eventually(async () => {
      const done = await doneMarks();
      assert.deepEqual(done.map((m) => m.code), ['0', '0', '1']);
      assert.match(done[2].title, /^false: failed with exit code 1, \d+\.\d s$/);
    }, { timeout: 20000, message: 'a mark for each command, red for false' });
    // The tab names the shell's folder, also one named with a space and letters outside ASCII.
    const label = () => app.execute(`return document.querySelector('[data-testid="terminal-tab-label"]').textContent.trim()`);
    await eventuallyEqual(label, 'docs', 'the tab named after the folder');
    mkdirSync(join(fixture.docs, 'Notes é 日本'));
    xtype('export LC_ALL=C.UTF-8; cd Notes*\n');
    await eventuallyEqual(label, 'Notes é 日本', 'the tab named after a folder outside ASCII');
    xtype('cd ..\n');
    await eventuallyEqual(label, 'docs', 'the tab named after the folder again');
  });

  it('jumps between prompts with Ctrl+Up and Ctrl+Down', async () => {
    await run('seq 1 200', /\n200\n/);
    const view = () => app.execute(`return ${ACTIVE}.viewport()`);
    const before = await view();
    assert.ok(before.top > 0, 'the output scrolled the view');
    xkey('ctrl+Up');
    await eventually(async () => {
      const now = await view();
      assert.ok(now.top < before.top && now.marks.includes(now.top), `top ${now.top}, marks ${now.marks}`);
    }, { message: 'the view at the previous prompt' });
    const at = (await view()).top;
    xkey('ctrl+Up');
    await eventually(async () => assert.ok((await view()).top < at), { message: 'the view at the prompt before' });
    xkey('ctrl+Down');
    await eventually(async () => assert.equal((await view()).top, at), { message: 'back down one prompt' });

    // Output beyond the scrollback takes the first prompts out of the buffer, and their marks go with them.
    await run('seq 1 12000', /\n12000\n/);
    await eventually(async () => {
      const { marks } = await view();
      assert.ok(marks.length > 0 && marks.every((line) => line >= 0), `mark lines ${marks}`);
    }, { message: 'only marks still in the buffer' });
  });

  it('gives Ctrl+letter keys to the shell, not to the menu, and copies and pastes with Ctrl+Shift+C and V', async () => {
    // Ctrl+B would toggle the sidebar and Ctrl+W close a file; in the terminal they are the shell's.
    xtype('echo abc def');
    xkey('ctrl+w');
    xkey('ctrl+b');
    xtype('\n');
    await eventually(async () => assert.match(await screenText(), /\nabc\n/), { message: 'Ctrl+W erased a word' });
    assert.equal(await app.execute(`return !!document.querySelector('app-sidebar')`), true, 'the sidebar stayed');

    assert.equal(await app.execute(`return ${ACTIVE}.selectLineWith('abc')`), true);
    xkey('ctrl+shift+c');
    xtype('echo copied:');
    await eventually(async () => assert.match(await screenText(), /echo copied:$/m), { message: 'the typed half' });
    xkey('ctrl+shift+v');
    xtype('\n');
    await eventually(async () => assert.match(await screenText(), /\ncopied:abc\n/), { message: 'the pasted selection ran' });
  });

  it('keeps a second tab of its own, asks before closing one whose command runs, and keeps sessions while hidden', async () => {
    await (await app.find('[data-testid="terminal-new"]')).click();
    await waitFor(`return document.querySelectorAll('[data-testid="terminal-tab"]').length === 2`, 'two tabs');
    await waitFor(`return document.activeElement?.classList.contains('xterm-helper-textarea')`, 'the new terminal focused');
    await eventually(async () => assert.ok((await marks()).length >= 1), { timeout: 20000, message: 'the second shell\'s prompt' });
    shells.push(await shellPid());
    assert.doesNotMatch(await screenText(), /copied:abc/, 'the second tab has a screen of its own');
    xtype('sleep 300\n');
    await waitFor(`return document.querySelectorAll('[data-testid="terminal-tab"]')[1].dataset.busy === 'true'`, 'the tab marked busy');
    await (await app.findAll('[data-testid="terminal-close"]'))[1].click();
    await waitFor(`return !!document.querySelector('[data-testid="terminal-close-confirm"]')`, 'the question');
    await (await app.find('[data-testid="terminal-close-cancel"]')).click();
    await waitFor(`return document.querySelectorAll('[data-testid="terminal-tab"]').length === 2 && !document.querySelector('[data-testid="terminal-close-confirm"]')`, 'kept after Cancel');
    await (await app.findAll('[data-testid="terminal-close"]'))[1].click();
    await waitFor(`return document.activeElement?.dataset.testid === 'terminal-close-cancel'`, 'the question again, on Cancel');
    xkey('Escape');
    await waitFor(`return document.querySelectorAll('[data-testid="terminal-tab"]').length === 2 && !document.querySelector('[data-testid="terminal-close-confirm"]')`, 'kept after Escape');
    await (await app.findAll('[data-testid="terminal-close"]'))[1].click();
    await (await app.find('[data-testid="terminal-close-confirm"]')).click();
    await waitFor(`return document.querySelectorAll('[data-testid="terminal-tab"]').length === 1`, 'closed after the answer');
    await eventually(() => assert.equal(alive(shells[1]), false), { timeout: 10000, message: 'the closed tab\'s shell ended' });

    xkey('ctrl+grave');
    await waitFor(`return document.querySelector('[data-testid="terminal-panel"]').hidden`, 'hidden');
    xkey('ctrl+grave');
    await waitFor(`return !document.querySelector('[data-testid="terminal-panel"]').hidden`, 'shown again');
    assert.match(await screenText(), /copied:abc/, 'the first session kept its screen');
    assert.equal(alive(shells[0]), true);
  });

  it('shows the exit code of a shell that ended and starts a new one on Enter; follows the theme', async () => {
    xtype("printf 'last-%s\\n' words; exit 7\n");
    await eventually(async () => assert.match(await screenText(), /The shell has ended with exit code 7\. Press Enter to start a new one\./), {
      timeout: 20000,
      message: 'the exit notice',
    });
    // Below the shell's last output, however close together the two came.
    assert.match(await screenText(), /\nlast-words\n(?:exit\n)?\n*The shell has ended with exit code 7\. Press Enter to start a new one\.$/);
    await eventually(() => assert.equal(alive(shells[0]), false), { message: 'the first shell gone' });
    xkey('Return');
    shells.push(await shellPid());
    assert.ok(alive(shells.at(-1)));

    const background = () => app.execute(`return getComputedStyle(document.querySelector('[data-testid="terminal-screen"] .xterm-scrollable-element')).backgroundColor`);
    const light = await background();
    await (await app.find('[data-testid="theme-toggle"]')).click();
    assert.notEqual(light, 'rgb(15, 30, 50)');
    await eventuallyEqual(background, 'rgb(15, 30, 50)', 'the terminal in the dark theme');
  });

  it('ends the shells of a page that reloads (a change of language reloads it)', async () => {
    const before = shells.at(-1);
    // The page goes while this call is answered: its answer may never come.
    await app.execute('location.reload()').catch(() => undefined);
    await waitFor(`return !!document.querySelector('app-file-tree button[role="treeitem"]')`, 'the folder again');
    await eventually(() => assert.equal(alive(before), false), { timeout: 15000, message: 'the shell of the page before ended' });
    xkey('ctrl+grave');
    await waitFor(`return !!${ACTIVE} && document.activeElement?.classList.contains('xterm-helper-textarea')`, 'a terminal on the new page');
    shells.push(await shellPid());
  });

  it('ends every shell it started when Ruvo quits', async () => {
    xkey('ctrl+grave'); // hidden: Ctrl+Q is the window's again
    await waitFor(`return document.querySelector('[data-testid="terminal-panel"]').hidden`, 'hidden');
    xkey('ctrl+q');
    await eventually(() => assert.equal(alive(shells.at(-1)), false), { timeout: 15000, message: 'the shell ended with Ruvo' });
  });
});
