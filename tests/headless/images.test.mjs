// create_image_file through the headless host: a picture pasted or dropped into a document.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, symlinkSync } from 'node:fs';
import { join } from 'node:path';
import { makeTree, startHost, tempDir } from './host.mjs';

const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex');
const b64 = (bytes) => Buffer.from(bytes).toString('base64');

test('create_image_file writes new pictures inside the open folder and refuses everything else', async (t) => {
  const dir = makeTree(tempDir(t), { 'w/a.md': 'A', 'w/taken.png': 'OLD', 'w/sub/': null, 'out/': null });
  const w = join(dir, 'w');
  symlinkSync(join(dir, 'out'), join(w, 'escape'));
  symlinkSync(join(w, 'a.md'), join(w, 'doc.png'));
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: w });

  const refusals = [
    ['taken.png', b64(PNG), 'alreadyExists'],
    ['doc.png', b64(PNG), 'unsupported'],
    ['escape/x.png', b64(PNG), 'outside'],
    ['notes.md', b64('text'), 'unsupported'],
    ['script.html', b64(PNG), 'unsupported'],
    ['noext', b64(PNG), 'unsupported'],
    ['bad.png', 'not base64!', 'invalidData'],
    ['bad.png', 'iVBORw0KGgo', 'invalidData'],           // padding missing
    ['bad.png', 'iVBO Rw0K', 'invalidData'],             // whitespace
    ['bad.png', `${b64(PNG)}\n`, 'invalidData'],
    ['bad.png', 'iVBORw0KGgo=AAAA', 'invalidData'],      // padding in the middle
    ['missing/x.png', b64(PNG), 'resolveFailed: No such file or directory (os error 2)'],
  ];
  for (const [rel, data, error] of refusals)
    assert.equal(await host.error('create_image_file', { path: `${w}/${rel}`, data }), error, `${rel} ${data}`);
  assert.equal(await host.error('create_image_file', { path: join(dir, 'out/x.png'), data: b64(PNG) }), 'outside');
  assert.equal(await host.error('create_image_file', { path: `${w}/sub/../x.png`, data: b64(PNG) }), 'parentRef');
  assert.equal(await host.error('create_image_file', { path: 'x.png', data: b64(PNG) }), 'absoluteRequired');
  assert.equal(readFileSync(join(w, 'taken.png'), 'utf8'), 'OLD');
  assert.equal(readFileSync(join(w, 'a.md'), 'utf8'), 'A');
  assert.deepEqual(readdirSync(join(dir, 'out')), []);
  assert.deepEqual(readdirSync(w).sort(), ['a.md', 'doc.png', 'escape', 'sub', 'taken.png']);

  const created = [
    ['shot.png', PNG],
    ['sub/Photo One.JPG', Buffer.from([0xff, 0xd8, 0xff, 0x00, 0x0a])],
    ['empty.gif', Buffer.alloc(0)],
  ];
  for (const [rel, bytes] of created) {
    assert.equal(await host.invoke('create_image_file', { path: join(w, rel), data: b64(bytes) }), join(w, rel));
    assert.deepEqual(readFileSync(join(w, rel)), bytes, rel);
  }
});

test('create_image_file refuses more than 64 MiB before writing anything', async (t) => {
  const dir = makeTree(tempDir(t), { 'w/': null });
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: join(dir, 'w') });
  const limit = 64 * 1024 * 1024;
  const over = Buffer.alloc(limit + 1).toString('base64');
  assert.equal(await host.error('create_image_file', { path: join(dir, 'w/big.png'), data: over }),
    `tooLarge: ${limit + 1} > ${limit} bytes`);
  assert.deepEqual(readdirSync(join(dir, 'w')), []);
});

test('a document opened by itself takes new pictures in its folder and below, nowhere else', async (t) => {
  const dir = makeTree(tempDir(t), { 'w/a.md': 'A', 'w/img/': null, 'out/': null });
  symlinkSync(join(dir, 'out'), join(dir, 'w/link'));
  const host = startHost(t);
  await host.invoke('open_file', { path: join(dir, 'w/a.md') });

  const refusals = [
    ['out/x.png', 'outside'],
    ['x.png', 'outside'],
    ['w/link/x.png', 'outside'],
    ['w/b.md', 'unsupported'],
  ];
  for (const [rel, error] of refusals)
    assert.equal(await host.error('create_image_file', { path: join(dir, rel), data: b64(PNG) }), error, rel);
  assert.deepEqual(readdirSync(join(dir, 'out')), []);

  for (const rel of ['w/p.png', 'w/img/q.webp']) {
    assert.equal(await host.invoke('create_image_file', { path: join(dir, rel), data: b64(PNG) }), join(dir, rel));
    assert.deepEqual(readFileSync(join(dir, rel)), PNG);
  }
  // The new picture is readable for the preview, and still only as a picture.
  const read = await host.call('read_file_binary', { path: join(dir, 'w/p.png') });
  assert.deepEqual(Buffer.from(read.bytes, 'base64'), PNG);
  assert.equal(await host.error('create_file', { path: join(dir, 'w/c.md') }), 'noWorkspace');
});
