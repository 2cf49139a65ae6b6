import { baseName, findDirNode, withTildeHome, normalizeEntryName, parentDirWithin, uniqueCopyName, withDefaultExtension } from './names';

describe('name rules', () => {
  it.each([
    ['  notes.md  ', 'notes.md'],
    ['', null],
    ['   ', null],
    ['.env', null],
    ['a/b', null],
    ['a\\b', null],
    ['x'.repeat(255), 'x'.repeat(255)],
    ['x'.repeat(256), null],
    // Outside the basic plane a character counts twice: 127 of them are 254 units, 128 are 256.
    ['😀'.repeat(127), '😀'.repeat(127)],
    ['😀'.repeat(128), null],
  ])('normalizeEntryName(%j) is %j', (name, expected) => {
    expect(normalizeEntryName(name)).toBe(expected);
  });

  it.each([
    ['ideas', 'ideas.md'],
    ['b.png', 'b.png.md'],
    ['data.YAML', 'data.YAML'],
    ['v1.', 'v1..md'],
  ])('default extension of %s is %s', (name, expected) => {
    expect(withDefaultExtension(name)).toBe(expected);
  });

  it.each([
    ['a.md', [], 'a.md'],
    ['a.md', ['a.md'], 'a copy.md'],
    ['a.md', ['a.md', 'a copy.md'], 'a copy 2.md'],
    ['a.md', ['a.md', 'a copy.md', 'a copy 2.md', 'a copy 3.md'], 'a copy 4.md'],
    ['A.MD', ['a.md', 'a copy.md'], 'A copy 2.MD'],
    ['notes.final', ['notes.final'], 'notes.final copy'],
    ['photo.JPG', ['photo.jpg'], 'photo copy.JPG'],
    ['docs', ['docs'], 'docs copy'],
    ['archive.tar.gz', ['archive.tar.gz'], 'archive.tar.gz copy'],
  ])('uniqueCopyName(%s) against %j is %s', (name, taken, expected) => {
    expect(uniqueCopyName(name, new Set(taken))).toBe(expected);
  });

  it.each([
    ['/w/docs/a.md', '/w', '/w/docs'],
    ['/w/a.md', '/w', '/w'],
    ['/elsewhere/a.md', '/w', '/w'],
    ['a.md', '/w', '/w'],
    ['/a.md', '/w', '/w'],
    ['C:\\w\\docs\\a.md', 'C:/w', 'C:/w/docs'],
  ])('parentDirWithin(%s, %s) is %s', (path, root, expected) => {
    expect(parentDirWithin(path, root)).toBe(expected);
  });

  it.each([
    ['/w/docs/a.md', 'a.md'],
    ['/w/docs/', 'docs'],
    ['C:\\w\\x.md', 'x.md'],
    ['/', '/'],
  ])('baseName(%s) is %s', (path, expected) => {
    expect(baseName(path)).toBe(expected);
  });

  it('findDirNode finds folders only, at any depth', () => {
    const tree = [
      { name: 'a', path: '/w/a', isDir: true, children: [{ name: 'b', path: '/w/a/b', isDir: true, children: [] }] },
      { name: 'f', path: '/w/f', isDir: false, children: [] },
    ];
    expect(findDirNode(tree, '/w/a/b')?.name).toBe('b');
    expect(findDirNode(tree, '/w/f')).toBeNull();
    expect(findDirNode(tree, '/w/zzz')).toBeNull();
  });
});

describe('withTildeHome', () => {
  it.each([
    // Without a known home (browser mode) the usual home folders stand in for it.
    ['/home/ana/notes/a.md', null, '~/notes/a.md'],
    ['/home/ana', null, '~'],
    ['/Users/ana/Documents', null, '~/Documents'],
    ['/home', null, '/home'],
    ['/homes/ana/x', null, '/homes/ana/x'],
    ['/srv/home/ana', null, '/srv/home/ana'],
    ['/home/ana.b/x', null, '~/x'],
    // With the real home, only that folder is "~", wherever it lives.
    ['/var/lib/ana/notes/a.md', '/var/lib/ana', '~/notes/a.md'],
    ['/var/lib/ana', '/var/lib/ana/', '~'],
    ['/var/lib/anabel/x', '/var/lib/ana', '/var/lib/anabel/x'],
    ['/home/bob/x.md', '/home/ana', '/home/bob/x.md'],
    ['/home/ana/x.md', '/home/ana', '~/x.md'],
    ['/srv/x.md', '/srv/x.md/', '~'],
    // A home of "/" (or an unusable one) shortens nothing of its own: the patterns apply.
    ['/etc/hosts', '/', '/etc/hosts'],
    ['/home/ana/x', '', '~/x'],
    ['/home/ana/x', 'relative', '~/x'],
  ])('%s with home %j shows as %s', (path, home, expected) => {
    expect(withTildeHome(path, home)).toBe(expected);
  });
});
