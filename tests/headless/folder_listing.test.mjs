// list_folder: one folder of the open tree listed again, as the sidebar does after a change on disk.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startHost, tempDir } from './host.mjs';

/** names and kinds, with children only where the answer has any */
const shape = (nodes) => nodes.map((n) => (n.children.length > 0 ? [n.name, n.isDir, shape(n.children)] : [n.name, n.isDir]));

function project(t) {
  const dir = tempDir(t);
  mkdirSync(join(dir, 'docs', 'deep'), { recursive: true });
  mkdirSync(join(dir, 'node_modules'));
  mkdirSync(join(dir, 'Empty'));
  writeFileSync(join(dir, 'docs', 'deep', 'x.md'), '');
  writeFileSync(join(dir, 'docs', 'b.md'), '');
  writeFileSync(join(dir, 'docs', 'A.png'), '');
  writeFileSync(join(dir, 'docs', 'skip.exe'), '');
  writeFileSync(join(dir, 'docs', '.hidden.md'), '');
  symlinkSync(join(dir, 'docs', 'b.md'), join(dir, 'docs', 'link.md'));
  writeFileSync(join(dir, 'top.md'), '');
  return dir;
}

test('list_folder lists one level or a whole subtree, filtered and sorted like the tree', async (t) => {
  const dir = project(t);
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: dir });
  const cases = [
    { args: { path: dir }, want: [['docs', true], ['Empty', true], ['top.md', false]] },
    { args: { path: dir, recursive: false }, want: [['docs', true], ['Empty', true], ['top.md', false]] },
    { args: { path: join(dir, 'docs') }, want: [['deep', true], ['A.png', false], ['b.md', false]] },
    {
      args: { path: join(dir, 'docs'), recursive: true },
      want: [['deep', true, [['x.md', false]]], ['A.png', false], ['b.md', false]],
    },
  ];
  for (const { args, want } of cases) {
    assert.deepEqual(shape(await host.invoke('list_folder', args)), want, JSON.stringify(args));
  }
  const [deep] = await host.invoke('list_folder', { path: join(dir, 'docs') });
  assert.equal(deep.path, join(dir, 'docs', 'deep'));
  // The subtree answer is the tree's own branch.
  const tree = await host.invoke('list_tree');
  assert.deepEqual(await host.invoke('list_folder', { path: join(dir, 'docs'), recursive: true }), tree[0].children);
});

test('list_folder refuses what is not a folder of the open tree', async (t) => {
  const dir = project(t);
  const outside = tempDir(t);
  const host = startHost(t);
  assert.equal(await host.error('list_folder', { path: dir }), 'noWorkspace');
  await host.invoke('set_root_dir', { path: dir });
  rmSync(join(dir, 'Empty'), { recursive: true });
  const cases = [
    { path: join(dir, 'Empty'), want: 'notFound' },
    { path: join(dir, 'gone', 'below'), want: 'notFound' },
    { path: join(dir, 'top.md'), want: 'notAFolder' },
    { path: outside, want: 'outside' },
    { path: 'docs', want: 'absoluteRequired' },
    { path: `${dir}/docs/../docs`, want: 'parentRef' },
  ];
  for (const { path, want } of cases) {
    assert.equal(await host.error('list_folder', { path }), want, path);
  }
});
