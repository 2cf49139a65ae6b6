// Unscoped browsing through ruvo-headless on real temporary folders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chmodSync, linkSync, lstatSync, mkdirSync, readdirSync, readFileSync, statSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join, relative } from 'node:path';
import { startHost, tempDir } from './host.mjs';

const LIMIT = 2097152;

test('fs_list_dir puts folders first, orders by lower-cased name and leaves out tool folders', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  for (const d of ['src', '.git', 'dist', 'target', '.angular', 'node_modules', 'Zeta']) mkdirSync(join(dir, d));
  for (const f of ['b.txt', 'A.md', '.hidden', 'ab', 'abc', 'eclair', 'Éclair', 'zeta']) writeFileSync(join(dir, f), '');
  mkdirSync(join(dir, 'nested'));
  writeFileSync(join(dir, 'nested', 'dist'), ''); // a plain file named like a skipped folder is listed
  symlinkSync(join(dir, 'src'), join(dir, 'link-to-src'));

  const entries = await host.invoke('fs_list_dir', { path: dir });
  assert.deepEqual(
    entries.map((e) => e.name),
    // "éclair" sorts after "zeta": lower-cased names compare as UTF-8 bytes.
    ['nested', 'src', 'Zeta', '.hidden', 'A.md', 'ab', 'abc', 'b.txt', 'eclair', 'link-to-src', 'zeta', 'Éclair'],
  );
  assert.deepEqual(entries.find((e) => e.name === 'link-to-src'), {
    name: 'link-to-src', path: join(dir, 'link-to-src'), isDir: false,
  });
  assert.deepEqual(entries.find((e) => e.name === 'src'), { name: 'src', path: join(dir, 'src'), isDir: true });

  const nested = await host.invoke('fs_list_dir', { path: join(dir, 'nested') + '/' });
  assert.deepEqual(nested, [{ name: 'dist', path: join(dir, 'nested', 'dist'), isDir: false }]);
});

test('fs_list_dir keeps the directory order of names equal but for case', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  for (const name of ['Readme', 'README', 'readme', 'ReadMe']) writeFileSync(join(dir, name), '');
  const diskOrder = readdirSync(dir); // the order the directory yields, as the host will see it
  const entries = await host.invoke('fs_list_dir', { path: dir });
  assert.deepEqual(entries.map((e) => e.name), diskOrder);
});

test('fs_list_dir decodes names lossily and reports folders it cannot open', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  writeFileSync(Buffer.concat([Buffer.from(dir + '/bad-'), Buffer.from([0xff]), Buffer.from('.txt')]), '');
  mkdirSync(join(dir, 'empty'));
  assert.deepEqual(await host.invoke('fs_list_dir', { path: dir }), [
    { name: 'empty', path: `${dir}/empty`, isDir: true },
    { name: 'bad-\ufffd.txt', path: `${dir}/bad-\ufffd.txt`, isDir: false },
  ]);
  assert.deepEqual(await host.invoke('fs_list_dir', { path: join(dir, 'empty') }), []);

  writeFileSync(join(dir, 'file'), '');
  const cases = [
    [join(dir, 'missing'), 'read_dir failed: No such file or directory (os error 2)'],
    [join(dir, 'file'), 'read_dir failed: Not a directory (os error 20)'],
    ['', 'read_dir failed: No such file or directory (os error 2)'],
  ];
  for (const [path, message] of cases) assert.equal(await host.error('fs_list_dir', { path }), message, path);
});

test('fs_read_file reads up to the limit and decodes lossily', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  writeFileSync(join(dir, 'exact'), Buffer.alloc(LIMIT, 'a'));
  writeFileSync(join(dir, 'over'), Buffer.alloc(LIMIT + 1, 'a'));
  writeFileSync(join(dir, 'bytes'), Buffer.from([0xef, 0xbb, 0xbf, 0x61, 0xff, 0x62, 0xe2, 0x82]));
  mkdirSync(join(dir, 'folder'));

  assert.equal((await host.invoke('fs_read_file', { path: join(dir, 'exact') })).length, LIMIT);
  // The byte-order mark stays; 0xFF and the truncated sequence each become one U+FFFD.
  assert.equal(await host.invoke('fs_read_file', { path: join(dir, 'bytes') }), '\ufeffa\ufffdb\ufffd');
  const cases = [
    ['over', `file too large (${LIMIT + 1} bytes, limit ${LIMIT})`],
    ['folder', 'read failed: Is a directory (os error 21)'],
    ['missing', 'stat failed: No such file or directory (os error 2)'],
  ];
  for (const [name, message] of cases) assert.equal(await host.error('fs_read_file', { path: join(dir, name) }), message);
});

test('fs_read_file refuses what is not a regular file without waiting on it', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  execFileSync('mkfifo', [join(dir, 'pipe')]);
  // A pipe with no writer would block the host for good; /dev/zero would fill its memory.
  const cases = [
    [join(dir, 'pipe'), 'read failed: not a regular file'],
    ['/dev/zero', 'read failed: not a regular file'],
    ['/dev/null', 'read failed: not a regular file'],
  ];
  for (const [path, message] of cases) assert.equal(await host.error('fs_read_file', { path }), message, path);
  // The host still answers.
  writeFileSync(join(dir, 'after.md'), 'fine');
  assert.equal(await host.invoke('fs_read_file', { path: join(dir, 'after.md') }), 'fine');
});

test('fs_write_file creates and replaces whole files without leaving temporary files', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  const file = join(dir, 'notes.md');
  assert.equal(await host.invoke('fs_write_file', { path: file, content: 'first version, longer' }), null);
  assert.equal(await host.invoke('fs_write_file', { path: file, content: 'ünïcode' }), null);
  assert.equal(readFileSync(file, 'utf8'), 'ünïcode');
  assert.deepEqual(readdirSync(dir), ['notes.md']);

  assert.equal(
    await host.error('fs_write_file', { path: join(dir, 'no', 'such', 'x.md'), content: '' }),
    'write failed: No such file or directory (os error 2)',
  );
  assert.equal(await host.error('fs_write_file', { path: dir, content: '' }), 'write failed: Is a directory (os error 21)');
});

test('fs_write_file keeps what surrounds the file: links, permission bits, hard links', async (t) => {
  const host = startHost(t);
  const dir = tempDir(t);
  mkdirSync(join(dir, 'real'));
  const target = join(dir, 'real', 'target.md');
  writeFileSync(target, 'old');
  chmodSync(target, 0o640);
  symlinkSync(target, join(dir, 'link.md'));

  await host.invoke('fs_write_file', { path: join(dir, 'link.md'), content: 'through the link' });
  assert.ok(lstatSync(join(dir, 'link.md')).isSymbolicLink(), 'the link stays a link');
  assert.equal(readFileSync(target, 'utf8'), 'through the link');
  assert.equal(statSync(target).mode & 0o777, 0o640);
  assert.deepEqual(readdirSync(join(dir, 'real')), ['target.md']);

  const other = join(dir, 'other-name.md');
  linkSync(target, other);
  await host.invoke('fs_write_file', { path: target, content: 'both names' });
  assert.equal(readFileSync(other, 'utf8'), 'both names', 'a hard link still shares the content');
});

test('fs_write_file resolves a relative path against the working directory', async (t) => {
  const host = startHost(t); // it inherits this process's working directory
  const dir = tempDir(t);
  await host.invoke('fs_write_file', { path: relative(process.cwd(), join(dir, 'rel.md')), content: 'relative' });
  assert.equal(readFileSync(join(dir, 'rel.md'), 'utf8'), 'relative');
  assert.deepEqual(readdirSync(dir), ['rel.md']);
});

test('fs_home_dir prefers HOME, then USERPROFILE, then "/"', async (t) => {
  const cases = [
    [{ HOME: '/home/ada', USERPROFILE: '/profile' }, '/home/ada'],
    [{ HOME: '', USERPROFILE: '/profile' }, ''],
    [{ HOME: undefined, USERPROFILE: '/profile' }, '/profile'],
    [{ HOME: undefined, USERPROFILE: undefined }, '/'],
  ];
  for (const [env, expected] of cases) {
    const host = startHost(t, { env });
    assert.equal(await host.invoke('fs_home_dir'), expected, JSON.stringify(env));
  }
});
