// Document commands through the headless host, on real temporary folders.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  chmodSync, linkSync, mkdtempSync, readdirSync, readFileSync, realpathSync, rmSync, statSync, symlinkSync,
  truncateSync, utimesSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeTree, startHost, tempDir, WITHOUT_DAC } from './host.mjs';

const TEXT_LIMIT = 2097152;
const BINARY_LIMIT = 52428800;

test('open_file accepts a text document of exactly 2 MiB and refuses one byte more', async (t) => {
  const dir = tempDir(t);
  const host = startHost(t);
  const exact = join(dir, 'exact.md');
  const over = join(dir, 'over.md');
  writeFileSync(exact, 'x'.repeat(TEXT_LIMIT));
  writeFileSync(over, 'x'.repeat(TEXT_LIMIT + 1));

  const opened = await host.invoke('open_file', { path: exact });
  assert.equal(opened.path, exact);
  assert.equal(opened.content.length, TEXT_LIMIT);
  assert.equal(await host.error('open_file', { path: over }), `tooLarge: ${TEXT_LIMIT + 1} > ${TEXT_LIMIT} bytes`);
  // read_file has the same limit.
  await host.invoke('set_root_dir', { path: dir });
  assert.equal(await host.error('read_file', { path: over }), `tooLarge: ${TEXT_LIMIT + 1} > ${TEXT_LIMIT} bytes`);
});

test('read_file_binary answers raw bytes up to exactly 50 MiB and refuses one byte more', async (t) => {
  const dir = tempDir(t);
  const host = startHost(t);
  const exact = join(dir, 'exact.pdf');
  const over = join(dir, 'over.pdf');
  writeFileSync(exact, Buffer.from([0x25, 0x50, 0x44, 0x46, 0x00, 0xff]));
  truncateSync(exact, BINARY_LIMIT);
  writeFileSync(over, '');
  truncateSync(over, BINARY_LIMIT + 1);
  await host.invoke('set_root_dir', { path: dir });

  const answer = await host.call('read_file_binary', { path: exact });
  assert.ok('bytes' in answer, 'raw bytes, never a JSON string');
  const bytes = Buffer.from(answer.bytes, 'base64');
  assert.equal(bytes.length, BINARY_LIMIT);
  assert.deepEqual([...bytes.subarray(0, 6)], [0x25, 0x50, 0x44, 0x46, 0x00, 0xff]);
  assert.equal(await host.error('read_file_binary', { path: over }), `tooLarge: ${BINARY_LIMIT + 1} > ${BINARY_LIMIT} bytes`);
});

test('text is decoded lossily and a byte-order mark stays', async (t) => {
  const dir = tempDir(t);
  const host = startHost(t);
  const path = join(dir, 'mixed.md');
  writeFileSync(path, Buffer.from([0xef, 0xbb, 0xbf, 0x61, 0xe2, 0x82, 0x62, 0xff, 0x0a]));
  assert.equal((await host.invoke('open_file', { path })).content, '\uFEFFa\uFFFDb\uFFFD\n');
});

test('open_file and open_file_binary refuse what they cannot open, in order', async (t) => {
  const dir = makeTree(tempDir(t), { 'a.md': 'a', 'p.png': 'png', 'folder.md/': null, 'sub/': null });
  symlinkSync(join(dir, 'gone.md'), join(dir, 'dangling.md'));
  const host = startHost(t);
  const cases = [
    ['open_file', 'a.md', 'absoluteRequired'],
    ['open_file', `${dir}/sub/../a.md`, 'parentRef'],
    ['open_file', join(dir, 'missing.md'), 'resolveFailed: No such file or directory (os error 2)'],
    ['open_file', join(dir, 'dangling.md'), 'resolveFailed: No such file or directory (os error 2)'],
    ['open_file', join(dir, 'folder.md'), 'notFound'],
    ['open_file', join(dir, 'p.png'), 'unsupported'],
    ['open_file', `${dir}/a\u0000.md`, 'resolveFailed: Invalid argument (os error 22)'],
    ['open_file_binary', join(dir, 'a.md'), 'unsupported'],
    ['open_file_binary', join(dir, 'sub'), 'notFound'],
  ];
  for (const [cmd, path, error] of cases) assert.equal(await host.error(cmd, { path }), error, `${cmd} ${path}`);
  // None of them opened anything.
  assert.equal(await host.error('read_file', { path: join(dir, 'a.md') }), 'noWorkspace');
});

test('a document opened by itself is the whole scope, until it is closed', async (t) => {
  const dir = makeTree(tempDir(t), { 'w/a.md': 'A', 'w/b.md': 'B', 'w/p.png': 'P' });
  symlinkSync(join(dir, 'w/a.md'), join(dir, 'w/alias.md'));
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: join(dir, 'w') });
  const opened = await host.invoke('open_file', { path: join(dir, 'w/alias.md') });
  assert.deepEqual(opened, { path: join(dir, 'w/a.md'), content: 'A' });

  // The folder closed: the sibling is outside now.
  assert.equal(await host.invoke('read_file', { path: join(dir, 'w/a.md') }), 'A');
  assert.equal(await host.invoke('read_file', { path: join(dir, 'w/alias.md') }), 'A');
  assert.equal(await host.error('read_file', { path: join(dir, 'w/b.md') }), 'outside');
  assert.equal(await host.error('list_tree'), 'noWorkspace');
  await host.invoke('write_file', { path: join(dir, 'w/a.md'), content: 'A2' });
  assert.equal(readFileSync(join(dir, 'w/a.md'), 'utf8'), 'A2');

  // open_file_binary moves the scope to the image.
  assert.equal(await host.invoke('open_file_binary', { path: join(dir, 'w/p.png') }), join(dir, 'w/p.png'));
  assert.equal((await host.invoke('read_file_binary', { path: join(dir, 'w/p.png') })).toString(), 'P');
  assert.equal(await host.error('read_file', { path: join(dir, 'w/a.md') }), 'outside');

  await host.invoke('close_file');
  assert.equal(await host.error('read_file_binary', { path: join(dir, 'w/p.png') }), 'noWorkspace');
});

test('a document opened by itself lets its preview read the pictures beside it, and nothing more', async (t) => {
  const dir = makeTree(tempDir(t), {
    'w/a.md': 'A', 'w/p.png': 'P', 'w/img/q.webp': 'Q', 'w/b.md': 'B', 'w/doc.pdf': 'D', 'out/far.png': 'F',
  });
  symlinkSync(join(dir, 'out/far.png'), join(dir, 'w/leak.png'));
  symlinkSync(join(dir, 'w/b.md'), join(dir, 'w/b.png'));
  const host = startHost(t);
  await host.invoke('open_file', { path: join(dir, 'w/a.md') });

  const reads = [
    ['w/p.png', 'P'],
    ['w/img/q.webp', 'Q'],
    ['w/doc.pdf', 'outside'],
    ['w/b.png', 'outside'],
    ['w/leak.png', 'outside'],
    ['out/far.png', 'outside'],
    ['w/img/../p.png', 'parentRef'],
    ['w/missing.png', 'notFound'],
  ];
  for (const [rel, expected] of reads) {
    const answer = await host.call('read_file_binary', { path: `${dir}/${rel}` });
    assert.equal('bytes' in answer ? Buffer.from(answer.bytes, 'base64').toString() : answer.error, expected, rel);
  }
  const fingerprint = await host.invoke('stat_file', { path: join(dir, 'w/p.png') });
  assert.equal(fingerprint.size, 1);
  assert.equal(await host.error('stat_file', { path: join(dir, 'w/b.md') }), 'outside');
  assert.equal(await host.error('read_file', { path: join(dir, 'w/b.md') }), 'outside');

  // Reading only: nothing beside the document can be written, made, moved, copied or deleted.
  const writes = [
    ['write_file', { path: join(dir, 'w/p.png'), content: 'x' }, 'outside'],
    ['create_file', { path: join(dir, 'w/new.md') }, 'noWorkspace'],
    ['create_dir', { path: join(dir, 'w/img/new') }, 'noWorkspace'],
    ['copy_entry', { from: join(dir, 'w/p.png'), to: join(dir, 'w/p2.png') }, 'noWorkspace'],
    ['move_entry', { from: join(dir, 'w/p.png'), to: join(dir, 'w/p3.png') }, 'noWorkspace'],
    ['delete_entry', { path: join(dir, 'w/p.png') }, 'noWorkspace'],
  ];
  for (const [cmd, args, error] of writes) assert.equal(await host.error(cmd, args), error, cmd);
  assert.deepEqual(readdirSync(join(dir, 'w')).sort(), ['a.md', 'b.md', 'b.png', 'doc.pdf', 'img', 'leak.png', 'p.png']);
  assert.equal(readFileSync(join(dir, 'w/p.png'), 'utf8'), 'P');

  // Closing the document closes its pictures too.
  await host.invoke('close_file');
  assert.equal(await host.error('read_file_binary', { path: join(dir, 'w/p.png') }), 'noWorkspace');
});

test('read_file, read_file_binary and write_file inside the root', async (t) => {
  const dir = makeTree(tempDir(t), { 'a.md': 'A', 'p.png': 'P', 'sub/': null, 'notes.txt': 'N' });
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: dir });
  const cases = [
    ['read_file', 'sub', 'isDirectory'],
    ['read_file', 'p.png', 'unsupported'],
    ['read_file', 'missing.md', 'notFound'],
    ['read_file_binary', 'sub', 'isDirectory'],
    ['read_file_binary', 'missing.png', 'notFound'],
    ['read_file_binary', 'a.md', 'unsupported'],
    ['write_file', 'sub', 'isDirectory'],
    ['write_file', 'p.png', 'unsupported'],
    ['write_file', 'missing/new.md', 'resolveFailed: No such file or directory (os error 2)'],
  ];
  for (const [cmd, rel, error] of cases) {
    assert.equal(await host.error(cmd, { path: join(dir, rel), content: 'x' }), error, `${cmd} ${rel}`);
  }
  assert.equal(await host.error('write_file', { path: '/etc/ruvo-never.md', content: 'x' }), 'outside');
  assert.equal(readFileSync(join(dir, 'p.png'), 'utf8'), 'P');

  // An empty text truncates; a new name inside the root is created.
  await host.invoke('write_file', { path: join(dir, 'notes.txt'), content: '' });
  assert.equal(statSync(join(dir, 'notes.txt')).size, 0);
  await host.invoke('write_file', { path: join(dir, 'new.md'), content: 'héllo' });
  assert.equal(readFileSync(join(dir, 'new.md'), 'utf8'), 'héllo');
});

test('saving keeps permission bits, keeps hard links together and leaves no temporary files', async (t) => {
  const dir = makeTree(tempDir(t), { 'private.md': 'old', 'linked.md': 'old' });
  chmodSync(join(dir, 'private.md'), 0o600);
  linkSync(join(dir, 'linked.md'), join(dir, 'other-name.md'));
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: dir });

  await host.invoke('write_file', { path: join(dir, 'private.md'), content: 'new' });
  assert.equal(statSync(join(dir, 'private.md')).mode & 0o777, 0o600);
  assert.equal(readFileSync(join(dir, 'private.md'), 'utf8'), 'new');

  await host.invoke('write_file', { path: join(dir, 'linked.md'), content: 'both' });
  assert.equal(readFileSync(join(dir, 'other-name.md'), 'utf8'), 'both');
  assert.deepEqual(readdirSync(dir).sort(), ['linked.md', 'other-name.md', 'private.md']);
});

test('a write that fails part-way on a full disk leaves the original intact', async (t) => {
  const mnt = realpathSync(mkdtempSync(join(tmpdir(), 'ruvo-full-')));
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', mnt]);
  t.after(() => {
    if (mounted.status === 0) spawnSync('umount', [mnt]);
    rmSync(mnt, { recursive: true, force: true });
  });
  if (mounted.status !== 0) return t.skip('cannot mount a small tmpfs here');
  const original = 'keep me\n'.repeat(4000); // 32000 bytes
  writeFileSync(join(mnt, 'doc.md'), original);
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: mnt });

  const error = await host.error('write_file', { path: join(mnt, 'doc.md'), content: 'y'.repeat(1024 * 1024) });
  assert.equal(error, 'writeFailed: No space left on device (os error 28)');
  assert.equal(readFileSync(join(mnt, 'doc.md'), 'utf8'), original);
  assert.deepEqual(readdirSync(mnt), ['doc.md']);
  // The same for save_file_as over an existing document.
  assert.match(await host.error('save_file_as', { path: join(mnt, 'doc.md'), content: 'z'.repeat(1024 * 1024) }), /^writeFailed: /);
  assert.equal(readFileSync(join(mnt, 'doc.md'), 'utf8'), original);
});

test('where no sibling can be created the document is written in place', { skip: process.getuid() !== 0 && 'needs root to drop capabilities' }, async (t) => {
  const dir = makeTree(tempDir(t), { 'ro/doc.md': 'old' });
  chmodSync(join(dir, 'ro/doc.md'), 0o666);
  chmodSync(join(dir, 'ro'), 0o555);
  const host = startHost(t, { wrap: WITHOUT_DAC });
  await host.invoke('set_root_dir', { path: join(dir, 'ro') });
  await host.invoke('write_file', { path: join(dir, 'ro/doc.md'), content: 'new' });
  assert.equal(readFileSync(join(dir, 'ro/doc.md'), 'utf8'), 'new');
  // A new name cannot be written at all.
  assert.equal(await host.error('write_file', { path: join(dir, 'ro/other.md'), content: 'x' }),
    'writeFailed: Permission denied (os error 13)');
});

test('save_file_as writes anywhere the user picked and authorizes that file', async (t) => {
  const dir = makeTree(tempDir(t), { 'w/in.md': 'in', 'elsewhere/': null, 'folder.md/': null });
  symlinkSync(join(dir, 'elsewhere'), join(dir, 'via-link'));
  symlinkSync(join(dir, 'nowhere.md'), join(dir, 'elsewhere/dangling.md'));
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: join(dir, 'w') });

  const saved = await host.invoke('save_file_as', { path: join(dir, 'via-link/notes.MD'), content: 'saved' });
  assert.equal(saved, join(dir, 'elsewhere/notes.MD'));
  assert.equal(readFileSync(saved, 'utf8'), 'saved');
  // The folder stays open and the saved file is authorized beside it.
  assert.equal(await host.invoke('read_file', { path: saved }), 'saved');
  assert.equal(await host.invoke('read_file', { path: join(dir, 'w/in.md') }), 'in');
  assert.equal((await host.invoke('list_tree')).length, 1);
  assert.equal(await host.error('read_file', { path: join(dir, 'elsewhere/other.md') }), 'outside');

  const cases = [
    ['rel.md', 'absoluteRequired'],
    [`${dir}/w/../x.md`, 'parentRef'],
    [join(dir, 'elsewhere/notes.docx'), 'unsupported'],
    [join(dir, 'elsewhere/README'), 'unsupported'],
    [join(dir, 'missing/x.md'), 'resolveFailed: No such file or directory (os error 2)'],
    [join(dir, 'elsewhere/dangling.md'), 'dangling'],
    [join(dir, 'folder.md'), 'isDirectory'],
  ];
  for (const [path, error] of cases) assert.equal(await host.error('save_file_as', { path, content: 'x' }), error, path);
});

test('export_html saves an exported page where the user picked, atomically, and opens nothing', async (t) => {
  const dir = realpathSync(makeTree(tempDir(t), { 'w/doc.md': '# Doc', 'out/old.html': 'old page', 'out/page.html/': null }));
  const host = startHost(t);
  await host.invoke('open_file', { path: join(dir, 'w/doc.md') });

  const target = join(dir, 'out/old.html');
  const before = statSync(target).ino;
  assert.equal(await host.invoke('export_html', { path: target, content: '<h1>Doc</h1>' }), target);
  assert.equal(readFileSync(target, 'utf8'), '<h1>Doc</h1>');
  // Saved through a new sibling renamed over the old file, which leaves no temporary file behind.
  assert.notEqual(statSync(target).ino, before);
  assert.deepEqual(readdirSync(join(dir, 'out')).sort(), ['old.html', 'page.html']);
  assert.equal(await host.invoke('export_html', { path: join(dir, 'out/new.HTM'), content: 'n' }), join(dir, 'out/new.HTM'));

  // The open document is still the one authorized; the export is not.
  assert.equal(await host.invoke('read_file', { path: join(dir, 'w/doc.md') }), '# Doc');
  assert.equal(await host.error('read_file', { path: target }), 'outside');

  const cases = [
    ['page.html', 'absoluteRequired'],
    [`${dir}/out/../x.html`, 'parentRef'],
    [join(dir, 'out/notes.md'), 'unsupported'],
    [join(dir, 'out/page.html.txt'), 'unsupported'],
    [join(dir, 'out/html'), 'unsupported'],
    [join(dir, 'missing/x.html'), 'resolveFailed: No such file or directory (os error 2)'],
    [join(dir, 'out/page.html'), 'isDirectory'],
  ];
  for (const [path, error] of cases) assert.equal(await host.error('export_html', { path, content: 'x' }), error, path);
  assert.deepEqual(readdirSync(join(dir, 'out')).sort(), ['new.HTM', 'old.html', 'page.html']);
});

test('missing keys and wrong types change nothing', async (t) => {
  const dir = makeTree(tempDir(t), { 'a.md': 'A' });
  const host = startHost(t);
  const cases = [
    ['open_file', {}, 'command open_file missing required key path'],
    ['write_file', { path: join(dir, 'a.md') }, 'command write_file missing required key content'],
    ['write_file', { path: join(dir, 'a.md'), content: 5 }, /^invalid args `content` for command `write_file`: invalid type: integer `5`/],
    ['save_file_as', { path: null, content: '' }, /^invalid args `path` for command `save_file_as`: invalid type: null/],
    ['move_entry', { to: '/x' }, 'command move_entry missing required key from'],
    ['copy_entry', { from: [], to: '/x' }, /^invalid args `from` for command `copy_entry`/],
    ['set_root_dir', 'not an object', /^invalid args `path` for command `set_root_dir`/],
  ];
  for (const [cmd, args, error] of cases) {
    const text = await host.error(cmd, args);
    if (typeof error === 'string') assert.equal(text, error);
    else assert.match(text, error);
  }
  assert.equal(readFileSync(join(dir, 'a.md'), 'utf8'), 'A');
  assert.equal(await host.error('list_tree'), 'noWorkspace');
});

test('stat_file tells a changed document from a touched one, and a save from both', async (t) => {
  const dir = realpathSync(tempDir(t));
  const host = startHost(t);
  const path = join(dir, 'note.md');
  writeFileSync(path, 'first version\n');
  await host.invoke('set_root_dir', { path: dir });

  const loaded = await host.invoke('stat_file', { path });
  assert.deepEqual(Object.keys(loaded), ['mtimeMs', 'size', 'hash']);
  assert.equal(loaded.size, 14);
  assert.match(loaded.hash, /^[0-9a-f]{32}$/);
  assert.ok(Math.abs(loaded.mtimeMs - statSync(path).mtimeMs) < 1, 'the time node reads too');

  // A touch moves the time only; another program's edit of the same length changes the hash.
  utimesSync(path, new Date(2001, 0, 1), new Date(2001, 0, 1));
  const touched = await host.invoke('stat_file', { path });
  assert.notEqual(touched.mtimeMs, loaded.mtimeMs);
  assert.equal(touched.hash, loaded.hash);
  writeFileSync(path, 'other version\n');
  const edited = await host.invoke('stat_file', { path });
  assert.equal(edited.size, loaded.size);
  assert.notEqual(edited.hash, loaded.hash);

  // What the editor saves is what the next fingerprint shows.
  await host.invoke('write_file', { path, content: 'first version\n' });
  assert.equal((await host.invoke('stat_file', { path })).hash, loaded.hash);

  for (const [target, expected] of [
    [join(dir, 'gone.md'), 'notFound'],
    [join(dir, 'gone', 'deeper.md'), 'notFound'],
    [dir, 'isDirectory'],
    ['/etc/hostname.md', 'outside'],
    ['note.md', 'absoluteRequired'],
  ])
    assert.equal(await host.error('stat_file', { path: target }), expected, target);
});
