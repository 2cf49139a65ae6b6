// Terminal sessions through ruvo-headless, with real shells on real pseudo-terminals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHost, tempDir } from './host.mjs';
import { children, exitMessage, messages, newChannel, openFds, output, waitFor } from './channels.mjs';

// Starts a session and returns its id and channel number.
async function createSession(host, args = {}) {
  const channel = newChannel();
  const id = await host.invoke('pty_create', { cols: 80, rows: 24, shell: '/bin/sh', ...args, onEvent: channel.ref });
  return { id, n: channel.n };
}

// Waits until the session's output contains `text` (or matches a pattern).
function outputHas(host, n, text) {
  const found = () => (typeof text === 'string' ? output(host, n).includes(text) : text.test(output(host, n)));
  return waitFor(found, `output ${text}`);
}

async function waitForAsync(fn, what) {
  const deadline = Date.now() + 10000;
  while (!(await fn())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 10));
  }
}

function waitForExit(host, n) {
  return waitFor(() => exitMessage(host, n), `the exit message on channel ${n}`);
}

for (const shell of ['/bin/sh', '/bin/bash']) {
  test(`${shell}: output round trip, exit status 3 as the last message, then the id is gone`, async (t) => {
    const host = startHost(t, { env: { HOME: tempDir(t) } });
    const { id, n } = await createSession(host, { shell });
    assert.deepEqual(await host.invoke('pty_list'), [{ id, shell }]);
    assert.equal(await host.invoke('pty_write', { id, data: 'echo round-$((20+1))-trip\n' }), null);
    await outputHas(host, n, 'round-21-trip');
    await host.invoke('pty_write', { id, data: 'exit 3\n' });
    await waitForExit(host, n);
    assert.deepEqual(messages(host, n).at(-1), { type: 'exit', code: 3 });
    assert.deepEqual(Object.keys(messages(host, n).at(-1)), ['type', 'code']);
    // The reader thread removes the session just after sending the exit message.
    await waitForAsync(async () => (await host.invoke('pty_list')).length === 0, 'the session to leave pty_list');
    for (const [cmd, args] of [['pty_write', { id, data: 'x' }], ['pty_resize', { id, cols: 1, rows: 1 }], ['pty_kill', { id }]])
      assert.equal(await host.error(cmd, args), 'session not found', cmd);
  });
}

test('ids start at 1, skip nothing for a failed creation, and failures name the system error', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  const notExecutable = join(dir, 'not-executable');
  writeFileSync(notExecutable, '#!/bin/sh\n');
  chmodSync(notExecutable, 0o644);

  assert.deepEqual(await host.invoke('pty_list'), []);
  const first = await createSession(host);
  assert.equal(first.id, 1);
  const failures = [
    ['/no/such/shell', 'spawn failed: No such file or directory (os error 2)'],
    [notExecutable, 'spawn failed: Permission denied (os error 13)'],
    [dir, 'spawn failed: Permission denied (os error 13)'],
    ['/bin/sh\u0000-not-this', 'spawn failed: Invalid argument (os error 22)'],
  ];
  for (const [shell, message] of failures) assert.equal(await host.error('pty_create', {
    cols: 80, rows: 24, shell, onEvent: newChannel().ref,
  }), message, shell);
  // An argument the registry refuses consumes no id either.
  assert.match(await host.error('pty_create', { cols: 70000, rows: 24, onEvent: newChannel().ref }), /^invalid args `cols`/);
  const second = await createSession(host);
  assert.equal(second.id, 2);
  for (const { id, n } of [first, second]) {
    await host.invoke('pty_kill', { id });
    await waitForExit(host, n);
  }
});

test('pty_kill ends the shell with SIGHUP; a second kill finds nothing; the exit message still comes', async (t) => {
  const host = startHost(t);
  const { id, n } = await createSession(host, { shell: '/bin/bash' });
  await host.invoke('pty_write', { id, data: 'echo ready\n' });
  await outputHas(host, n, 'ready\r\n');
  assert.equal(await host.invoke('pty_kill', { id }), null);
  assert.equal(await host.error('pty_kill', { id }), 'session not found');
  assert.deepEqual(await host.invoke('pty_list'), []);
  await waitForExit(host, n);
  assert.deepEqual(messages(host, n).at(-1), { type: 'exit', code: 1 });
});

test('sizes reach the terminal, with 0 taken as 1', async (t) => {
  const host = startHost(t);
  const { id, n } = await createSession(host, { cols: 0, rows: 0 });
  const sizes = [];
  // Each answer is marked so that it cannot be confused with the echoed command line.
  const stty = async (tag) => {
    await host.invoke('pty_write', { id, data: `echo ${tag}=$(stty size)=\n` });
    const match = await waitFor(() => output(host, n).match(new RegExp(`${tag}=(\\d+ \\d+)=\\r\\n`)), tag);
    sizes.push(match[1]);
  };
  await stty('a');
  await host.invoke('pty_resize', { id, cols: 132, rows: 43 });
  await stty('b');
  await host.invoke('pty_resize', { id, cols: 0, rows: 7 });
  await stty('c');
  assert.deepEqual(sizes, ['1 1', '43 132', '7 1']);
  await host.invoke('pty_kill', { id });
  await waitForExit(host, n);
});

test('working folder, shell choice and environment of a session', async (t) => {
  const home = tempDir(t);
  const work = tempDir(t);
  const host = startHost(t, { env: { HOME: home, SHELL: '/bin/bash', TERM: 'dumb', COLORTERM: 'no' } });
  const cases = [
    [{ cwd: work }, work, '/bin/sh'],
    [{ cwd: join(work, 'missing') }, home, '/bin/sh'],
    [{ cwd: '' }, home, '/bin/sh'],
    [{ cwd: `${work}\u0000/elsewhere` }, home, '/bin/sh'],
    [{ cwd: null, shell: '' }, home, '/bin/bash'],
    [{ shell: null }, home, '/bin/bash'],
  ];
  for (const [args, dir, shell] of cases) {
    const { id, n } = await createSession(host, args);
    assert.deepEqual((await host.invoke('pty_list')).find((s) => s.id === id), { id, shell });
    await host.invoke('pty_write', { id, data: 'echo "at=$(pwd)=" "term=$TERM/$COLORTERM="; exit\n' });
    await waitForExit(host, n);
    assert.ok(output(host, n).includes(`at=${dir}=`), `${JSON.stringify(args)}: ${output(host, n)}`);
    assert.ok(output(host, n).includes('term=xterm-256color/truecolor='));
  }
});

test('without "shell" and SHELL the session runs /bin/zsh', async (t) => {
  const host = startHost(t, { env: { SHELL: undefined } });
  if (existsSync('/bin/zsh')) {
    const { id, n } = await createSession(host, { shell: undefined });
    assert.deepEqual(await host.invoke('pty_list'), [{ id, shell: '/bin/zsh' }]);
    await host.invoke('pty_kill', { id });
    await waitForExit(host, n);
  } else {
    const e = await host.error('pty_create', { cols: 80, rows: 24, onEvent: newChannel().ref });
    assert.equal(e, 'spawn failed: No such file or directory (os error 2)');
  }
});

test('pty_write passes bytes through untouched and accepts empty data', async (t) => {
  const host = startHost(t);
  const { id, n } = await createSession(host);
  assert.equal(await host.invoke('pty_write', { id, data: '' }), null);
  // Control-U erases the typed line; only the command after it runs.
  await host.invoke('pty_write', { id, data: 'echo wrong\u0015echo ri""ght\r' });
  await outputHas(host, n, 'right\r\n');
  assert.ok(!output(host, n).includes('wrong\r\n'));
  await host.invoke('pty_kill', { id });
  await waitForExit(host, n);
});

test('a character split between two reads arrives as two replacement characters, never whole', async (t) => {
  const host = startHost(t);
  const { id, n } = await createSession(host);
  await host.invoke('pty_write', { id, data: "printf '<\\303'; sleep 0.5; printf '\\251>'; exit\n" });
  await waitForExit(host, n);
  const data = messages(host, n).filter((m) => m.type === 'data').map((m) => m.data);
  const first = data.findIndex((d) => d.endsWith('<\ufffd'));
  assert.ok(first >= 0, JSON.stringify(data));
  assert.ok(data[first + 1].startsWith('\ufffd>'), JSON.stringify(data));
  assert.ok(!data.some((d) => d.includes('é')));
});

test('a shell-integration sequence split between two reads yields its event before the second data message', async (t) => {
  const host = startHost(t);
  const { id, n } = await createSession(host);
  await host.invoke('pty_write', { id, data: "printf '\\033]133;'; sleep 0.5; printf 'A\\007'; exit\n" });
  await waitForExit(host, n);
  const all = messages(host, n);
  const firstHalf = all.findIndex((m) => m.type === 'data' && m.data.endsWith('\u001b]133;'));
  assert.ok(firstHalf >= 0, JSON.stringify(all));
  const event = all.findIndex((m) => m.type === 'shell');
  assert.ok(event > firstHalf, JSON.stringify(all));
  assert.deepEqual(all[event], { type: 'shell', event: { kind: 'promptStart' } });
  assert.deepEqual(Object.keys(all[event]), ['type', 'event']);  // "type" leads every message
  assert.equal(all[event + 1].type, 'data');
  assert.ok(all[event + 1].data.startsWith('A\u0007'), JSON.stringify(all[event + 1]));
  assert.equal(all.filter((m) => m.type === 'shell').length, 1);
});

test("a shell's own integration sequences arrive as shell messages before their data", async (t) => {
  const home = tempDir(t);
  // A prompt hook in the style of shell-integration scripts: status, working folder, prompt marks.
  writeFileSync(join(home, '.bashrc'), [
    'PROMPT_COMMAND=\'printf "\\033]133;D;%s\\007\\033]7;file://$HOSTNAME$PWD\\033\\\\" $?\'',
    'PS1=\'\\[\\e]133;A\\a\\]$ \\[\\e]133;B\\a\\]\'',
    "PS0='\\e]133;C\\a'",
    '',
  ].join('\n'));
  const host = startHost(t, { env: { HOME: home } });
  const { id, n } = await createSession(host, { shell: '/bin/bash', cwd: home });
  await waitFor(() => messages(host, n).some((m) => m.type === 'shell' && m.event.kind === 'commandLineStart'), 'first prompt');
  const before = messages(host, n).length;
  await host.invoke('pty_write', { id, data: 'cd /tmp; (exit 42)\n' });
  await waitFor(
    () => messages(host, n).slice(before).filter((m) => m.type === 'shell' && m.event.kind === 'commandLineStart').length,
    'second prompt',
  );
  const after = messages(host, n).slice(before);
  const events = after.filter((m) => m.type === 'shell').map((m) => m.event);
  assert.deepEqual(events, [
    { kind: 'commandStart' },
    { kind: 'commandEnd', exit_code: 42 },
    { kind: 'currentDir', path: '/tmp' },
    { kind: 'promptStart' },
    { kind: 'commandLineStart' },
  ]);
  // Every shell message is followed, after any further shell messages, by the data message that
  // holds its raw sequence.
  after.forEach((m, i) => {
    if (m.type !== 'shell') return;
    const data = after.slice(i).find((x) => x.type === 'data');
    const raw = { commandStart: '\u001b]133;C', commandEnd: '\u001b]133;D;42', currentDir: '\u001b]7;file://', promptStart: '\u001b]133;A', commandLineStart: '\u001b]133;B' }[m.event.kind];
    assert.ok(data && data.data.includes(raw), `${m.event.kind} before ${JSON.stringify(data)}`);
  });
  await host.invoke('pty_kill', { id });
  await waitForExit(host, n);
});

test('200 sessions created, written to and killed leave no zombie and no descriptor behind', async (t) => {
  const host = startHost(t);
  const pid = host.child.pid;
  await host.invoke('pty_list');
  const fdsBefore = openFds(pid);

  const sessions = await Promise.all(Array.from({ length: 200 }, () => createSession(host)));
  assert.equal(new Set(sessions.map((s) => s.id)).size, 200);
  assert.equal((await host.invoke('pty_list')).length, 200);
  await Promise.all(sessions.map(({ id }) => host.invoke('pty_write', { id, data: `echo s-$((${id}*2))\n` })));
  await Promise.all(sessions.map(({ id, n }) => outputHas(host, n, `s-${id * 2}\r\n`)));
  await Promise.all(sessions.map(({ id }) => host.invoke('pty_kill', { id })));
  await Promise.all(sessions.map(({ n }) => waitForExit(host, n)));

  assert.deepEqual(await host.invoke('pty_list'), []);
  // Reader threads finish right after their exit message; give them a moment to release.
  await waitFor(() => children(pid).length === 0, 'every child reaped');
  await waitFor(() => openFds(pid).length === fdsBefore.length, 'descriptors back to the start');
  assert.deepEqual(openFds(pid), fdsBefore);
});

// Whether process `pid` still runs (a zombie waiting for its parent does not).
function running(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

test('a program that never reads its input holds up no command, and its queued input is bounded', async (t) => {
  const host = startHost(t);
  const stuck = await createSession(host);
  const other = await createSession(host);
  await host.invoke('pty_write', { id: stuck.id, data: 'stty raw -echo; echo READ""Y; exec sleep 1000\n' });
  await outputHas(host, stuck.n, 'READY');

  // The terminal takes a few kilobytes; everything else waits in the session's queue.
  const mebibytes = 'x'.repeat(4 * 1024 * 1024);
  for (let i = 0; i < 3; i++) assert.equal(await host.invoke('pty_write', { id: stuck.id, data: mebibytes }), null);
  // Meanwhile every command answers, the stuck session's own included.
  assert.equal((await host.invoke('pty_list')).length, 2);
  await host.invoke('pty_resize', { id: stuck.id, cols: 100, rows: 30 });
  await host.invoke('pty_write', { id: other.id, data: 'echo still here\n' });
  await outputHas(host, other.n, 'still here\r\n');
  // 12 MiB wait; 8 more would pass the 16 MiB the queue holds.
  const full = await host.error('pty_write', { id: stuck.id, data: mebibytes + mebibytes });
  assert.match(full, /^write failed: No buffer space available/);

  await host.invoke('pty_kill', { id: stuck.id });
  await host.invoke('pty_kill', { id: other.id });
  await waitForExit(host, stuck.n);
  await waitForExit(host, other.n);
});

test('input queued behind a slow reader arrives whole and in order', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  const { id, n } = await createSession(host, { cwd: dir });
  // The shell is busy for a moment, so the terminal fills and the rest waits in the queue.
  // Raw mode before any of it is sent: a canonical-mode line buffer would drop what overflows it.
  await host.invoke('pty_write', { id, data: 'stty raw -echo; echo RE""ADY; sleep 1; head -c 300000 > got; echo DO""NE\n' });
  await outputHas(host, n, 'READY');
  const chunk = (c) => c.repeat(100000);
  for (const c of ['a', 'b', 'c']) await host.invoke('pty_write', { id, data: chunk(c) });
  await outputHas(host, n, 'DONE');
  assert.equal(readFileSync(join(dir, 'got'), 'utf8'), chunk('a') + chunk('b') + chunk('c'));
  await host.invoke('pty_kill', { id });
  await waitForExit(host, n);
});

// What a killed session leaves holding its terminal. Each is killed after the grace period and the
// shell is reaped: no zombie, no thread, no descriptor, and the exit message arrives.
const leftovers = [
  ['/bin/bash', 'a job that ignores SIGHUP', `(trap '' HUP; exec sleep 1000) & echo "job=$!"\n`],
  ['/bin/sh', 'a job that ignores SIGHUP', `(trap '' HUP; exec sleep 1000) & echo "job=$!"\n`],
  ['/bin/sh', 'a shell that ignores SIGHUP itself', `trap '' HUP; echo "job=$$"\n`],
];
for (const [shell, what, script] of leftovers) {
  test(`pty_kill with ${what} (${shell}) reaps it all and sends the exit message`, async (t) => {
    const host = startHost(t);
    const pid = host.child.pid;
    await host.invoke('pty_list');
    const fdsBefore = openFds(pid);
    const threadsBefore = readdirSync(`/proc/${pid}/task`).length;
    const { id, n } = await createSession(host, { shell });
    await host.invoke('pty_write', { id, data: script });
    await outputHas(host, n, /job=\d+\r\n/);
    const job = Number(/job=(\d+)\r\n/.exec(output(host, n))[1]);
    assert.ok(running(job));

    assert.equal(await host.invoke('pty_kill', { id }), null);
    await waitForExit(host, n);
    assert.equal(messages(host, n).at(-1).type, 'exit');
    await waitFor(() => !running(job), `process ${job} ended`);
    await waitFor(() => children(pid).length === 0, 'every child reaped');
    await waitFor(() => openFds(pid).length === fdsBefore.length, 'descriptors back to the start');
    await waitFor(() => readdirSync(`/proc/${pid}/task`).length === threadsBefore, 'reader thread ended');
  });
}

test('a flow-controlled session waits for the page to acknowledge what it drew, and a bash with the integration marks its prompts', async (t) => {
  const home = tempDir(t);
  const host = startHost(t, { env: { HOME: home, XDG_RUNTIME_DIR: '', XDG_CACHE_HOME: join(home, '.cache') } });
  assert.match(await host.error('pty_create', { cols: 80, rows: 24, flowControl: 'yes', onEvent: newChannel().ref }), /flowControl/);
  assert.equal(await host.error('pty_ack', { id: 999, count: 1 }), 'session not found');

  const { id, n } = await createSession(host, { shell: '/bin/bash', flowControl: true, integration: true });
  // A flood of output: without acknowledgements the session stops at the high-water mark...
  await host.invoke('pty_write', { id, data: 'yes | head -c 50000000; echo flood-$((1+1))-done\r' });
  const data = () => messages(host, n).filter((m) => m.type === 'data').length;
  await waitFor(() => data() >= 64, 'the high-water mark');
  // ...and the shell is still in the middle of it: nothing of the end has come.
  assert.ok(!output(host, n).includes('flood-2-done'));
  // Acknowledging everything as it comes lets it finish, and every byte arrives.
  let acked = 0;
  const drawer = setInterval(() => {
    const now = data();
    if (now > acked) void host.invoke('pty_ack', { id, count: now - acked }).catch(() => undefined);
    acked = now;
  }, 5);
  t.after(() => clearInterval(drawer));
  await waitFor(() => output(host, n).includes('flood-2-done'), 'the end of the flood', 120000);
  clearInterval(drawer);
  const text = output(host, n);
  // The output starts after the command's start mark, which bash prints just before it runs.
  const start = text.indexOf('\x1b]133;C\x07');
  const ys = text.slice(start, text.indexOf('flood-2-done')).split('y').length - 1;
  assert.equal(ys, 25000000);
  const kinds = messages(host, n).filter((m) => m.type === 'shell').map((m) => m.event.kind);
  assert.deepEqual(kinds.slice(0, 3), ['promptStart', 'currentDir', 'commandLineStart']);
  assert.ok(kinds.includes('commandStart'));
  await host.invoke('pty_kill', { id });
  await waitForExit(host, n);
});
