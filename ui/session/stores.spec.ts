import { signal } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { HomeFolder } from '../bridge/home-folder';
import { EditorStore } from './editor-store';
import { WorkspaceStore } from './workspace-store';

describe('WorkspaceStore', () => {
  let store: WorkspaceStore;
  beforeEach(() => (store = TestBed.inject(WorkspaceStore)));

  it.each([
    ['nothing open', () => {}, []],
    ['a folder', (s: WorkspaceStore) => s.openFolderWorkspace('/home/me/w/', []), ['w']],
    ['untitled in a folder', (s: WorkspaceStore) => (s.openFolderWorkspace('/w', []), s.startUntitled()), ['Untitled']],
    ['a file below the root', (s: WorkspaceStore) => (s.openFolderWorkspace('/w/', []), s.setActiveFile('/w/docs/a.md')), ['w', 'docs', 'a.md']],
    ['a file outside the root', (s: WorkspaceStore) => (s.openFolderWorkspace('/w', []), s.setActiveFile('/wx/a.md')), ['a.md']],
    ['a single file', (s: WorkspaceStore) => s.openSingleFile('/x/y/z.md'), ['z.md']],
    ['the home folder', (s: WorkspaceStore) => (s.openFolderWorkspace('/home/me/', []), s.setActiveFile('/home/me/a.md')), ['~', 'a.md']],
    ['a folder below home', (s: WorkspaceStore) => s.openFolderWorkspace('/home/me/notes', []), ['notes']],
  ])('breadcrumbs for %s', (_, arrange, expected) => {
    arrange(store);
    expect(store.breadcrumbs()).toEqual(expected);
  });

  it.each([
    ['/srv/users/ana', ['~', 'a.md']],
    ['/srv/users/ana/', ['~', 'a.md']],
    ['/srv/users', ['ana', 'a.md']],
  ])('with the home folder %s, the folder /srv/users/ana shows as %j', (home, expected) => {
    TestBed.resetTestingModule();
    TestBed.configureTestingModule({ providers: [{ provide: HomeFolder, useValue: { path: signal(home) } }] });
    const withHome = TestBed.inject(WorkspaceStore);
    withHome.openFolderWorkspace('/srv/users/ana', []);
    withHome.setActiveFile('/srv/users/ana/a.md');
    expect(withHome.breadcrumbs()).toEqual(expected);
  });

  it('derives the session flags and resets fields as each operation says', () => {
    store.openFolderWorkspace('/w', []);
    store.setError('boom');
    store.setClipboard({ path: '/w/a', isDir: false, mode: 'copy' });
    expect([store.hasWorkspace(), store.hasDocument(), store.isFolderOpen()]).toEqual([true, false, true]);

    store.setActiveFile('/w/pic.webp');
    expect(store.error()).toBeNull();
    expect(store.clipboard()).not.toBeNull();
    expect([store.activeKind(), store.supportsPreview(), store.activeTypeLabel()]).toEqual(['image', false, 'Image']);

    store.clearDocument();
    expect(store.rootPath()).toBe('/w');
    expect(store.hasDocument()).toBe(false);

    store.openSingleFile('/x/notes.TXT');
    expect(store.clipboard()).toBeNull();
    expect([store.supportsPreview(), store.activeTypeLabel(), store.activeFileName()]).toEqual([true, 'Plain Text', 'notes.TXT']);
  });

  it('expand adds once, toggle flips, collapse clears the selection too', () => {
    store.expandDir('/w/a');
    store.expandDir('/w/a');
    store.toggleDir('/w/b');
    expect([...store.expandedDirs()]).toEqual(['/w/a', '/w/b']);
    store.toggleDir('/w/a');
    expect([...store.expandedDirs()]).toEqual(['/w/b']);
    store.setSelectedDir('/w/b');
    store.collapseAllDirs();
    expect(store.expandedDirs().size).toBe(0);
    expect(store.selectedDir()).toBeNull();
  });
});

describe('EditorStore', () => {
  let store: EditorStore;
  beforeEach(() => (store = TestBed.inject(EditorStore)));

  it.each([
    ['', 0, 1],
    ['a\nb\n', 4, 3],
    ['😀é', 2, 1],
    ['a\r\nb', 4, 2],
  ])('counts %j as %i characters and %i lines', (text, chars, lines) => {
    store.setContent(text);
    expect(store.charCount()).toBe(chars);
    expect(store.lineCount()).toBe(lines);
  });

  it('is dirty until a save whose snapshot equals the content', () => {
    store.loadDocument('a');
    store.setCursor(4, 2);
    store.setContent('ab');
    expect(store.isDirty()).toBe(true);
    store.markSaved('ab');
    expect(store.isDirty()).toBe(false);
    store.loadDocument('x');
    expect([store.cursorLine(), store.cursorColumn(), store.isDirty()]).toEqual([1, 1, false]);
  });

  it.each([
    [0.5, 0.5],
    [-1, 0],
    [7, 1],
    [Number.NaN, 0],
  ])('scroll progress %d is stored as %d', (p, expected) => {
    store.setScrollProgress(p);
    expect(store.scrollProgress()).toBe(expected);
  });
});
