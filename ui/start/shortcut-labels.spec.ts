import { describe, expect, it } from 'vitest';
import { isApplePlatform, recentEntryFolder, shortcutKeys, shortcutLabel } from './shortcut-labels';

describe('shortcut labels', () => {
  it.each([
    ['MacIntel', true],
    ['iPhone', true],
    ['iPad', true],
    ['Linux x86_64', false],
    ['Win32', false],
    ['', false],
  ])('platform %s counts as Apple: %s', (platform, apple) => {
    expect(isApplePlatform(platform)).toBe(apple);
  });

  it.each([
    ['newFile', true, '⌘N', 2],
    ['openFile', true, '⌘O', 2],
    ['openFolder', true, '⇧⌘O', 3],
    ['newFile', false, 'Ctrl+N', 2],
    ['openFile', false, 'Ctrl+O', 2],
    ['openFolder', false, 'Ctrl+Shift+O', 3],
  ] as const)('%s on Apple=%s reads %s in %i key caps', (action, apple, label, caps) => {
    expect(shortcutLabel(action, apple)).toBe(label);
    expect(shortcutKeys(action, apple)).toHaveLength(caps);
  });
});

describe('folder beside a recent entry', () => {
  it.each([
    ['/Users/ana/Documents/notes.md', '~/Documents'],
    ['/Users/ana/notes/plan.md', '~/notes'],
    ['/Users/ana/top.md', '~'],
    ['/home/ana/notes/plan.md', '~/notes'],
    ['/home/ana/top.md', '~'],
    ['/Users/ana/Documents', '~'],
    ['/tmp/a.md', '/tmp'],
    ['/a.md', ''],
    ['a.md', ''],
    ['C:\\Users\\ana\\x.md', 'C:/Users/ana'],
    ['/Usersx/ana/x.md', '/Usersx/ana'],
  ])('%s shows %s', (path, folder) => {
    expect(recentEntryFolder(path)).toBe(folder);
  });

  it.each([
    ['/data/ana/notes/plan.md', '~/notes'],
    ['/data/ana/top.md', '~'],
    ['/home/ana/top.md', '/home/ana'],
  ])('%s shows %s when the home folder is /data/ana', (path, folder) => {
    expect(recentEntryFolder(path, '/data/ana')).toBe(folder);
  });
});
