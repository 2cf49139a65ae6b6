import { DEFAULT_SETTINGS, normalizeSettings, pushRecent } from './settings-record';

describe('settings normalisation', () => {
  it.each([null, undefined, 'text', 42, [], true])('a stored %j loads as the defaults', (raw) => {
    expect(normalizeSettings(raw)).toEqual(DEFAULT_SETTINGS);
  });

  it("keeps the user's pictures out of the preview unless asked", () => {
    expect(DEFAULT_SETTINGS.previewLocalImages).toBe(false);
  });

  it.each([
    ['theme', 'dark', 'dark'],
    ['theme', 'system', 'system'],
    ['theme', 'System', 'light'],
    ['theme', 1, 'light'],
    ['viewMode', 'preview', 'preview'],
    ['viewMode', 'PREVIEW', 'split'],
    ['sidebarVisible', false, false],
    ['sidebarVisible', 'false', true],
    ['sidebarWidth', 100, 180],
    ['sidebarWidth', 999, 480],
    ['sidebarWidth', 250.6, 251],
    ['sidebarWidth', 250.5, 251],
    ['sidebarWidth', 250.4, 250],
    ['sidebarWidth', '250', 240],
    ['sidebarWidth', null, 240],
    ['zoom', 0.2, 0.5],
    ['zoom', 7, 3],
    ['zoom', 1.25, 1.25],
    ['zoom', 1.1000000000000003, 1.1],
    ['zoom', Number.NaN, 1],
    ['zoom', '2', 1],
    ['language', 'ko', 'ko'],
    ['language', 'fr', 'system'],
    ['language', 'EN', 'system'],
    ['checkUpdatesEnabled', true, true],
    ['checkUpdatesEnabled', 1, false],
    ['recentFiles', ['/1', '/2', '/3', '/4', '/5', '/6'], ['/1', '/2', '/3', '/4', '/5']],
    ['recentFiles', ['/a', '/b', '/a', '/c'], ['/a', '/b', '/c']],
    ['recentFiles', ['/a', 3], []],
    ['recentFiles', '/a', []],
    ['recentFolders', ['/a', '/a', '/a', '/a', '/a', '/a', '/b'], ['/a', '/b']],
    ['restoreSession', false, false],
    ['restoreSession', 'no', true],
    ['autosave', true, true],
    ['autosave', 1, false],
    ['previewLocalImages', true, true],
    ['previewLocalImages', 'true', false],
    ['exportInWindowTheme', true, true],
    ['exportInWindowTheme', 'yes', false],
    ['lastSession', { folder: '/w', file: '/w/a.md', line: 3, column: 7, scrollProgress: 0.5 }, { folder: '/w', file: '/w/a.md', line: 3, column: 7, scrollProgress: 0.5 }],
    ['lastSession', { folder: null, file: '/a.md' }, { folder: null, file: '/a.md', line: 1, column: 1, scrollProgress: 0 }],
    ['lastSession', { folder: '/w', file: 'a.md', line: 0, column: 2.5, scrollProgress: 7 }, { folder: '/w', file: null, line: 1, column: 1, scrollProgress: 1 }],
    ['lastSession', { folder: 'w', file: null }, null],
    ['lastSession', ['/w'], null],
    ['spellLanguage', 'off', 'off'],
    ['spellLanguage', 'es_ES', 'es_ES'],
    ['spellLanguage', 'en', 'en'],
    ['spellLanguage', '../en', 'auto'],
    ['spellLanguage', 'EN_us', 'auto'],
    ['spellLanguage', 3, 'auto'],
    ['localHistory', { enabled: false, maxAgeDays: 0, maxPerFile: 10, maxTotalMb: 2000 }, { enabled: false, maxAgeDays: 0, maxPerFile: 10, maxTotalMb: 2000 }],
    ['localHistory', { enabled: 'no', maxAgeDays: -1, maxPerFile: 2.5, maxTotalMb: 1e9 }, { enabled: true, maxAgeDays: 30, maxPerFile: 50, maxTotalMb: 500 }],
    ['localHistory', { maxPerFile: 7 }, { enabled: true, maxAgeDays: 30, maxPerFile: 7, maxTotalMb: 500 }],
    ['localHistory', 'on', { enabled: true, maxAgeDays: 30, maxPerFile: 50, maxTotalMb: 500 }],
  ])('%s stored as %j loads as %j, the other members as defaults', (key, stored, loaded) => {
    expect(normalizeSettings({ [key]: stored })).toEqual({ ...DEFAULT_SETTINGS, [key]: loaded });
  });

  it('one bad member does not cost the good ones', () => {
    const loaded = normalizeSettings({ theme: 'dark', sidebarWidth: Infinity, recentFolders: ['/w'], extra: 1 });
    expect(loaded).toEqual({ ...DEFAULT_SETTINGS, theme: 'dark', recentFolders: ['/w'] });
    expect(Object.keys(loaded)).toEqual(Object.keys(DEFAULT_SETTINGS));
  });

  it.each([
    [['/a', '/b', '/c'], '/c', ['/c', '/a', '/b']],
    [['/1', '/2', '/3', '/4', '/5'], '/6', ['/6', '/1', '/2', '/3', '/4']],
    [[], '/a', ['/a']],
  ])('adding to %j the path %s gives %j', (list, path, expected) => {
    expect(pushRecent(list, path)).toEqual(expected);
  });
});
