import { TestBed } from '@angular/core/testing';
import { deferred, flush } from '../testing/fake-native-bridge';
import { Setup, TREE, dirtyFolderSession, dir, file, setup } from './testing/session-fixture';

describe('entry operations', () => {
  describe('creating entries', () => {
    it('a file named "ideas" becomes ideas.md, opens empty and is revealed in its folder', async () => {
      const s = await setup();
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      s.workspace.setSelectedDir('/w/docs');
      s.fake.on('create_file', (a) => a['path']);

      expect(await s.coordinator.createFile('  ideas ')).toBe(true);

      expect(s.fake.callsOf('create_file')).toEqual([{ path: '/w/docs/ideas.md' }]);
      expect(s.workspace.activePath()).toBe('/w/docs/ideas.md');
      expect(s.editor.content()).toBe('');
      expect(s.workspace.expandedDirs().has('/w/docs')).toBe(true);
      expect(s.settings.recentFiles()).toEqual(['/w/docs/ideas.md']);
    });

    it('a folder named "ideas" stays "ideas" in the root, which is not expanded', async () => {
      const s = await setup();
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      s.fake.on('create_dir', () => null);
      expect(await s.coordinator.createFolder('ideas')).toBe(true);
      expect(s.fake.callsOf('create_dir')).toEqual([{ path: '/w/ideas' }]);
      expect(s.workspace.expandedDirs().size).toBe(0);
    });

    it.each(['', '   ', '.hidden', 'a/b', 'a\\b', 'x'.repeat(256)])('refuses the name %j', async (name) => {
      const s = await setup();
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      expect(await s.coordinator.createFile(name)).toBe(false);
      expect(await s.coordinator.createFolder(name)).toBe(false);
      expect(s.workspace.error()).toBe('Invalid name (empty, slashes, or a leading dot are not allowed)');
      expect(s.fake.callsOf('create_file')).toHaveLength(0);
      expect(s.fake.callsOf('create_dir')).toHaveLength(0);
    });

    it('without an open folder nothing is created', async () => {
      const s = await setup();
      expect(await s.coordinator.createFile('a')).toBe(false);
      expect(s.fake.calls).toHaveLength(0);
    });

    it('a creation failure is reported', async () => {
      const s = await setup();
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      s.fake.on('create_file', () => Promise.reject('alreadyExists'));
      expect(await s.coordinator.createFile('a.md')).toBe(false);
      expect(s.workspace.error()).toBe('A file or folder with that name already exists');
      expect(s.workspace.hasDocument()).toBe(false);
    });
  });

  describe('paste', () => {
    async function folder(s: Setup): Promise<void> {
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      s.fake.on('copy_entry', () => null).on('move_entry', (a) => a['to']);
    }

    it('copies under "copy" names that do not clash, ignoring letter case', async () => {
      const s = await setup();
      await folder(s);
      s.coordinator.copyEntry('/w/a.md', false);

      expect(await s.coordinator.pasteInto('/w')).toBe(true);
      s.fake.on('list_tree', () => [...TREE, file('/w/A COPY.md')]);
      await s.coordinator.refreshTree();
      expect(await s.coordinator.pasteInto('/w')).toBe(true);

      expect(s.fake.callsOf('copy_entry')).toEqual([
        { from: '/w/a.md', to: '/w/a copy.md' },
        { from: '/w/a.md', to: '/w/a copy 2.md' },
      ]);
      expect(s.workspace.clipboard()?.path).toBe('/w/a.md');
    });

    it('keeps an unknown extension as part of the stem', async () => {
      const s = await setup();
      await folder(s);
      s.coordinator.copyEntry('/w/notes.final', false);
      await s.coordinator.pasteInto('/w');
      expect(s.fake.callsOf('copy_entry')).toEqual([{ from: '/w/notes.final', to: '/w/notes.final copy' }]);
    });

    it('names against the target folder’s children and expands it', async () => {
      const s = await setup();
      await folder(s);
      s.coordinator.copyEntry('/w/a.md', false);
      await s.coordinator.pasteInto('/w/docs');
      expect(s.fake.callsOf('copy_entry')).toEqual([{ from: '/w/a.md', to: '/w/docs/a copy.md' }]);
      expect(s.workspace.expandedDirs().has('/w/docs')).toBe(true);
    });

    it('cutting and pasting into the entry’s own folder changes nothing and empties the clipboard', async () => {
      const s = await setup();
      await folder(s);
      s.coordinator.cutEntry('/w/docs/a.md', false);
      expect(await s.coordinator.pasteInto('/w/docs')).toBe(true);
      expect(s.fake.callsOf('move_entry')).toHaveLength(0);
      expect(s.workspace.clipboard()).toBeNull();
    });

    it.each(['/w/docs', '/w/docs/sub'])('refuses pasting the folder into %s', async (target) => {
      const s = await setup();
      await folder(s);
      s.coordinator.copyEntry('/w/docs', true);
      expect(await s.coordinator.pasteInto(target)).toBe(false);
      expect(s.workspace.error()).toBe('Invalid target (a folder cannot be moved or copied into itself)');
      expect(s.fake.callsOf('copy_entry')).toHaveLength(0);
    });

    it('pasting a folder into a sibling with a common prefix is allowed', async () => {
      const s = await setup();
      await folder(s);
      s.coordinator.copyEntry('/w/docs', true);
      expect(await s.coordinator.pasteInto('/w/docs2')).toBe(true);
      expect(s.fake.callsOf('copy_entry')).toEqual([{ from: '/w/docs', to: '/w/docs2/docs' }]);
    });

    it('a cut moves the entry, re-maps the open document and clears the clipboard', async () => {
      const s = await setup();
      await dirtyFolderSession(s, '/w/docs/a.md');
      s.fake.on('move_entry', (a) => a['to']);
      s.coordinator.cutEntry('/w/docs', true);
      s.fake.on('list_tree', () => [dir('/w/archive'), dir('/w/docs', [file('/w/docs/a.md')])]);
      await s.coordinator.refreshTree();

      expect(await s.coordinator.pasteInto('/w/archive')).toBe(true);
      expect(s.workspace.activePath()).toBe('/w/archive/docs/a.md');
      expect(s.workspace.selectedDir()).toBe('/w/archive/docs');
      expect(s.workspace.clipboard()).toBeNull();
      expect(s.editor.content()).toBe('edited');
    });

    it('a cut pasted while the user copies or cuts something else leaves the new clipboard entry', async () => {
      const cases = [
        { then: (s: Setup) => s.coordinator.copyEntry('/w/a.md', false), clipboard: { path: '/w/a.md', isDir: false, mode: 'copy' } },
        { then: (s: Setup) => s.coordinator.cutEntry('/w/notes.final', false), clipboard: { path: '/w/notes.final', isDir: false, mode: 'cut' } },
        { then: () => undefined, clipboard: null },
      ];
      for (const c of cases) {
        TestBed.resetTestingModule();
        const s = await setup();
        await folder(s);
        const move = deferred<string>();
        s.fake.on('move_entry', () => move.promise);
        s.coordinator.cutEntry('/w/docs/a.md', false);

        const pasting = s.coordinator.pasteInto('/w');
        await flush();
        c.then(s);
        move.resolve('/w/a copy.md');
        expect(await pasting).toBe(true);
        expect(s.workspace.clipboard()).toEqual(c.clipboard);
      }
    });
  });

  describe('rename', () => {
    it('renaming the folder that holds the open document keeps it open under the new path', async () => {
      const s = await setup();
      await dirtyFolderSession(s, '/w/docs/a.md');
      s.coordinator.copyEntry('/w/docs/a.md', false);
      s.fake.on('move_entry', (a) => a['to']);

      expect(await s.coordinator.renameEntry('/w/docs', true, 'notes')).toBe(true);

      expect(s.fake.callsOf('move_entry')).toEqual([{ from: '/w/docs', to: '/w/notes' }]);
      expect(s.workspace.activePath()).toBe('/w/notes/a.md');
      expect(s.workspace.selectedDir()).toBe('/w/notes');
      expect(s.editor.content()).toBe('edited');
      expect(s.editor.isDirty()).toBe(true);
      expect(s.workspace.clipboard()).toBeNull();
    });

    it('a renamed file gets the default extension; the same name makes no call', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.fake.on('move_entry', (a) => a['to']);
      expect(await s.coordinator.renameEntry('/w/a.md', false, 'b.png')).toBe(true);
      expect(s.fake.callsOf('move_entry')).toEqual([{ from: '/w/a.md', to: '/w/b.png.md' }]);
      expect(await s.coordinator.renameEntry('/w/b.png.md', false, 'b.png.md')).toBe(true);
      expect(s.fake.callsOf('move_entry')).toHaveLength(1);
    });

    it('Open Recent follows a renamed file or folder, keeping its order', async () => {
      const s = await setup({ settings: { recentFiles: ['/w/docs/b.md', '/w/docs/a.md', '/w/docs/c.md'], recentFolders: ['/w/docsy', '/w/docs'] } });
      await dirtyFolderSession(s, '/w/docs/b.md');
      const settings = s.settings;
      s.fake.on('move_entry', (a) => a['to']);
      await s.coordinator.renameEntry('/w/docs/a.md', false, 'z.md');
      expect(settings.recentFiles()).toEqual(['/w/docs/b.md', '/w/docs/z.md', '/w/docs/c.md']);
      await s.coordinator.renameEntry('/w/docs', true, 'notes');
      expect(settings.recentFiles()).toEqual(['/w/notes/b.md', '/w/notes/z.md', '/w/notes/c.md']);
      expect(settings.recentFolders()).toEqual(['/w', '/w/docsy', '/w/notes']);
    });

    it('a sibling whose name starts with the old one is not re-mapped', async () => {
      const s = await setup();
      await dirtyFolderSession(s, '/w/docs/a.md');
      s.fake.on('move_entry', (a) => a['to']);
      await s.coordinator.renameEntry('/w/doc', true, 'x');
      expect(s.workspace.activePath()).toBe('/w/docs/a.md');
    });

    it('a failed move reports and keeps the session', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.fake.on('move_entry', () => Promise.reject('alreadyExists'));
      expect(await s.coordinator.renameEntry('/w/a.md', false, 'b')).toBe(false);
      expect(s.workspace.activePath()).toBe('/w/a.md');
      expect(s.workspace.error()).toBe('A file or folder with that name already exists');
    });
  });

  describe('delete', () => {
    it('deleting the folder that holds the dirty document asks first, and "cancel" deletes nothing', async () => {
      const s = await setup();
      await dirtyFolderSession(s, '/w/docs/a.md');
      s.fake.on('delete_entry', () => null);
      s.coordinator.requestDelete('/w/docs', true);

      const deleting = s.coordinator.confirmDelete();
      expect(s.coordinator.deletePrompt()).toBeNull();
      await flush();
      expect(s.coordinator.unsavedPrompt()).toEqual({ fileName: 'a.md' });
      s.coordinator.resolveUnsavedPrompt('cancel');
      await deleting;

      expect(s.fake.callsOf('delete_entry')).toHaveLength(0);
      expect(s.workspace.activePath()).toBe('/w/docs/a.md');
    });

    it('deleting the open file drops the document, its selection, clipboard and recent entry', async () => {
      const s = await setup({ settings: { recentFiles: ['/w/docs/a.md', '/w/b.md'] } });
      await dirtyFolderSession(s, '/w/docs/a.md');
      s.editor.loadDocument('clean');
      s.coordinator.cutEntry('/w/docs/a.md', false);
      s.fake.on('delete_entry', () => null);

      s.coordinator.requestDelete('/w/docs/a.md', false);
      await s.coordinator.confirmDelete();

      expect(s.fake.callsOf('delete_entry')).toEqual([{ path: '/w/docs/a.md' }]);
      expect(s.workspace.hasDocument()).toBe(false);
      expect(s.workspace.rootPath()).toBe('/w');
      expect(s.workspace.clipboard()).toBeNull();
      expect(s.settings.recentFiles()).toEqual(['/w/b.md']);
    });

    it('a deleted folder clears the selection inside it but keeps recent entries', async () => {
      const s = await setup({ settings: { recentFiles: ['/w/docs/a.md'] } });
      await dirtyFolderSession(s, '/w/a.md');
      s.workspace.setSelectedDir('/w/docs');
      s.fake.on('delete_entry', () => null);
      s.coordinator.requestDelete('/w/docs', true);
      await s.coordinator.confirmDelete();
      expect(s.workspace.selectedDir()).toBeNull();
      expect(s.workspace.activePath()).toBe('/w/a.md');
      expect(s.settings.recentFiles()).toEqual(['/w/docs/a.md']);
    });

    it('a failed deletion is reported and changes nothing', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.editor.loadDocument('clean');
      s.fake.on('delete_entry', () => Promise.reject('deleteFailed: Trash unavailable'));
      s.coordinator.requestDelete('/w/a.md', false);
      await s.coordinator.confirmDelete();
      expect(s.workspace.activePath()).toBe('/w/a.md');
      expect(s.workspace.error()).toBe('Failed to delete: Trash unavailable');
    });
  });
});
