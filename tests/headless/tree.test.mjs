// The folder tree through the headless host: filters, order, and folders that cannot be read.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { createServer } from 'node:net';
import { chmodSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTree, startHost, tempDir, WITHOUT_DAC } from './host.mjs';

// name[children] as one line, to compare whole trees at a glance.
const shape = (nodes) => nodes.map((n) => (n.isDir ? `${n.name}[${shape(n.children)}]` : n.name)).join(' ');

test('set_root_dir lists folders first, each group without regard to case, and only what opens', async (t) => {
  const dir = makeTree(tempDir(t), {
    'B.md': '', 'a.md': '', 'c/': null, 'A/': null,
    'case/Readme.md': '', 'case/readme.md': '',
    '.git/HEAD.md': '', '.DS_Store': '', 'node_modules/m.md': '', 'dist/d.md': '', 'target/t.md': '',
    'Dist/kept.md': '', 'media/photo.HEIC': '', 'media/notes.MD': '', 'media/pic.webp': '',
    'data/c.toml': '', 'data/b.yaml': '', 'data/a.json': '', 'data/z.exe': '',
  });
  symlinkSync(join(dir, 'a.md'), join(dir, 'link.md'));
  symlinkSync(join(dir, 'c'), join(dir, 'linked-folder'));
  symlinkSync(join(dir, 'loop'), join(dir, 'loop'));
  writeFileSync(Buffer.from(`${dir}/bad-\xff.md`, 'latin1'), '');
  const host = startHost(t);

  const opened = await host.invoke('set_root_dir', { path: dir });
  assert.equal(opened.root, dir);
  assert.equal(
    shape(opened.tree),
    'A[] c[] case[Readme.md readme.md] data[a.json b.yaml c.toml] Dist[kept.md] media[notes.MD pic.webp] ' +
      'a.md B.md bad-\uFFFD.md',
  );
  const caseFolder = opened.tree.find((n) => n.name === 'case');
  assert.deepEqual(caseFolder.children[0], { name: 'Readme.md', path: join(dir, 'case/Readme.md'), isDir: false, children: [] });
  // Parsed objects keep the wire order of their keys, which is the records' own order.
  assert.deepEqual(Object.keys(opened), ['root', 'tree']);
  assert.deepEqual(Object.keys(caseFolder), ['name', 'path', 'isDir', 'children']);
  assert.equal(opened.tree.at(-1).path, `${dir}/bad-\uFFFD.md`);
  assert.deepEqual(await host.invoke('list_tree'), opened.tree);
});

test('set_root_dir refuses what is not a folder and follows a link to one', async (t) => {
  const dir = makeTree(tempDir(t), { 'real/x.md': '', 'file.md': '' });
  symlinkSync(join(dir, 'real'), join(dir, 'alias'));
  const host = startHost(t);
  const cases = [
    ['rel', 'absoluteRequired'],
    [`${dir}/real/../real`, 'parentRef'],
    [join(dir, 'file.md'), 'notAFolder'],
    [join(dir, 'missing'), 'resolveFailed: No such file or directory (os error 2)'],
  ];
  for (const [path, error] of cases) assert.equal(await host.error('set_root_dir', { path }), error, path);
  assert.equal(await host.error('list_tree'), 'noWorkspace');

  const opened = await host.invoke('set_root_dir', { path: join(dir, 'alias') });
  assert.equal(opened.root, join(dir, 'real'));
  assert.equal(opened.tree[0].path, join(dir, 'real/x.md'));
});

test('opening a folder ends the access of a document opened before, unless the folder holds it', async (t) => {
  const dir = makeTree(tempDir(t), { 'w/in.md': 'in', 'out.md': 'out' });
  const host = startHost(t);
  await host.invoke('open_file', { path: join(dir, 'out.md') });
  await host.invoke('set_root_dir', { path: join(dir, 'w') });
  assert.equal(await host.error('read_file', { path: join(dir, 'out.md') }), 'outside');

  await host.invoke('open_file', { path: join(dir, 'w/in.md') });
  await host.invoke('set_root_dir', { path: join(dir, 'w') });
  assert.equal(await host.invoke('read_file', { path: join(dir, 'w/in.md') }), 'in');

  await host.invoke('clear_workspace');
  assert.equal(await host.error('list_tree'), 'noWorkspace');
  assert.equal(await host.error('read_file', { path: join(dir, 'w/in.md') }), 'noWorkspace');
});

test('a subfolder without read permission fails the walk and the previous root stays open',
  { skip: process.getuid() !== 0 && 'needs root to drop capabilities' }, async (t) => {
    const dir = makeTree(tempDir(t), { 'old/o.md': '', 'new/ok.md': '', 'new/locked/secret.md': '' });
    chmodSync(join(dir, 'new/locked'), 0o000);
    const host = startHost(t, { wrap: WITHOUT_DAC });
    await host.invoke('set_root_dir', { path: join(dir, 'old') });

    assert.equal(await host.error('set_root_dir', { path: join(dir, 'new') }), 'folderReadFailed: Permission denied (os error 13)');
    assert.equal(shape(await host.invoke('list_tree')), 'o.md');
    // A locked root fails the same way.
    assert.equal(await host.error('set_root_dir', { path: join(dir, 'new/locked') }), 'folderReadFailed: Permission denied (os error 13)');
    chmodSync(join(dir, 'new/locked'), 0o755);
  });

test('pipes, sockets and other special files are skipped without blocking', async (t) => {
  const dir = makeTree(tempDir(t), { 'x.md': '' });
  assert.equal(spawnSync('mkfifo', [join(dir, 'pipe.md')]).status, 0);
  const server = createServer().listen(join(dir, 'socket.md'));
  await once(server, 'listening');
  t.after(() => server.close());
  const host = startHost(t);
  assert.equal(shape((await host.invoke('set_root_dir', { path: dir })).tree), 'x.md');
});

test('entries vanishing during the walk are skipped, never an error', async (t) => {
  const dir = makeTree(tempDir(t), { 'stable.md': '' });
  // Another program keeps creating and removing folders while we walk.
  // Its own process group, so that stopping it stops the mkdir or rm it is running too: the
  // folder is removed only once nothing writes into it any more.
  const churn = spawn('sh', ['-c', 'while :; do mkdir -p d/e/f; touch d/e/f/a.md d/b.md; rm -rf d; done'], {
    cwd: dir,
    detached: true,
  });
  const exited = once(churn, 'exit');
  const stopChurn = async () => {
    if (churn.exitCode === null && churn.signalCode === null) process.kill(-churn.pid, 'SIGKILL');
    await exited;
  };
  try {
    const host = startHost(t);
    await host.invoke('set_root_dir', { path: dir });
    for (let i = 0; i < 200; i++) {
      const tree = await host.invoke('list_tree');
      assert.equal(tree.at(-1).name, 'stable.md');
    }
  } finally {
    await stopChurn();
  }
});
