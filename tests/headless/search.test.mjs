// search_folder and search_cancel through ruvo-headless on real temporary folders: what a query
// finds (and where, in UTF-16 columns), what the search never reads, its caps, and its channel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { renameSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { makeTree, startHost, tempDir } from './host.mjs';
import { messages, newChannel, waitFor } from './channels.mjs';

const MiB2 = 2 * 1024 * 1024;

// Starts a search; resolves with its id, its channel number and a way to wait for its end.
async function begin(host, args) {
  const channel = newChannel();
  const id = await host.invoke('search_folder', { ...args, onEvent: channel.ref });
  const finished = () =>
    waitFor(() => messages(host, channel.n).find((m) => m.done), `the final message of ${JSON.stringify(args)}`, 30000);
  return { id, n: channel.n, finished };
}

// Runs a search to its end: the file messages, sorted by path, and the final message.
async function search(host, args) {
  const { n, finished } = await begin(host, args);
  const done = await finished();
  const all = messages(host, n);
  assert.equal(all.filter((m) => m.done).length, 1, 'exactly one final message');
  assert.equal(all.at(-1), done, 'the final message comes last');
  const files = all.filter((m) => !m.done).sort((a, b) => (a.path < b.path ? -1 : 1));
  return { files, done };
}

// [file below root, line, column, length] for every match.
function hits(root, files) {
  return files.flatMap((f) => f.matches.map((m) => [f.path.slice(root.length + 1), m.line, m.column, m.length]));
}

function notes(t) {
  const outside = makeTree(tempDir(t, 'ruvo-outside-'), { 'secret.md': 'needle OUTSIDE\n', 'deep/s.md': 'needle OUTSIDE\n' });
  const root = makeTree(tempDir(t), {
    'a.md': 'Hello world\nhello WORLD\nsay hello_there, othello\n',
    'notes/été.md': 'Été à Paris\nΣΟΦΟΣ and straße\n',
    'notes/cjk.md': '東京都に住む\n日本語のテキスト 東京\n',
    'notes/emoji.txt': '😀😀 hello\n',
    'last.md': 'first\nlast needle',
    'crlf.md': 'alpha\r\nneedle beta\r\n',
    'data.json': '{"needle": 1}\n',
    'exact.md': Buffer.concat([Buffer.from('needle\n'), Buffer.alloc(MiB2 - 7, 'x')]),
    'big.md': Buffer.concat([Buffer.from('needle\n'), Buffer.alloc(MiB2 - 6, 'x')]),
    'bad.md': Buffer.from([0x6e, 0x65, 0x65, 0x64, 0x6c, 0x65, 0x20, 0xff, 0xfe, 0x0a]),
    '.hidden.md': 'needle\n',
    '.git/x.md': 'needle\n',
    'node_modules/x.md': 'needle\n',
    'dist/x.md': 'needle\n',
    'Dist/x.md': 'needle\n',
    'photo.png': 'needle\n',
    'script.js': 'needle\n',
  });
  symlinkSync(join(outside, 'secret.md'), join(root, 'link.md'));
  symlinkSync(join(outside, 'deep'), join(root, 'linkdir'));
  return { root, outside };
}

test('search_folder finds what each kind of query asks for, in UTF-16 columns', async (t) => {
  const { root } = notes(t);
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: root });
  const cases = [
    { name: 'literal, any case', args: { query: 'hello' },
      want: [['a.md', 1, 0, 5], ['a.md', 2, 0, 5], ['a.md', 3, 4, 5], ['a.md', 3, 19, 5], ['notes/emoji.txt', 1, 5, 5]] },
    { name: 'literal, case kept', args: { query: 'WORLD', caseSensitive: true }, want: [['a.md', 2, 6, 5]] },
    { name: 'whole word', args: { query: 'hello', wholeWord: true },
      want: [['a.md', 1, 0, 5], ['a.md', 2, 0, 5], ['notes/emoji.txt', 1, 5, 5]] },
    { name: 'whole word, case kept', args: { query: 'hello', wholeWord: true, caseSensitive: true },
      want: [['a.md', 2, 0, 5], ['notes/emoji.txt', 1, 5, 5]] },
    { name: 'regex', args: { query: 'w.rld$', regex: true }, want: [['a.md', 1, 6, 5], ['a.md', 2, 6, 5]] },
    { name: 'regex, case kept', args: { query: '^h\\w+', regex: true, caseSensitive: true }, want: [['a.md', 2, 0, 5]] },
    { name: 'regex never crosses a line', args: { query: 'world\\s+hello', regex: true }, want: [] },
    { name: 'Unicode folding: accents', args: { query: 'été' }, want: [['notes/été.md', 1, 0, 3]] },
    { name: 'Unicode folding: Greek', args: { query: 'σοφος' }, want: [['notes/été.md', 2, 0, 5]] },
    { name: 'CJK', args: { query: '東京' }, want: [['notes/cjk.md', 1, 0, 2], ['notes/cjk.md', 2, 9, 2]] },
    { name: 'CJK whole word inside a run of ideographs', args: { query: '東京', wholeWord: true },
      want: [['notes/cjk.md', 2, 9, 2]] },
    { name: 'the last line without a line break, CRLF, JSON, and a file of exactly 2 MiB',
      args: { query: 'needle', caseSensitive: true },
      want: [['Dist/x.md', 1, 0, 6], ['crlf.md', 2, 0, 6], ['data.json', 1, 2, 6], ['exact.md', 1, 0, 6], ['last.md', 2, 5, 6]] },
  ];
  for (const { name, args, want } of cases) {
    const { files, done } = await search(host, args);
    assert.deepEqual(hits(root, files), want, name);
    assert.equal(done.matches, want.length, name);
    assert.equal(done.files, new Set(want.map((w) => w[0])).size, name);
    assert.equal(done.truncated, false, name);
  }
});

test('search_folder cuts the line around the match and says where the cut begins', async (t) => {
  const root = tempDir(t);
  const long = 'y'.repeat(300) + ' needle ' + 'z'.repeat(300);
  makeTree(root, { 'a.md': `    indented needle\n${long}\n${'😀'.repeat(150)}needle\n` });
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: root });
  const { files } = await search(host, { query: 'needle' });
  const [indented, cut, astral] = files[0].matches;
  assert.deepEqual(indented, { line: 1, column: 13, length: 6, text: 'indented needle', textStart: 4 });
  assert.equal(cut.column, 301);
  assert.ok(cut.textStart > 0 && cut.textStart <= 301, `cut at ${cut.textStart}`);
  assert.ok(cut.text.length <= 200);
  assert.equal(cut.text.slice(cut.column - cut.textStart, cut.column - cut.textStart + 6), 'needle');
  // Surrogate pairs are never split, and columns count them as two.
  assert.equal(astral.column, 300);
  assert.ok(astral.text.length <= 200 && !/[\uD800-\uDBFF]$/.test(astral.text.slice(0, astral.column - astral.textStart)));
  assert.equal(astral.text.slice(astral.column - astral.textStart, astral.column - astral.textStart + 6), 'needle');
});

test('search_folder skips and counts files over 2 MiB and files that are not UTF-8, and reads nothing outside', async (t) => {
  const { root } = notes(t);
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: root });
  const { files, done } = await search(host, { query: 'needle' });
  const paths = files.map((f) => f.path.slice(root.length + 1));
  assert.deepEqual(paths, ['Dist/x.md', 'crlf.md', 'data.json', 'exact.md', 'last.md']);
  assert.deepEqual(done.skipped, { tooLarge: 1, notText: 1 });
  assert.ok(!files.some((f) => f.matches.some((m) => m.text.includes('OUTSIDE'))));
});

test('a folder swapped for a link to elsewhere during a search is not followed', async (t) => {
  const { root, outside } = notes(t);
  const spec = {};
  for (let i = 0; i < 400; i++) spec[`swap/n${i}.md`] = 'needle inside\n';
  makeTree(root, spec);
  for (let i = 0; i < 400; i++) writeFileSync(join(outside, 'deep', `n${i}.md`), 'needle OUTSIDE\n');
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: root });
  for (let round = 0; round < 5; round++) {
    const running = await begin(host, { query: 'needle' });
    renameSync(join(root, 'swap'), join(root, `swap-${round}`));
    symlinkSync(join(outside, 'deep'), join(root, 'swap'));
    await running.finished();
    const texts = messages(host, running.n).filter((m) => !m.done).flatMap((m) => m.matches.map((x) => x.text));
    assert.ok(!texts.some((text) => text.includes('OUTSIDE')), `round ${round} read outside the folder`);
    // Put it back as a real folder for the next round.
    rmSync(join(root, 'swap'));
    renameSync(join(root, `swap-${round}`), join(root, 'swap'));
  }
});

test('search_folder refuses a bad query and a missing folder with a clear error', async (t) => {
  const root = makeTree(tempDir(t), { 'a.md': 'x\n' });
  const host = startHost(t);
  const ref = newChannel().ref;
  assert.equal(await host.error('search_folder', { query: 'x', onEvent: ref }), 'noWorkspace');
  await host.invoke('set_root_dir', { path: root });
  const cases = [
    [{ query: '' }, /^emptyQuery$/],
    [{ query: '(a', regex: true }, /^invalidPattern: missing \): \(a$/],
    [{ query: 'a[', regex: true }, /^invalidPattern: missing \]: \[$/],
    [{ query: '\\p{Nope}', regex: true }, /^invalidPattern: invalid character class range: \\p\{Nope\}$/],
  ];
  for (const [args, want] of cases) assert.match(await host.error('search_folder', { ...args, onEvent: newChannel().ref }), want);
  // The same text as a plain query is just text.
  const { files } = await search(host, { query: '(a' });
  assert.deepEqual(files, []);
});

test('a pathological pattern on a long line ends as quickly as any other', async (t) => {
  const root = makeTree(tempDir(t), { 'a.md': 'a'.repeat(200000) + 'b\n' + 'aaa\n' });
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: root });
  const { files } = await search(host, { query: '(a+)+$', regex: true });
  assert.deepEqual(hits(root, files), [['a.md', 2, 0, 3]]);
});

test('matches stop at 1,000 per file and 10,000 in all, then the search says it was cut', async (t) => {
  const root = tempDir(t);
  const spec = { 'one.md': 'hit\n'.repeat(1200) };
  for (let i = 0; i < 12; i++) spec[`many/f${i}.md`] = 'hit hit\n'.repeat(600);
  const host = startHost(t);
  makeTree(root, { 'one.md': spec['one.md'] });
  await host.invoke('set_root_dir', { path: root });
  let { files, done } = await search(host, { query: 'hit' });
  assert.equal(files[0].matches.length, 1000);
  assert.equal(files[0].matches.at(-1).line, 1000);
  assert.equal(done.matches, 1000);
  assert.equal(done.truncated, true);
  makeTree(root, spec);
  ({ files, done } = await search(host, { query: 'hit' }));
  assert.equal(done.matches, 10000);
  assert.equal(files.reduce((sum, f) => sum + f.matches.length, 0), 10000);
  assert.ok(files.every((f) => f.matches.length <= 1000));
  assert.equal(done.truncated, true);
});

test('search_cancel stops a search, and a new search cancels the one before', async (t) => {
  const root = tempDir(t);
  const spec = {};
  for (let i = 0; i < 3000; i++) spec[`d${i % 30}/f${i}.md`] = `line one\nthe word ${i}\n`.repeat(40);
  makeTree(root, spec);
  const host = startHost(t);
  await host.invoke('set_root_dir', { path: root });

  const first = await begin(host, { query: 'zzz-nowhere' });
  assert.equal(await host.invoke('search_cancel', { id: first.id }), null);
  const cancelled = await first.finished();
  assert.equal(cancelled.cancelled, true);
  assert.ok(cancelled.searched < 3000, `searched ${cancelled.searched}`);
  // Unknown and finished ids are no error: the search may have ended a moment before.
  assert.equal(await host.invoke('search_cancel', { id: first.id }), null);
  assert.equal(await host.invoke('search_cancel', { id: 999 }), null);

  const older = await begin(host, { query: 'zzz-nowhere' });
  const newer = await begin(host, { query: 'word 2999', wholeWord: true });
  assert.ok(newer.id > older.id);
  assert.equal((await older.finished()).cancelled, true);
  const done = await newer.finished();
  assert.equal(done.cancelled, false);
  assert.equal(done.searched, 3000);
  assert.deepEqual([done.files, done.matches], [1, 40]);
  // Nothing arrives on a channel after its final message.
  for (const { n } of [first, older, newer]) {
    const all = messages(host, n);
    assert.equal(all.findIndex((m) => m.done), all.length - 1);
  }
});
