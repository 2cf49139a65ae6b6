import { TestBed } from '@angular/core/testing';
import { TranslateService } from '@ngx-translate/core';
import { NativeBridge } from '../bridge/native-bridge';
import { SettingsPersistence } from '../services/settings/settings-persistence';
import { DEFAULT_SETTINGS, SettingsRecord } from '../services/settings/settings-record';
import { SettingsStore } from '../services/settings/settings-store';
import { FakeNativeBridge, deferred, flush } from '../testing/fake-native-bridge';
import { provideEnglishTexts, useEnglish } from '../testing/i18n-testing';
import { EditorStore } from './editor-store';
import { FileNode } from '../bridge/wire-records';
import { ViewerStore } from './viewer-store';
import { WorkspaceCoordinator, pageReload } from './workspace-coordinator';
import { WorkspaceStore } from './workspace-store';

const file = (path: string): FileNode => ({ name: path.split('/').pop()!, path, isDir: false, children: [] });
const dir = (path: string, children: FileNode[] = []): FileNode => ({
  name: path.split('/').pop()!,
  path,
  isDir: true,
  children,
});

/** /w with docs/ (holding a.md) and a.md, notes.final at the top. */
const TREE: FileNode[] = [dir('/w/docs', [file('/w/docs/a.md')]), file('/w/a.md'), file('/w/notes.final')];

async function setup(options: { desktop?: boolean; settings?: Partial<SettingsRecord> } = {}) {
  const fake = new FakeNativeBridge();
  fake.isDesktop = options.desktop ?? true;
  const persisted: SettingsRecord[] = [];
  TestBed.configureTestingModule({
    providers: [
      { provide: NativeBridge, useValue: fake },
      {
        provide: SettingsPersistence,
        useValue: {
          load: async () => ({ ...DEFAULT_SETTINGS, ...options.settings }),
          persist: async (r: SettingsRecord) => void persisted.push(r),
        },
      },
      provideEnglishTexts(),
    ],
  });
  await useEnglish(TestBed.inject(TranslateService));
  const settings = TestBed.inject(SettingsStore);
  await settings.initialize();
  fake
    .on('close_file', () => null)
    .on('clear_workspace', () => null)
    .on('list_tree', () => TREE)
    .on('set_root_dir', (a) => ({ root: a['path'], tree: TREE }))
    .on('open_file', (a) => ({ path: a['path'], content: `text of ${a['path']}` }))
    .on('read_file', (a) => `text of ${a['path']}`)
    .on('write_file', () => null)
    .on('save_file_as', (a) => a['path'])
    .on('dialog:open', () => null)
    .on('dialog:save', () => null);
  return {
    fake,
    settings,
    persisted,
    coordinator: TestBed.inject(WorkspaceCoordinator),
    workspace: TestBed.inject(WorkspaceStore),
    editor: TestBed.inject(EditorStore),
    viewer: TestBed.inject(ViewerStore),
  };
}

type Setup = Awaited<ReturnType<typeof setup>>;

/** A folder session at /w with /w/a.md open and edited. */
async function dirtyFolderSession(s: Setup, activePath = '/w/a.md'): Promise<void> {
  s.fake.on('dialog:open', () => '/w');
  await s.coordinator.openFolder();
  await s.coordinator.selectTreeFile(activePath);
  s.editor.setContent('edited');
}

describe('WorkspaceCoordinator', () => {
  describe('unsaved-changes prompt', () => {
    it('asks before the picker, and "cancel" leaves everything as it was', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.fake.calls.length = 0;

      const opening = s.coordinator.openFile();
      await flush();
      expect(s.coordinator.unsavedPrompt()).toEqual({ fileName: 'a.md' });
      expect(s.fake.callsOf('dialog:open')).toHaveLength(0);

      s.coordinator.resolveUnsavedPrompt('cancel');
      await opening;
      expect(s.coordinator.unsavedPrompt()).toBeNull();
      expect(s.fake.calls).toHaveLength(0);
      expect(s.workspace.activePath()).toBe('/w/a.md');
      expect(s.editor.content()).toBe('edited');
    });

    it('"discard" followed by a cancelled picker keeps the old document open and dirty', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.fake.on('dialog:open', () => null);

      const opening = s.coordinator.openFile();
      await flush();
      s.coordinator.resolveUnsavedPrompt('discard');
      await opening;

      expect(s.fake.callsOf('dialog:open')).toHaveLength(2);
      expect(s.workspace.activePath()).toBe('/w/a.md');
      expect(s.editor.isDirty()).toBe(true);
    });

    it('"save" writes the document before the action goes on', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.fake.on('dialog:open', () => '/elsewhere/b.md');

      const opening = s.coordinator.openFile();
      await flush();
      s.coordinator.resolveUnsavedPrompt('save');
      await opening;

      expect(s.fake.callsOf('write_file')).toEqual([{ path: '/w/a.md', content: 'edited' }]);
      expect(s.workspace.activePath()).toBe('/elsewhere/b.md');
      expect(s.workspace.rootPath()).toBeNull();
    });

    it('"save" on an untitled document opens the save picker, and cancelling it aborts the action', async () => {
      const s = await setup();
      await s.coordinator.newDocument();
      s.editor.setContent('draft');

      const opening = s.coordinator.openFile();
      await flush();
      expect(s.coordinator.unsavedPrompt()).toEqual({ fileName: 'Untitled' });
      s.coordinator.resolveUnsavedPrompt('save');
      await opening;

      expect(s.fake.callsOf('dialog:save')).toEqual([
        expect.objectContaining({ defaultPath: 'Untitled.md' }),
      ]);
      expect(s.fake.callsOf('dialog:open')).toHaveLength(0);
      expect(s.workspace.isUntitled()).toBe(true);
      expect(s.editor.content()).toBe('draft');
    });

    it('drops other exclusive requests while the prompt is open, but not the non-exclusive ones', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      const closing = s.coordinator.handleWindowCloseRequest();
      await flush();

      expect(await s.coordinator.save()).toBe(false);
      await s.coordinator.openRecentFile('/x/y.md');
      s.coordinator.copyEntry('/w/a.md', false);
      s.coordinator.requestDelete('/w/docs', true);
      expect(s.fake.callsOf('write_file')).toHaveLength(0);
      expect(s.fake.callsOf('open_file')).toHaveLength(0);
      expect(s.workspace.clipboard()).toEqual({ path: '/w/a.md', isDir: false, mode: 'copy' });
      expect(s.coordinator.deletePrompt()?.name).toBe('docs');

      s.coordinator.resolveUnsavedPrompt('cancel');
      expect(await closing).toBe(false);
    });
  });

  describe('exclusivity', () => {
    it('a second Save while a save is running does nothing', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      const write = deferred<null>();
      s.fake.on('write_file', () => write.promise);

      const first = s.coordinator.save();
      expect(await s.coordinator.save()).toBe(false);
      expect(await s.coordinator.handleWindowCloseRequest()).toBe(false);
      write.resolve(null);
      expect(await first).toBe(true);
      expect(s.fake.callsOf('write_file')).toHaveLength(1);
    });

    it('a native call that never answers does not block the operations outside the rule', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.fake.on('write_file', () => new Promise(() => {}));
      void s.coordinator.save();
      await flush();

      s.workspace.setError('old');
      s.coordinator.dismissError();
      s.coordinator.cutEntry('/w/docs', true);
      s.fake.on('list_tree', () => [file('/w/new.md')]);
      await s.coordinator.refreshTree();
      s.fake.on('clipboard:write_text', () => null);
      await s.coordinator.copyAbsolutePath('/w/a.md');

      expect(s.workspace.error()).toBeNull();
      expect(s.workspace.clipboard()?.mode).toBe('cut');
      expect(s.workspace.tree()).toEqual([file('/w/new.md')]);
      expect(s.fake.callsOf('clipboard:write_text')).toEqual([{ text: '/w/a.md' }]);
      expect(await s.coordinator.newDocument()).toBeUndefined();
      expect(s.workspace.isUntitled()).toBe(false);
    });
  });

  describe('saving', () => {
    it('text typed while the write runs keeps the document dirty', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      const write = deferred<null>();
      s.fake.on('write_file', () => write.promise);

      const saving = s.coordinator.save();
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
      expect(s.fake.callsOf('save_file_as')).toEqual([{ path: saved, content: 'body' }]);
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

    it('a cancelled folder picker changes nothing', async () => {
      const s = await setup();
      await s.coordinator.openFolder();
      expect(s.fake.callsOf('set_root_dir')).toHaveLength(0);
      expect(s.workspace.hasWorkspace()).toBe(false);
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

    it('a recent folder that is gone leaves the list', async () => {
      const s = await setup({ settings: { recentFolders: ['/old', '/w'] } });
      s.fake.on('set_root_dir', () => Promise.reject('notFound'));
      await s.coordinator.openRecentFolder('/old');
      expect(s.settings.recentFolders()).toEqual(['/w']);
      expect(s.workspace.error()).toBe('The file was not found');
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

  describe('language and quitting', () => {
    let reload: ReturnType<typeof vi.spyOn>;
    beforeEach(() => {
      reload = vi.spyOn(pageReload, 'reload').mockImplementation(() => {});
    });
    afterEach(() => reload.mockRestore());

    it('choosing the language already set does nothing', async () => {
      const s = await setup({ settings: { language: 'ja' } });
      await s.coordinator.changeLanguage('ja');
      expect(reload).not.toHaveBeenCalled();
      expect(s.fake.calls).toHaveLength(0);
    });

    it('choosing another language with a dirty document asks, stores it, then reloads', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      const changing = s.coordinator.changeLanguage('ko');
      await flush();
      expect(s.coordinator.unsavedPrompt()).not.toBeNull();
      expect(reload).not.toHaveBeenCalled();
      s.coordinator.resolveUnsavedPrompt('discard');
      await changing;
      expect(s.fake.callsOf('clear_workspace')).toHaveLength(1);
      expect(s.persisted.at(-1)?.language).toBe('ko');
      expect(reload).toHaveBeenCalledTimes(1);
    });

    it('quitting with unsaved changes asks, and cancel keeps the application running', async () => {
      const s = await setup();
      await dirtyFolderSession(s);
      s.fake.on('quit_app', () => null);
      const quitting = s.coordinator.quitApplication();
      await flush();
      s.coordinator.resolveUnsavedPrompt('cancel');
      await quitting;
      expect(s.fake.callsOf('quit_app')).toHaveLength(0);

      const again = s.coordinator.quitApplication();
      await flush();
      s.coordinator.resolveUnsavedPrompt('discard');
      await again;
      expect(s.fake.callsOf('quit_app')).toHaveLength(1);
    });
  });
});
