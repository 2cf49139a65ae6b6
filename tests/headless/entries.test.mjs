// Entry operations through the headless host: create, move, copy and move to the Trash.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  chmodSync, existsSync, lstatSync, readdirSync, readFileSync, statSync, symlinkSync,
} from 'node:fs';
import { join } from 'node:path';
import { makeTree, startHost, tempDir } from './host.mjs';

async function openFolder(t, spec, options) {
  const dir = makeTree(tempDir(t), spec);
  const host = startHost(t, options);
  await host.invoke('set_root_dir', { path: join(dir, 'w') });
  return { dir, w: join(dir, 'w'), host };
}

test('create_file and create_dir: exclusive, inside the root, text files only', async (t) => {
  const { dir, w, host } = await openFolder(t, { 'w/a.md': 'keep', 'w/sub/': null, 'outside/': null });
  const cases = [
    ['create_file', 'img.png', 'unsupported'],
    ['create_file', 'README', 'unsupported'],
    ['create_file', 'a.md', 'alreadyExists'],
    ['create_file', 'sub', 'unsupported'],
    ['create_file', 'missing/x.md', 'resolveFailed: No such file or directory (os error 2)'],
    ['create_file', 'a.md/x.md', 'createFailed: Not a directory (os error 20)'],
    ['create_file', 'bad\u0000.md', 'createFailed: Invalid argument (os error 22)'],
    ['create_dir', 'sub', 'alreadyExists'],
    ['create_dir', 'a.md', 'alreadyExists'],
    ['create_dir', 'missing/deeper', 'resolveFailed: No such file or directory (os error 2)'],
  ];
  for (const [cmd, rel, error] of cases) assert.equal(await host.error(cmd, { path: `${w}/${rel}` }), error, `${cmd} ${rel}`);
  assert.equal(await host.error('create_dir', { path: join(dir, 'outside/x') }), 'outside');
  assert.equal(await host.error('create_file', { path: 'rel.md' }), 'absoluteRequired');
  assert.equal(readFileSync(join(w, 'a.md'), 'utf8'), 'keep');
  assert.deepEqual(readdirSync(w).sort(), ['a.md', 'sub']);

  assert.equal(await host.invoke('create_file', { path: join(w, 'sub/New.MD') }), join(w, 'sub/New.MD'));
  assert.equal(statSync(join(w, 'sub/New.MD')).size, 0);
  assert.equal(await host.invoke('create_dir', { path: join(w, 'fresh') }), null);
  assert.ok(statSync(join(w, 'fresh')).isDirectory());
});

test('move_entry renames without replacing and refuses moving a folder into itself', async (t) => {
  const { w, host } = await openFolder(t, {
    'w/a.md': 'A', 'w/b.md': 'B', 'w/docs/archive/': null, 'w/docs/d.md': 'D', 'w/x.md': 'X',
  });
  const move = (from, to) => ({ from: join(w, from), to: join(w, to) });
  const refusals = [
    [move('docs', 'docs/archive/docs'), 'invalidTarget'],
    [move('docs', 'docs'), 'alreadyExists'],
    [move('a.md', 'b.md'), 'alreadyExists'],
    [move('a.md', 'a.docx'), 'unsupported'],
    [move('missing.md', 'm.md'), 'notFound'],
    [move('a.md', 'nowhere/a.md'), 'resolveFailed: No such file or directory (os error 2)'],
    [{ from: w, to: join(w, 'inner') }, 'invalidTarget'],
  ];
  for (const [args, error] of refusals) assert.equal(await host.error('move_entry', args), error, JSON.stringify(args));
  assert.equal(readFileSync(join(w, 'b.md'), 'utf8'), 'B');

  assert.equal(await host.invoke('move_entry', move('a.md', 'b.txt')), join(w, 'b.txt'));
  assert.equal(await host.invoke('move_entry', move('x.md', 'x.pdf')), join(w, 'x.pdf'));
  assert.equal(await host.invoke('move_entry', move('docs', 'any name at all')), join(w, 'any name at all'));
  assert.deepEqual(readdirSync(w).sort(), ['any name at all', 'b.md', 'b.txt', 'x.pdf']);
  assert.equal(readFileSync(join(w, 'any name at all/d.md'), 'utf8'), 'D');
});

test('copy_entry copies everything but links, exclusively, with permission bits', async (t) => {
  const { w, host } = await openFolder(t, {
    'w/src/a.md': 'A', 'w/src/.hidden': 'H', 'w/src/node_modules/m.js': 'M', 'w/src/deep/er/x.bin': 'X',
    'w/exists/': null, 'w/one.md': '1',
  });
  chmodSync(join(w, 'src/a.md'), 0o640);
  symlinkSync(join(w, 'one.md'), join(w, 'src/link.md'));
  const copy = (from, to) => ({ from: join(w, from), to: join(w, to) });

  assert.equal(await host.invoke('copy_entry', copy('src', 'dst')), null);
  assert.deepEqual(readdirSync(join(w, 'dst')).sort(), ['.hidden', 'a.md', 'deep', 'node_modules']);
  assert.equal(readFileSync(join(w, 'dst/deep/er/x.bin'), 'utf8'), 'X');
  assert.equal(statSync(join(w, 'dst/a.md')).mode & 0o777, 0o640);
  assert.equal(readFileSync(join(w, 'src/a.md'), 'utf8'), 'A');

  const refusals = [
    [copy('src', 'src/inner'), 'invalidTarget'],
    [copy('src', 'exists'), 'alreadyExists'],
    [copy('one.md', 'one.docx'), 'unsupported'],
    [copy('one.md', 'exists'), 'alreadyExists'],
    [copy('nothing', 'n2'), 'notFound'],
  ];
  for (const [args, error] of refusals) assert.equal(await host.error('copy_entry', args), error, JSON.stringify(args));
  assert.equal(await host.invoke('copy_entry', copy('one.md', 'two.md')), null);
  assert.equal(readFileSync(join(w, 'two.md'), 'utf8'), '1');
});

test('links inside the root are followed to their targets, which must lie inside too', async (t) => {
  const { dir, w, host } = await openFolder(t, { 'w/real.md': 'R', 'w/f/': null, 'secret/s.md': 'S' });
  symlinkSync(join(w, 'real.md'), join(w, 'alias.md'));
  symlinkSync(join(dir, 'secret'), join(w, 'escape'));
  symlinkSync(join(w, 'gone.md'), join(w, 'dangling.md'));
  assert.equal(await host.error('delete_entry', { path: join(w, 'escape/s.md') }), 'outside');
  assert.equal(await host.error('move_entry', { from: join(w, 'escape'), to: join(w, 'in') }), 'outside');
  assert.equal(await host.error('copy_entry', { from: join(w, 'real.md'), to: join(w, 'escape/c.md') }), 'outside');
  assert.equal(await host.error('create_file', { path: join(w, 'escape/new.md') }), 'outside');
  assert.equal(await host.error('delete_entry', { path: join(w, 'dangling.md') }), 'dangling');
  assert.equal(await host.error('create_file', { path: join(w, 'dangling.md') }), 'dangling');
  // Moving the link moves its target.
  assert.equal(await host.invoke('move_entry', { from: join(w, 'alias.md'), to: join(w, 'f/moved.md') }), join(w, 'f/moved.md'));
  assert.ok(lstatSync(join(w, 'alias.md')).isSymbolicLink());
  assert.equal(existsSync(join(w, 'real.md')), false);
  assert.equal(readFileSync(join(dir, 'secret/s.md'), 'utf8'), 'S');
});

test('delete_entry moves entries to the Trash of XDG_DATA_HOME, with their .trashinfo', async (t) => {
  const data = tempDir(t, 'ruvo-xdg-');
  const { w, host } = await openFolder(t, { 'w/a.md': 'first', 'w/folder/x.md': 'x' }, { env: { XDG_DATA_HOME: data } });
  await host.invoke('delete_entry', { path: join(w, 'a.md') });
  await host.invoke('delete_entry', { path: join(w, 'folder') });
  assert.deepEqual(readdirSync(w), []);

  const trash = join(data, 'Trash');
  assert.deepEqual(readdirSync(join(trash, 'files')).sort(), ['a.md', 'folder']);
  assert.equal(readFileSync(join(trash, 'files/a.md'), 'utf8'), 'first');
  assert.equal(readFileSync(join(trash, 'files/folder/x.md'), 'utf8'), 'x');
  const info = readFileSync(join(trash, 'info/a.md.trashinfo'), 'utf8');
  assert.match(info, /^\[Trash Info\]\n/);
  assert.match(info, new RegExp(`^Path=${join(w, 'a.md').replaceAll('/', '\\/')}$`, 'm'));
  assert.match(info, /^DeletionDate=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/m);

  const refusals = [
    [w, 'invalidTarget'],
    [join(w, 'missing.md'), 'notFound'],
    [`${w}/../w`, 'parentRef'],
  ];
  for (const [path, error] of refusals) assert.equal(await host.error('delete_entry', { path }), error, path);
  assert.ok(existsSync(w));
});

test('a document opened by itself allows no changes beside it', async (t) => {
  const dir = makeTree(tempDir(t), { 'a.md': 'A', 'b.md': 'B' });
  const host = startHost(t);
  await host.invoke('open_file', { path: join(dir, 'a.md') });
  const calls = [
    ['create_file', { path: join(dir, 'c.md') }],
    ['create_dir', { path: join(dir, 'c') }],
    ['delete_entry', { path: join(dir, 'a.md') }],
    ['move_entry', { from: join(dir, 'a.md'), to: join(dir, 'z.md') }],
    ['copy_entry', { from: join(dir, 'a.md'), to: join(dir, 'z.md') }],
  ];
  for (const [cmd, args] of calls) assert.equal(await host.error(cmd, args), 'noWorkspace', cmd);
  assert.deepEqual(readdirSync(dir).sort(), ['a.md', 'b.md']);
});
