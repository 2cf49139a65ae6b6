import { deferred, flush } from '../testing/fake-native-bridge';
import { UnsavedAnswer } from './session-gate';
import { pageReload } from './workspace-coordinator';
import { TestBed } from '@angular/core/testing';
import { Setup, dirtyFolderSession, file, setup } from './testing/session-fixture';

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

      expect(s.fake.callsOf('write_file')).toEqual([{ path: '/w/a.md', content: 'edited', reason: 'save' }]);
      expect(s.workspace.activePath()).toBe('/elsewhere/b.md');
      expect(s.workspace.rootPath()).toBeNull();
    });

    it('a new document from Preview view opens in split view; the other views stay', async () => {
      for (const [before, after] of [['preview', 'split'], ['editor', 'editor'], ['split', 'split']] as const) {
        const s = await setup();
        s.settings.setViewMode(before);
        await s.coordinator.newDocument();
        expect(s.settings.viewMode(), before).toBe(after);
        TestBed.resetTestingModule();
      }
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

  describe('pickers that fail', () => {
    it('end the action with the failure shown, also inside the answer "save"', async () => {
      const cases: { name: string; run: (s: Setup) => Promise<unknown>; answer: UnsavedAnswer }[] = [
        { name: 'open file', run: (s) => s.coordinator.openFile(), answer: 'discard' },
        { name: 'open folder', run: (s) => s.coordinator.openFolder(), answer: 'discard' },
        { name: 'save as', run: (s) => s.coordinator.saveAs(), answer: 'cancel' },
        { name: 'save in the unsaved question', run: (s) => s.coordinator.openRecentFile('/x/y.md'), answer: 'save' },
      ];
      for (const c of cases) {
        TestBed.resetTestingModule();
        const s = await setup();
        await s.coordinator.newDocument();
        s.editor.setContent('draft');
        const refuse = () => Promise.reject('dialog refused: no portal');
        s.fake.on('dialog:open', refuse).on('dialog:save', refuse);

        const running = c.run(s);
        await flush();
        if (s.coordinator.unsavedPrompt() !== null) s.coordinator.resolveUnsavedPrompt(c.answer);
        await expect(running).resolves.not.toThrow();
        expect([c.name, s.workspace.error()]).toEqual([c.name, 'dialog refused: no portal']);
        expect(s.workspace.isUntitled()).toBe(true);
        expect(s.editor.content()).toBe('draft');
        expect(s.fake.callsOf('open_file')).toHaveLength(0);
        expect(s.coordinator.transitioning()).toBe(false);
      }
    });
  });

  describe('paths the system asks to open', () => {
    it('opens a folder as a folder session and names a path it cannot open', async () => {
      const cases: {
        path: string;
        file: () => unknown;
        folder?: () => unknown;
        root: string | null;
        active: string | null;
        error: string | null;
      }[] = [
        { path: '/d/a.md', file: () => ({ path: '/d/a.md', content: '# A' }), root: null, active: '/d/a.md', error: null },
        { path: '/d/notes', file: () => Promise.reject('notFound'), root: '/d/notes', active: null, error: null },
        {
          path: '/d/gone',
          file: () => Promise.reject('resolveFailed: No such file or directory (os error 2)'),
          root: null,
          active: null,
          error: 'Could not open /d/gone: No such file or directory (os error 2)',
        },
        {
          path: '/d/pipe',
          file: () => Promise.reject('notFound'),
          folder: () => Promise.reject('notAFolder'),
          root: null,
          active: null,
          error: '/d/pipe is neither a file nor a folder',
        },
        {
          path: '/d/tool.exe',
          file: () => Promise.reject('unsupported'),
          root: null,
          active: null,
          error: 'Unsupported file type (.md / .markdown / .txt)',
        },
      ];
      for (const c of cases) {
        TestBed.resetTestingModule();
        const s = await setup();
        s.fake.on('open_file', c.file);
        if (c.folder) s.fake.on('set_root_dir', c.folder);

        await s.coordinator.openRequestedPath(c.path);
        expect([c.path, s.workspace.rootPath(), s.workspace.activePath(), s.workspace.error()]).toEqual([
          c.path,
          c.root,
          c.active,
          c.error,
        ]);
        const triedFolder = c.folder !== undefined || c.root !== null;
        expect(s.fake.callsOf('set_root_dir')).toEqual(triedFolder ? [{ path: c.path }] : []);
      }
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
