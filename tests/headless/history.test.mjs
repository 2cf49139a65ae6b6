// The local history's commands through the headless host: what saves keep, and that no argument
// reaches outside the history folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, symlinkSync, writeFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { makeTree, startHost, tempDir } from './host.mjs';

// A host whose data folder is its own, with a document open in a folder.
async function setup(t, files = { 'a.md': 'as loaded' }) {
  const dir = tempDir(t);
  const docs = join(dir, 'docs');
  mkdirSync(docs);
  makeTree(docs, files);
  const host = startHost(t, { env: { XDG_DATA_HOME: join(dir, 'data') } });
  await host.invoke('set_root_dir', { path: docs });
  return { dir, docs, host, historyDir: join(dir, 'data/dev.ruvo.Ruvo/history') };
}

async function texts(host, path) {
  const { versions } = await host.invoke('history:list', { path });
  return Promise.all(versions.map(async (v) => (await host.invoke('history:read', { path, id: v.id })).content));
}

test('saves keep what they replaced, newest first, with what made each version', async (t) => {
  const { docs, host } = await setup(t);
  const path = join(docs, 'a.md');
  await host.invoke('write_file', { path, content: 'one' });
  await host.invoke('write_file', { path, content: 'one' });
  await host.invoke('write_file', { path, content: 'two', reason: 'autosave' });
  await host.invoke('write_file', { path, content: 'three', reason: 'overwrite' });
  await host.invoke('save_file_as', { path, content: 'four' });

  const { versions, corrupt } = await host.invoke('history:list', { path });
  assert.deepEqual(corrupt, []);
  assert.deepEqual(versions.map((v) => v.reason), ['saveAs', 'overwrite', 'autosave', 'save']);
  assert.deepEqual(versions.map((v) => v.size), [5, 3, 3, 9]);
  assert.ok(versions.every((v, i) => i === 0 || v.timeMs <= versions[i - 1].timeMs));
  assert.deepEqual(await texts(host, path), ['three', 'two', 'one', 'as loaded']);
  assert.match(await host.error('write_file', { path, content: 'x', reason: 'whim' }), /reason/);
  assert.equal(readFileSync(path, 'utf8'), 'four');
});

test('history:keep keeps the text the page had loaded, inside the scope only', async (t) => {
  const { dir, docs, host } = await setup(t);
  const path = join(docs, 'a.md');
  writeFileSync(path, 'changed by another program');
  await host.invoke('history:keep', { path, content: 'as loaded' });
  const { versions } = await host.invoke('history:list', { path });
  assert.deepEqual(versions.map((v) => v.reason), ['external']);
  assert.deepEqual(await texts(host, path), ['as loaded']);

  writeFileSync(join(dir, 'outside.md'), 'x');
  assert.match(await host.error('history:keep', { path: join(dir, 'outside.md'), content: 'forged' }), /^outside/);
  assert.deepEqual((await host.invoke('history:list', { path: join(dir, 'outside.md') })).versions, []);
});

test('remove takes one version; a move in the tree carries the history', async (t) => {
  const { docs, host } = await setup(t, { 'a.md': 'v0', 'sub/b.md': 'b0' });
  const a = join(docs, 'a.md');
  await host.invoke('write_file', { path: a, content: 'v1' });
  await host.invoke('write_file', { path: a, content: 'v2' });
  const { versions } = await host.invoke('history:list', { path: a });
  assert.equal(await host.invoke('history:remove', { path: a, id: versions[0].id }), true);
  assert.equal(await host.invoke('history:remove', { path: a, id: versions[0].id }), false);
  assert.deepEqual(await texts(host, a), ['v0']);

  const renamed = await host.invoke('move_entry', { from: a, to: join(docs, 'renamed.md') });
  assert.deepEqual(await texts(host, renamed), ['v0']);
  assert.deepEqual(await texts(host, a), []);

  await host.invoke('write_file', { path: join(docs, 'sub/b.md'), content: 'b1' });
  await host.invoke('move_entry', { from: join(docs, 'sub'), to: join(docs, 'moved') });
  assert.deepEqual(await texts(host, join(docs, 'moved/b.md')), ['b0']);
});

test('no argument reaches outside the history folder', async (t) => {
  const { dir, docs, host, historyDir } = await setup(t);
  const path = join(docs, 'a.md');
  await host.invoke('write_file', { path, content: 'one' });
  const secret = join(dir, 'secret.md');
  writeFileSync(secret, 'not history');

  for (const bad of ['relative/a.md', `${docs}/../secret.md`, '', `${docs}/a.md\u0000x`]) {
    assert.ok((await host.error('history:list', { path: bad })).length > 0, bad);
    assert.ok((await host.error('history:read', { path: bad, id: 1 })).length > 0, bad);
  }
  for (const id of ['../../secret.md', -1, 1.5, 2 ** 40]) {
    assert.match(await host.error('history:read', { path, id }), /id/, String(id));
  }
  assert.equal(await host.error('history:read', { path, id: 77 }), 'historyNotFound');
  // A link planted in the store is not followed.
  const files = join(historyDir, 'files');
  const [index] = readdirSync(files);
  symlinkSync(secret, join(historyDir, 'files', 'planted'));
  writeFileSync(join(files, index), 'ruvo-history 1\ngarbage');
  const listing = await host.invoke('history:list', { path });
  assert.deepEqual(listing.versions, []);
  assert.deepEqual(listing.corrupt.map((c) => c.id), [0]);
  assert.equal(readFileSync(secret, 'utf8'), 'not history');
});

test('history:configure turns keeping off and on and answers the settings in force', async (t) => {
  const { docs, host } = await setup(t);
  const path = join(docs, 'a.md');
  assert.deepEqual(await host.invoke('history:configure', {}), { enabled: true, maxAgeDays: 30, maxPerFile: 50, maxTotalMb: 500 });
  assert.deepEqual(await host.invoke('history:configure', { enabled: false, maxPerFile: 2 }), {
    enabled: false, maxAgeDays: 30, maxPerFile: 2, maxTotalMb: 500,
  });
  await host.invoke('write_file', { path, content: 'unkept' });
  assert.deepEqual(await texts(host, path), []);
  await host.invoke('history:configure', { enabled: true });
  for (const content of ['1', '2', '3']) await host.invoke('write_file', { path, content });
  assert.deepEqual(await texts(host, path), ['2', '1']);
});
