// The window shell itself, driven through WebKitWebDriver under Xvfb: the command bridge (JSON, raw
// bytes, big bytes in pieces, errors, bad requests, a slow command beside cheap ones, a reload with
// commands in flight), the capability check, channels from two threads, asset lookup,
// open requests from a second launch, the close protocol, start-up failure and --screenshot.
// Most cases run the shell's test program (tests/platform: the real shell serving a fixture page,
// plus a channel flood and a raw-byte command); start-up and the picture also run `ruvo` itself.
// scripts/test.d/70-desktop-shell.sh runs this file inside a private D-Bus session.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { REPO } from '../support/browser.mjs';
import { startDriver } from './webdriver.mjs';
import { xkey } from './x11.mjs';

const FIXTURE = process.env.RUVO_SHELL_FIXTURE ?? join(REPO, 'build', 'tests', 'platform', 'ruvo-shell-fixture');
const RUVO = process.env.RUVO_BINARY ?? join(REPO, 'build', 'src', 'platform', 'ruvo');
const skip =
  (!process.env.RUVO_SHELL_E2E && 'run by scripts/test.d/70-desktop-shell.sh') ||
  (!existsSync(FIXTURE) && `no shell test program at ${FIXTURE}`) ||
  (!process.env.DISPLAY && 'no X display');

/** A throw-away home, so nothing touches the user's settings. */
function home() {
  const base = mkdtempSync(join(tmpdir(), 'ruvo-shell-'));
  for (const dir of ['.config', '.local/share', '.cache', 'docs']) mkdirSync(join(base, dir), { recursive: true });
  const env = {
    ...process.env,
    HOME: base,
    XDG_CONFIG_HOME: join(base, '.config'),
    XDG_DATA_HOME: join(base, '.local/share'),
    XDG_CACHE_HOME: join(base, '.cache'),
  };
  return { base, docs: join(base, 'docs'), env };
}

async function launch(binary, env) {
  const driver = await startDriver({ env });
  const app = await driver.newSession({ binary });
  await app.waitFor('return window.__RUVO__ && document.readyState === "complete"');
  return { driver, app, stop: async () => (await app.close(), await driver.stop()) };
}

/** PNG width and height from its header. */
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('window shell', { skip }, () => {
  let run;
  let fixture;
  before(async () => {
    fixture = home();
    run = await launch(FIXTURE, fixture.env);
  });
  after(async () => run?.stop());

  it('injects the desktop flag and the bridge before the first page script', async () => {
    assert.deepEqual(await run.app.execute('return window.seenAtStart'), { desktop: true, invoke: 'function' });
  });

  it('answers JSON values, raw bytes and error texts', async () => {
    const { app } = run;
    assert.deepEqual(await app.invoke('app_info'), { ok: { name: 'app', version: '0.2.0', os: 'linux', arch: 'x86_64' } });
    assert.deepEqual(await app.invoke('greet', { name: 'Zoë' }), { ok: "Hello, Zoë! Ruvo's native core is listening." });
    const bytes = await app.invoke('fixture_bytes', { size: 300000 });
    assert.deepEqual(bytes, { bytes: 300000, head: [...Array(16).keys()] });
    assert.deepEqual(await app.invoke('fixture_bytes', { size: 0 }), { bytes: 0, head: [] });
    assert.deepEqual(await app.invoke('open_file', {}), { error: 'command open_file missing required key path' });
    assert.deepEqual(await app.invoke('no_such_thing'), { error: 'Command no_such_thing not found' });
    assert.match((await app.invoke('pty_resize', { id: 1, cols: 70000, rows: 1 })).error, /^invalid args `cols` for command `pty_resize`/);
  });

  it('answers cheap commands while a slow one runs on a worker, and the slow one still answers', async () => {
    // Completion order, not times: every cheap call (main thread and worker rows alike) settles
    // while the slow row still sleeps; then the slow row answers its own value.
    const order = await run.app.run(
      `const { invoke } = window.__RUVO__;
       const order = [];
       const slow = invoke('fixture_sleep', { ms: 3000 }).then((v) => order.push('slow:' + v));
       await invoke('app_info').then(() => order.push('app_info'));
       await invoke('greet', { name: 'x' }).then(() => order.push('greet'));
       await invoke('fixture_bytes', { size: 10 }).then(() => order.push('bytes'));
       await Promise.all([invoke('fixture_sleep', { ms: 1 }), invoke('app_info')]).then(() => order.push('short sleep'));
       await slow;
       return order;`,
    );
    assert.deepEqual(order, ['app_info', 'greet', 'bytes', 'short sleep', 'slow:3000']);
  });

  it('hands big byte answers over whole through the web-process extension, each token taken once by its own page', async () => {
    const MiB = 1024 * 1024;
    // Around the threshold (256 KiB) and past the size of one piece.
    const sizes = [256 * 1024, 256 * 1024 + 1, 9 * MiB + 5];
    const whole = await run.app.run(
      `const out = [typeof window.__ruvoTakeBytes, Object.keys(window).includes('__ruvoTakeBytes')];
       for (const size of args[0]) {
         const buffer = await window.__RUVO__.invoke('fixture_bytes', { size });
         const bytes = new Uint8Array(buffer);
         const sound = bytes.every((b, i) => b === (i & 0xff));
         bytes[0] = 7; // the page's buffer is its own to write
         out.push([buffer instanceof ArrayBuffer, bytes.length, sound, bytes[0]]);
       }
       return out;`,
      sizes,
    );
    assert.deepEqual(whole, ['function', false, ...sizes.map((size) => [true, size, true, 7])]);

    // Big JSON text goes the same way and arrives parsed; small JSON stays in the scheme's answer.
    const json = await run.app.run(
      `const out = [];
       for (const count of [10, 40000]) {
         const kind = (await fetch('ruvo://localhost/__ipc/fixture_json_text?shared', { method: 'POST', body: JSON.stringify({ count }) }))
           .headers.get('content-type');
         const items = await window.__RUVO__.invoke('fixture_json_text', { count });
         out.push([kind, items.length, items[0], items.at(-1)]);
       }
       return out;`,
    );
    assert.deepEqual(json, [
      ['application/json', 10, 'item 0', 'item 9'],
      ['application/x-ruvo-shared+json', 40000, 'item 0', 'item 39999'],
    ]);

    const protocol = await run.app.run(
      `const post = (query) => fetch('ruvo://localhost/__ipc/fixture_bytes' + query, { method: 'POST', body: JSON.stringify({ size: 300000 }) });
       const take = (token) => new Promise((resolve, reject) => window.__ruvoTakeBytes(token, resolve, reject))
         .then((b) => b.byteLength, (e) => 'refused: ' + e);
       const shared = await post('?shared');
       const named = await shared.json();
       const small = await fetch('ruvo://localhost/__ipc/fixture_bytes?shared', { method: 'POST', body: '{"size":1000}' });
       const plain = await post('');
       return {
         type: shared.headers.get('content-type'),
         named: { size: named.size, token: /^[0-9a-f]{32}$/.test(named.token) },
         small: small.headers.get('content-type'),
         plain: plain.headers.get('content-type'),
         steps: [
           await fetch('ruvo://localhost/__pieces/' + named.token + '/0').then((r) => r.status),
           await take('0123456789abcdef0123456789abcdef'),
           await take(named.token),
           await take(named.token),
         ],
       };`,
    );
    assert.deepEqual(protocol, {
      type: 'application/x-ruvo-shared+json',
      named: { size: 300000, token: true },
      small: 'application/octet-stream',
      plain: 'application/octet-stream',
      // A whole answer is never served in pieces; a token is taken once.
      steps: [404, 'refused: no such bytes', 300000, 'refused: no such bytes'],
    });

    // A token of the page before a reload is worth nothing to the new page.
    const token = await run.app.run(
      `const r = await fetch('ruvo://localhost/__ipc/fixture_bytes?shared', { method: 'POST', body: '{"size":300000}' });
       return (await r.json()).token;`,
    );
    await run.app.execute('window.oldPage = true; location.reload();');
    await run.app.waitFor('return window.__RUVO__ && document.readyState === "complete" && !window.oldPage');
    const afterReload = await run.app.run(
      `return new Promise((resolve, reject) => window.__ruvoTakeBytes(args[0], resolve, reject)).then((b) => b.byteLength, (e) => 'refused: ' + e);`,
      token,
    );
    assert.equal(afterReload, 'refused: no such bytes');
  });

  it('hands big byte answers over in pieces that join into the same bytes, each piece served once', async () => {
    const MiB = 1024 * 1024;
    // [size, pieces]: up to 4 MiB in one answer; above, one request per 4 MiB piece.
    const sizes = [[0, 0], [4 * MiB, 0], [4 * MiB + 1, 2], [9 * MiB + 5, 3]];
    const joined = await run.app.run(
      `const out = [];
       for (const [size] of args[0]) {
         const buffer = await window.__RUVO__.invoke('fixture_bytes', { size });
         const bytes = new Uint8Array(buffer);
         out.push([buffer instanceof ArrayBuffer, bytes.length, bytes.every((b, i) => b === (i & 0xff))]);
       }
       return out;`,
      sizes,
    );
    assert.deepEqual(joined, sizes.map(([size]) => [true, size, true]));

    const protocol = await run.app.run(
      `const r = await fetch('ruvo://localhost/__ipc/fixture_bytes', { method: 'POST', body: JSON.stringify({ size: 5 * 1048576 }) });
       const named = await r.json();
       const get = async (path) => { const p = await fetch('ruvo://localhost/__pieces/' + path); return [p.status, p.ok ? (await p.arrayBuffer()).byteLength : await p.text()]; };
       return {
         type: r.headers.get('content-type'),
         named: { size: named.size, piece: named.piece, token: /^[0-9a-f]{32}$/.test(named.token) },
         steps: [
           await get(named.token + '/2'),
           await get(named.token + '/x'),
           await get(named.token),
           await get('0123456789abcdef0123456789abcdef/0'),
           await get(named.token + '/0'),
           await get(named.token + '/1'),
           await get(named.token + '/1'),
           await get(named.token + '/0'),
         ],
       };`,
    );
    assert.deepEqual(protocol, {
      type: 'application/x-ruvo-pieces+json',
      named: { size: 5 * MiB, piece: 4 * MiB, token: true },
      steps: [
        [404, 'no such piece'], [404, 'no such piece'], [404, 'no such piece'], [404, 'no such piece'],
        [200, 4 * MiB], [200, MiB],
        // The last piece let the bytes go.
        [404, 'no such piece'], [404, 'no such piece'],
      ],
    });
  });

  it('lets a page reload while commands of the old page still run on workers, and serves the new page', async () => {
    const { app } = run;
    await app.execute(
      `window.oldPage = true;
       window.__RUVO__.invoke('fixture_sleep', { ms: 1500 });
       window.__RUVO__.invoke('read_file_binary', { path: '/nowhere.pdf' });
       location.reload();`,
    );
    await app.waitFor('return window.__RUVO__ && document.readyState === "complete" && !window.oldPage');
    // The old page's answers arrive after the reload, to nobody; the shell goes on. A sleep as
    // long as the old one, started after it, answers after it did.
    assert.deepEqual(await app.invoke('fixture_sleep', { ms: 1500 }), { ok: 1500 });
    assert.deepEqual(await app.invoke('app:name'), { ok: 'Ruvo' });
  });

  it('answers malformed requests with a status and a text, and keeps serving', async () => {
    const answers = await run.app.run(
      `const ask = async (path, init) => {
         const r = await fetch('ruvo://localhost/__ipc/' + path, init);
         return [r.status, await r.text()];
       };
       return [
         await ask('app_info', { method: 'POST', body: '{"unclosed' }),
         await ask('app_info', { method: 'POST', body: '' }),
         await ask('app_info', { method: 'GET' }),
         await ask('%E2%28', { method: 'POST', body: '{}' }),
         await ask('a%00b', { method: 'POST', body: '{}' }),
         await ask('..%2F..%2Fapp_info', { method: 'POST', body: '{}' }),
         await ask('process%3Aexit', { method: 'POST', body: '{}' }),
         await ask('greet', { method: 'POST', body: '[1,2]' }),
       ];`,
    );
    const [notJson, empty, get, badUtf8, nul, climbing, encodedColon, array] = answers;
    assert.deepEqual(notJson, [400, 'command app_info: the argument body is not JSON']);
    assert.equal(empty[0], 200);  // no body is an empty argument object
    assert.equal(get[0], 405);
    assert.equal(badUtf8[0], 400);
    assert.deepEqual(nul, [400, 'malformed command name']);
    assert.deepEqual(climbing, [400, 'Command ../../app_info not found']);
    assert.deepEqual(encodedColon, [403, 'process:exit not allowed']);
    assert.match(array[1], /^invalid args `name` for command `greet`/);
    assert.deepEqual(await run.app.invoke('app:version'), { ok: '0.2.0' });
  });

  it('refuses platform operations the capability file does not list, running nothing', async () => {
    for (const cmd of ['clipboard:write_image', 'clipboard:read_text', 'dialog:ask', 'dialog:confirm', 'process:exit', 'window:set_title', 'nope:nope']) {
      assert.deepEqual(await run.app.invoke(cmd, { message: 'x', title: 'y' }), { error: `${cmd} not allowed` }, cmd);
    }
    // process:exit ran nothing: the application still answers, and the title is unchanged.
    assert.deepEqual(await run.app.invoke('window:title'), { ok: 'Ruvo' });
  });

  it('delivers 10,000 messages on each of two channels, sent from two threads, complete and in order', async () => {
    const result = await run.app.run(
      `const { Channel, invoke } = window.__RUVO__;
       const count = 10000;
       const seen = { a: [], b: [] };
       const finished = new Promise((resolve) => {
         const check = () => seen.a.length === count && seen.b.length === count && resolve();
         var a = new Channel((m) => { seen.a.push(m.i); check(); });
         var b = new Channel((m) => { seen.b.push(m.i); check(); });
         invoke('fixture_flood', { count, a, b });
       });
       await Promise.race([finished, new Promise((r) => setTimeout(r, 30000))]);
       const inOrder = (list) => list.every((v, i) => v === i);
       return { a: seen.a.length, b: seen.b.length, aInOrder: inOrder(seen.a), bInOrder: inOrder(seen.b) };`,
    );
    assert.deepEqual(result, { a: 10000, b: 10000, aInOrder: true, bInOrder: true });
  });

  it('streams a terminal session through its channel in order', async () => {
    const text = await run.app.run(
      `const { Channel, invoke } = window.__RUVO__;
       let out = '';
       let exited;
       const done = new Promise((r) => (exited = r));
       const onEvent = new Channel((m) => {
         if (m.type === 'data') out += m.data;
         if (m.type === 'exit') exited();
       });
       const id = await invoke('pty_create', { cols: 80, rows: 24, shell: '/bin/sh', onEvent });
       await invoke('pty_write', { id, data: 'seq 1 3000; exit\\n' });
       // A cap only so that a lost exit cannot hang the run; a loaded machine needs many seconds.
       await Promise.race([done, new Promise((r) => setTimeout(r, 60000))]);
       return out;`,
    );
    // The command is typed before the shell has drawn its prompt, so on a busy machine the prompt
    // comes after the echoed line, in front of the first number: "$ 1".
    const numbers = text
      .replace(/\r/g, '')
      .split('\n')
      .map((l) => l.trim().replace(/^(?:[$#] )+/, ''))
      .filter((l) => /^\d+$/.test(l))
      .map(Number);
    assert.deepEqual(numbers.slice(numbers.indexOf(1)), Array.from({ length: 3000 }, (_, i) => i + 1));
  });

  it('serves embedded files in lookup order, falling back to index.html for client routes', async () => {
    const { app, driver } = run;
    const cases = [
      ['ruvo://localhost/about', 'shell fixture: about'],
      ['ruvo://localhost/docs', 'shell fixture: docs'],
      ['ruvo://localhost/docs/', 'shell fixture: docs'],
      ['ruvo://localhost/', 'shell fixture: index'],
      ['ruvo://localhost/editor/deep/link', 'shell fixture: index'],
    ];
    for (const [url, title] of cases) {
      await app.navigate(url);
      assert.equal(await app.title(), title, url);
    }
    assert.match(driver.stderr(), /Asset `editor\/deep\/link` not found; fallback to index\.html/);
    // The reloaded deep link is a full page: the bridge works there too.
    assert.deepEqual(await app.execute('return window.seenAtStart'), { desktop: true, invoke: 'function' });
    const json = await app.run(`const r = await fetch('/assets/data.json'); return [r.headers.get('content-type'), await r.json()];`);
    assert.deepEqual(json, ['application/json', { fixture: true }]);
    await app.navigate('ruvo://localhost/');
  });

  it('keeps the main view on its own pages', async () => {
    const { app } = run;
    await app.navigate('ruvo://localhost/');
    for (const target of ['file:///etc/hostname', 'ruvo://elsewhere/']) {
      await app.execute('window.stayed = arguments[0]; location.href = arguments[0]', target);
      // The navigation starts after this task and asks the shell first; a round trip through the
      // shell made after that has its answer behind it.
      await app.roundTrip();
      assert.equal(await app.url(), 'ruvo://localhost/', target);
      assert.equal(await app.execute('return window.stayed ?? null'), target, `the same page after ${target}`);
    }
    assert.deepEqual(await app.invoke('app:name'), { ok: 'Ruvo' });
  });

  it('queues files and folders from a second launch and raises the open-request event, in order', async () => {
    const { app } = run;
    await app.run(`window.opened = 0; await window.__RUVO__.listen('ruvo://open-request', () => window.opened++);`);
    const spaced = join(fixture.docs, 'a b ü.md');
    writeFileSync(spaced, '# hi\n');
    const missing = join(fixture.docs, 'missing.md');
    // Folders go to the page as they are, for it to open as a folder; so does a path that is not
    // there, for it to name in an error. A name that is not UTF-8 (E2 82 starts a character that
    // never ends) reads with one U+FFFD, as the headless host and the tree decode it.
    const folder = join(fixture.docs, 'notes');
    mkdirSync(folder, { recursive: true });
    const notUtf8 = `file://${fixture.docs}/%E2%82A.md`;
    const runs = [[spaced], [missing, 'relative.md', notUtf8], [folder, `${folder}/`, 'notes', 'gone-folder']];
    for (const args of runs) {
      const second = spawnSync(FIXTURE, args, { env: fixture.env, cwd: fixture.docs, timeout: 20000 });
      assert.equal(second.status, 0, second.stderr?.toString());
    }
    await app.waitFor(`return window.opened === ${runs.length}`);
    assert.deepEqual(await app.invoke('take_pending_open_paths'), {
      ok: [
        spaced, missing, join(fixture.docs, 'relative.md'), join(fixture.docs, '\uFFFDA.md'),
        folder, folder, folder, join(fixture.docs, 'gone-folder'),
      ],
    });
    assert.deepEqual(await app.invoke('take_pending_open_paths'), { ok: [] });
  });

  it('answers the window queries', async () => {
    const { app } = run;
    const ask = async (cmd) => (await app.invoke(cmd)).ok;
    assert.equal(await ask('window:title'), 'Ruvo');
    assert.deepEqual(await ask('window:inner_size'), { width: 1100, height: 760 });
    assert.equal(await ask('window:is_visible'), true);
    assert.equal(await ask('window:is_decorated'), true);
    assert.equal(await ask('window:is_fullscreen'), false);
    assert.equal(await ask('window:scale_factor'), 1);
    assert.ok(['light', 'dark'].includes(await ask('window:theme')));
    assert.deepEqual(Object.keys(await ask('window:outer_position')), ['x', 'y']);
    assert.deepEqual([await ask('app:name'), await ask('app:identifier')], ['Ruvo', 'dev.ruvo.Ruvo']);
  });

  it('holds a close while the page listens for close-requested, and closes when it stops listening', async () => {
    const { app } = run;
    await app.run(
      `window.closeRequests = 0;
       window.stopListening = await window.__RUVO__.listen('ruvo://close-requested', () => window.closeRequests++);`,
    );
    assert.deepEqual(await app.invoke('window:close'), { ok: null });
    await app.waitFor('return window.closeRequests === 1');
    assert.deepEqual(await app.invoke('window:is_visible'), { ok: true });
    // A reload forgets the page's listeners: the next close would not be held.
    await app.execute('window.stopListening()');
    await app.waitFor(`return window.__RUVO__.invoke('app:name').then(() => true)`);
  });
});

describe('window shell: ending', { skip }, () => {
  it('closes at once without a close listener', async () => {
    const run = await launch(FIXTURE, home().env);
    try {
      await run.app.invoke('window:close').catch(() => {});
      await run.app.waitFor('return false', { timeout: 5000 }).then(
        () => assert.fail('the window stayed'),
        (error) => assert.doesNotMatch(String(error), /waiting for: return false \(last: false\)/),
      );
    } finally {
      await run.stop();
    }
  });

  it('destroys the window when the page answers the close request with window:destroy', async () => {
    const run = await launch(FIXTURE, home().env);
    try {
      await run.app.run(
        `await window.__RUVO__.listen('ruvo://close-requested', () => window.__RUVO__.invoke('window:destroy'));`,
      );
      await run.app.invoke('window:close').catch(() => {});
      await run.app.waitFor('return false', { timeout: 5000 }).then(
        () => assert.fail('the window stayed'),
        (error) => assert.doesNotMatch(String(error), /\(last: false\)/),
      );
    } finally {
      await run.stop();
    }
  });
});

/** Presses `chord` in the shell's window through the X server, as a user would. */

describe('window shell: the fallback menu', { skip }, () => {
  // The page here installs no menu, so the shell's own stays: its Quit must ask like a close.
  it('sends Quit through the close protocol, and ends only when nobody listens', async () => {
    const run = await launch(FIXTURE, home().env);
    try {
      await run.app.run(
        `window.closeRequests = 0;
         window.stopListening = await window.__RUVO__.listen('ruvo://close-requested', () => window.closeRequests++);`,
      );
      xkey('ctrl+q');
      await run.app.waitFor('return window.closeRequests === 1');
      assert.deepEqual(await run.app.invoke('window:is_visible'), { ok: true }, 'Quit asked instead of ending');

      await run.app.execute('window.stopListening()');
      await run.app.waitFor(`return window.__RUVO__.invoke('app:name').then(() => true)`);
      xkey('ctrl+q');
      await run.app.waitFor('return false', { timeout: 5000 }).then(
        () => assert.fail('the window stayed'),
        (error) => assert.doesNotMatch(String(error), /\(last: false\)/),
      );
    } finally {
      await run.stop();
    }
  });
});

describe('window shell: start-up', { skip }, () => {
  // Core, platform-service and shell rows all register the same way: a second row under any of
  // their names stops start-up with one line naming it, before a window exists.
  for (const taken of ['greet', 'open_file', 'clipboard:write_text', 'window:close', 'app:name', 'event:listen']) {
    it(`stops with exit status 1 when a row named ${taken} is registered twice`, () => {
      const { env } = home();
      const result = spawnSync(FIXTURE, [], { env: { ...env, RUVO_FIXTURE_DUPLICATE_ROW: taken }, timeout: 20000 });
      assert.equal(result.status, 1, result.stderr.toString());
      const lines = result.stderr.toString().trim().split('\n');
      assert.equal(lines.length, 1, result.stderr.toString());
      assert.match(lines[0], new RegExp(`: command ${taken} is already registered$`));
    });
  }
});

describe('ruvo executable', { skip: skip || (!existsSync(RUVO) && `no ${RUVO}`) }, () => {
  it('prints one line and exits 1 when start-up fails', () => {
    const result = spawnSync(RUVO, ['--no-such-option'], { env: home().env, timeout: 20000 });
    assert.equal(result.status, 1);
    const lines = result.stderr.toString().trim().split('\n');
    assert.equal(lines.length, 1);
    assert.match(lines[0], /^ruvo: failed to start: unknown option --no-such-option/);
  });

  // GNU --help and --version: on stdout, exit 0, and no window, so no display is needed.
  for (const [args, first] of [
    [['--version'], /^ruvo \d+\.\d+\.\d+$/],
    [['--help'], /^Usage: ruvo \[OPTION\]\.\.\. \[PATH\]\.\.\.$/],
    [['--version', '--no-such-option'], /^ruvo \d+\.\d+\.\d+$/],
  ]) {
    it(`${args.join(' ')} prints on stdout and exits 0 without a display`, () => {
      const env = { ...home().env };
      delete env.DISPLAY;
      delete env.WAYLAND_DISPLAY;
      const result = spawnSync(RUVO, args, { env, timeout: 20000 });
      assert.equal(result.status, 0, result.stderr.toString());
      assert.equal(result.stderr.toString(), '');
      assert.match(result.stdout.toString().split('\n')[0], first);
    });
  }

  for (const [name, binary] of [['the shell test program', FIXTURE], ['ruvo', RUVO]]) {
    it(`--screenshot writes a PNG of the drawn window and exits 0 (${name})`, async () => {
      const { base, env } = home();
      const png = join(base, 'shot.png');
      const child = spawn(binary, ['--screenshot', png], { env, stdio: ['ignore', 'ignore', 'pipe'] });
      let stderr = '';
      child.stderr.on('data', (d) => (stderr += d));
      const status = await new Promise((resolve) => child.on('exit', resolve));
      assert.equal(status, 0, stderr);
      // The picture is the page's area: the window's 1100 × 760 less the menu bar above it.
      const [width, height] = pngSize(png);
      assert.equal(width, 1100);
      assert.ok(height > 700 && height <= 760, `height ${height}`);
    });
  }
});
