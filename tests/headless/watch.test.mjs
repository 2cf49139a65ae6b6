// Folder watches through ruvo-headless on real temporary folders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHost, tempDir } from './host.mjs';
import { messages, newChannel, waitFor } from './channels.mjs';

async function startWatch(host, args) {
  const channel = newChannel();
  const id = await host.invoke('watch_start', { ...args, onEvent: channel.ref });
  return { id, n: channel.n };
}

function sawMessage(host, n, kind, path) {
  return messages(host, n).some((m) => m.kind === kind && m.paths.length === 1 && m.paths[0] === path);
}

function waitForMessage(host, n, kind, path) {
  return waitFor(() => sawMessage(host, n, kind, path), `${kind} ${path}`);
}

test('ids start at 1 and a watch of a missing path consumes none', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  assert.equal((await startWatch(host, { path: dir })).id, 1);
  assert.equal(
    await host.error('watch_start', { path: join(dir, 'missing'), onEvent: newChannel().ref }),
    'watch failed: No such file or directory (os error 2)',
  );
  assert.equal((await startWatch(host, { path: dir })).id, 2);
  assert.equal(await host.error('watch_stop', { id: 99 }), 'watcher not found');
});

test('a file created two levels down is reported unless the watch is not recursive', async (t) => {
  const host = startHost(t);
  const cases = [
    [{}, true],
    [{ recursive: null }, true],
    [{ recursive: true }, true],
    [{ recursive: false }, false],
  ];
  const dir = tempDir(t);
  mkdirSync(join(dir, 'a', 'b'), { recursive: true });
  const watches = [];
  for (const [args] of cases) watches.push(await startWatch(host, { path: dir, ...args }));

  const deep = join(dir, 'a', 'b', 'deep.md');
  const direct = join(dir, 'direct.md');
  writeFileSync(deep, '');
  writeFileSync(direct, '');
  // Every watch reports the direct entry; once they all have, the deep one had its chance.
  for (const { n } of watches) await waitForMessage(host, n, 'create', direct);
  cases.forEach(([args, recursive], i) =>
    assert.equal(sawMessage(host, watches[i].n, 'create', deep), recursive, JSON.stringify(args)));
});

test('a folder made after the watch started is watched, with what appeared in it first', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  const { n } = await startWatch(host, { path: dir });
  // mkdir -p and the file come faster than the host can place watches on the new folders.
  mkdirSync(join(dir, 'x', 'y'), { recursive: true });
  writeFileSync(join(dir, 'x', 'y', 'early.md'), '');
  for (const p of [join(dir, 'x'), join(dir, 'x', 'y'), join(dir, 'x', 'y', 'early.md')])
    await waitForMessage(host, n, 'create', p);
  writeFileSync(join(dir, 'x', 'y', 'late.md'), 'text');
  await waitForMessage(host, n, 'create', join(dir, 'x', 'y', 'late.md'));
  await waitForMessage(host, n, 'modify', join(dir, 'x', 'y', 'late.md'));
});

test('a rename is a modification of both names, and a renamed folder stays watched', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  writeFileSync(join(dir, 'before.md'), '');
  mkdirSync(join(dir, 'folder'));
  const { n } = await startWatch(host, { path: dir });
  renameSync(join(dir, 'before.md'), join(dir, 'after.md'));
  await waitForMessage(host, n, 'modify', join(dir, 'before.md'));
  await waitForMessage(host, n, 'modify', join(dir, 'after.md'));

  renameSync(join(dir, 'folder'), join(dir, 'renamed'));
  await waitForMessage(host, n, 'modify', join(dir, 'renamed'));
  writeFileSync(join(dir, 'renamed', 'inside.md'), '');
  await waitForMessage(host, n, 'create', join(dir, 'renamed', 'inside.md'));
});

test('several watches of one path each deliver their own messages, of the five kinds only', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  const first = await startWatch(host, { path: dir });
  const second = await startWatch(host, { path: dir, recursive: false });
  writeFileSync(join(dir, 'shared.md'), '');
  for (const { n } of [first, second]) await waitForMessage(host, n, 'create', join(dir, 'shared.md'));
  for (const { n } of [first, second])
    for (const m of messages(host, n)) {
      assert.deepEqual(Object.keys(m), ['kind', 'paths']);  // in this order on the wire
      assert.ok(['create', 'modify', 'remove', 'access', 'other'].includes(m.kind), m.kind);
    }
});

test('a watched folder that is deleted is reported removed and stays registered until stopped', async (t) => {
  const host = startHost(t);
  const dir = join(tempDir(t), 'watched');
  mkdirSync(join(dir, 'sub'), { recursive: true });
  writeFileSync(join(dir, 'sub', 'f.md'), '');
  const { id, n } = await startWatch(host, { path: dir });
  rmSync(dir, { recursive: true });
  await waitForMessage(host, n, 'remove', join(dir, 'sub', 'f.md'));
  await waitForMessage(host, n, 'remove', join(dir, 'sub'));
  await waitForMessage(host, n, 'remove', dir);
  assert.equal(await host.invoke('watch_stop', { id }), null);
  assert.equal(await host.error('watch_stop', { id }), 'watcher not found');
});

test('after watch_stop no further message arrives', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  const { id, n } = await startWatch(host, { path: dir });
  writeFileSync(join(dir, 'one.md'), '');
  await waitForMessage(host, n, 'create', join(dir, 'one.md'));
  await host.invoke('watch_stop', { id });
  const count = messages(host, n).length;
  writeFileSync(join(dir, 'two.md'), '');
  // A live watch in the same host proves the change was observable.
  const probe = await startWatch(host, { path: dir });
  writeFileSync(join(dir, 'three.md'), '');
  await waitForMessage(host, probe.n, 'create', join(dir, 'three.md'));
  assert.equal(messages(host, n).length, count);
});

test('watching a single file reports changes of that file', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  const file = join(dir, 'alone.md');
  writeFileSync(file, '');
  const { n } = await startWatch(host, { path: file });
  writeFileSync(file, 'changed');
  await waitForMessage(host, n, 'modify', file);
});

test('more watches than the per-user inotify instances all start, and each reports', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  mkdirSync(join(dir, 'sub'));
  const channels = Array.from({ length: 200 }, () => newChannel());
  const ids = [];
  for (const channel of channels) ids.push(await host.invoke('watch_start', { path: dir, onEvent: channel.ref }));
  assert.equal(new Set(ids).size, 200);
  // Stopping half leaves the other half's watches of the same folders working.
  for (const id of ids.slice(0, 100)) assert.equal(await host.invoke('watch_stop', { id }), null);
  writeFileSync(join(dir, 'sub', 'f'), 'x');
  const created = (n) => messages(host, n).some((m) => m.kind === 'create' && m.paths[0] === join(dir, 'sub', 'f'));
  await waitFor(() => channels.slice(100).every(({ n }) => created(n)), 'a creation on every live watch');
  assert.ok(channels.slice(0, 100).every(({ n }) => !created(n)));
});
