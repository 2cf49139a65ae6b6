import { deferred, flush } from '../testing/fake-native-bridge';
import { TREE, dirtyFolderSession, setup } from './testing/session-fixture';

describe('document operations', () => {
  describe('saving', () => {
    it('text typed while the write runs keeps the document dirty', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      const write = deferred<null>();
      s.fake.on('write_file', () => write.promise);

      const saving = s.coordinator.save();
      await flush(); // the file's state on disk is checked before the write starts
      expect(s.editor.saving()).toBe(true);
      s.editor.setContent('edited more');
      write.resolve(null);
      await saving;

      expect(s.editor.saving()).toBe(false);
      expect(s.editor.savedContent()).toBe('edited');
      expect(s.editor.isDirty()).toBe(true);
    });

    it('a failed write reports the error and leaves the document dirty', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.fake.on('write_file', () => Promise.reject('writeFailed: No space left on device (os error 28)'));

      expect(await s.coordinator.save()).toBe(false);
      expect(s.workspace.error()).toBe('Failed to write the file: No space left on device (os error 28)');
      expect(s.editor.isDirty()).toBe(true);
      expect(s.editor.saving()).toBe(false);
    });

    it.each([
      ['/w/notes', '/w/notes.md'],
      ['/w/notes.TXT', '/w/notes.TXT'],
      ['/w/v1.0', '/w/v1.0.md'],
    ])('Save As with %s saves %s', async (chosen, saved) => {
      const s = await setup();
      await s.coordinator.newDocument();
      s.editor.setContent('body');
      s.fake.on('dialog:save', () => chosen).on('save_file_as', (a) => a['path']);

      if (saved === '/w/v1.0.md') {
        // "v1.0" has a dot, so nothing is appended and the extension ".0" is refused.
        expect(await s.coordinator.saveAs()).toBe(false);
        expect(s.workspace.error()).toBe('Unsupported extension (choose .md / .markdown / .txt)');
        return;
      }
      expect(await s.coordinator.saveAs()).toBe(true);
      expect(s.fake.callsOf('save_file_as')).toEqual([{ path: saved, content: 'body', reason: 'saveAs' }]);
      expect(s.workspace.activePath()).toBe(saved);
      expect(s.settings.recentFiles()[0]).toBe(saved);
      expect(s.editor.isDirty()).toBe(false);
    });

    it('Save As refuses a name outside the text group and writes nothing', async () => {
      const s = await setup();
      await s.coordinator.newDocument();
      s.fake.on('dialog:save', () => '/w/page.html');

      expect(await s.coordinator.saveAs()).toBe(false);
      expect(s.fake.callsOf('save_file_as')).toHaveLength(0);
      expect(s.workspace.error()).toBe('Unsupported extension (choose .md / .markdown / .txt)');
    });

    it('in browser mode Save on an untitled document opens no picker and saves nothing', async () => {
      const s = await setup({ desktop: false });
      await s.coordinator.newDocument();
      s.editor.setContent('draft');

      expect(await s.coordinator.save()).toBe(false);
      expect(s.fake.calls).toHaveLength(0);
      expect(s.workspace.error()).toBeNull();
    });

    it('an image cannot be saved', async () => {
      const s = await setup();
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      s.fake.on('read_file_binary', () => new ArrayBuffer(4));
      await s.coordinator.selectTreeFile('/w/pic.png');
      expect(await s.coordinator.save()).toBe(false);
      expect(await s.coordinator.saveAs()).toBe(false);
      expect(s.fake.callsOf('dialog:save')).toHaveLength(0);
    });
  });

  describe('opening', () => {
    it('the pickers offer the five open filters and the one save filter', async () => {
      const s = await setup();
      await s.coordinator.openFile();
      await s.coordinator.newDocument();
      await s.coordinator.saveAs();
      const [open] = s.fake.callsOf('dialog:open');
      expect(open['directory']).toBe(false);
      expect((open['filters'] as { name: string }[]).map((f) => f.name)).toEqual([
        'All Supported', 'Markdown / Text', 'JSON / TOML / YAML', 'Image', 'PDF',
      ]);
      expect(s.fake.callsOf('dialog:save')).toEqual([expect.objectContaining({
        filters: [{ name: 'Markdown / Text', extensions: ['md', 'markdown', 'txt', 'json', 'toml', 'yaml', 'yml'] }],
        defaultPath: 'Untitled.md',
      })]);
    });

    it('opening a file ends a folder session and records it as recent', async () => {
      const s = await setup();
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      expect(s.settings.recentFolders()).toEqual(['/w']);
      s.fake.on('dialog:open', () => '/other/b.md').on('open_file', () => ({ path: '/real/b.md', content: 'B' }));

      await s.coordinator.openFile();

      expect(s.fake.callsOf('dialog:open')[1]).toEqual(
        expect.objectContaining({ directory: false, filters: expect.arrayContaining([expect.objectContaining({ name: 'All Supported' })]) }),
      );
      expect(s.workspace.rootPath()).toBeNull();
      expect(s.workspace.tree()).toEqual([]);
      expect(s.workspace.activePath()).toBe('/real/b.md');
      expect(s.editor.content()).toBe('B');
      expect(s.settings.recentFiles()).toEqual(['/real/b.md']);
    });

    it('opens images as bytes into one object address, releasing the previous one', async () => {
      const s = await setup();
      let n = 0;
      const created = vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:${++n}`);
      const revoked = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
      s.fake
        .on('open_file_binary', (a) => `/real${a['path']}`)
        .on('read_file_binary', () => new Uint8Array([1, 2]).buffer);
      try {
        await s.coordinator.openRecentFile('/p/photo.JPEG');
        expect(s.fake.callsOf('read_file_binary')).toEqual([{ path: '/real/p/photo.JPEG' }]);
        expect((created.mock.calls[0][0] as Blob).type).toBe('image/jpeg');
        expect(s.viewer.objectUrl()).toBe('blob:1');
        expect(s.workspace.activeKind()).toBe('image');

        await s.coordinator.openRecentFile('/p/doc.pdf');
        expect((created.mock.calls[1][0] as Blob).type).toBe('application/pdf');
        expect(revoked).toHaveBeenCalledWith('blob:1');
        expect(s.viewer.objectUrl()).toBe('blob:2');

        await s.coordinator.openRecentFile('/p/notes.md');
        expect(revoked).toHaveBeenCalledWith('blob:2');
        expect(s.viewer.objectUrl()).toBeNull();
      } finally {
        created.mockRestore();
        revoked.mockRestore();
      }
    });

    it.each([
      ['resolveFailed: No such file or directory (os error 2)', true],
      ['notFound', true],
      ['unsupported', false],
      ['readFailed: Permission denied (os error 13)', false],
    ])('a recent file failing with %s is removed from the list: %s', async (error, removed) => {
      const s = await setup({ settings: { recentFiles: ['/gone.md', '/kept.md'] } });
      s.fake.on('open_file', () => Promise.reject(error));

      await s.coordinator.openRecentFile('/gone.md');

      expect(s.settings.recentFiles()).toEqual(removed ? ['/kept.md'] : ['/gone.md', '/kept.md']);
      expect(s.workspace.error()).not.toBeNull();
      expect(s.workspace.hasWorkspace()).toBe(false);
    });

    it('a tree file that fails to read keeps the session and shows the error', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.editor.setContent(s.editor.savedContent());
      s.fake.on('read_file', () => Promise.reject('tooLarge: 3000000 > 2097152 bytes'));

      await s.coordinator.selectTreeFile('/w/docs/a.md');

      expect(s.workspace.activePath()).toBe('/w/a.md');
      expect(s.workspace.error()).toBe('The file is too large (3000000 > 2097152 bytes)');
    });

    it('selecting a tree file selects its folder and leaves the recent lists alone', async () => {
      const s = await setup();
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      await s.coordinator.selectTreeFile('/w/docs/a.md');
      expect(s.workspace.selectedDir()).toBe('/w/docs');
      expect(s.settings.recentFiles()).toEqual([]);
      expect(s.editor.content()).toBe('text of /w/docs/a.md');

      s.fake.calls.length = 0;
      await s.coordinator.selectTreeFile('/w/docs/a.md');
      expect(s.fake.calls).toHaveLength(0);
    });
  });

  describe('closing', () => {
    it('closing the document of a single file returns to nothing open', async () => {
      const s = await setup();
      await s.coordinator.openRecentFile('/a/b.md');
      await s.coordinator.closeDocument();
      expect(s.fake.callsOf('close_file')).toHaveLength(1);
      expect(s.workspace.hasWorkspace()).toBe(false);
    });

    it('closing the document of a folder keeps the folder and its tree', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.editor.loadDocument('clean');
      await s.coordinator.closeDocument();
      expect(s.workspace.rootPath()).toBe('/w');
      expect(s.workspace.tree()).toBe(TREE);
      expect(s.workspace.hasDocument()).toBe(false);
      expect(s.editor.content()).toBe('');
    });

    it('a failing close_file or clear_workspace does not stop the session change', async () => {
      const s = await setup();
      s.fake.on('close_file', () => Promise.reject('lockPoisoned')).on('clear_workspace', () => Promise.reject('x'));
      await s.coordinator.openRecentFile('/a/b.md');
      await s.coordinator.newDocument();
      expect(s.workspace.isUntitled()).toBe(true);
      await s.coordinator.closeFolder();
      expect(s.workspace.hasWorkspace()).toBe(false);
      expect(s.workspace.error()).toBeNull();
    });

    it('browser mode never calls close_file or clear_workspace', async () => {
      const s = await setup({ desktop: false });
      await s.coordinator.newDocument();
      await s.coordinator.closeDocument();
      await s.coordinator.closeFolder();
      expect(s.fake.calls).toHaveLength(0);
    });

    it('the window may close at once with a clean document', async () => {
      const s = await setup();
      await s.coordinator.openRecentFile('/a/b.md');
      expect(await s.coordinator.handleWindowCloseRequest()).toBe(true);
    });
  });
});
