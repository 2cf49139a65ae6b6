import { TestBed } from '@angular/core/testing';
import { deferred, flush } from '../testing/fake-native-bridge';
import { Setup, TREE, file, setup } from './testing/session-fixture';

describe('folder session', () => {
  describe('opening a folder', () => {
    it('a cancelled folder picker changes nothing', async () => {
      const s = await setup();
      await s.coordinator.openFolder();
      expect(s.fake.callsOf('set_root_dir')).toHaveLength(0);
      expect(s.workspace.hasWorkspace()).toBe(false);
    });

    it('a recent folder that is gone leaves the list', async () => {
      const s = await setup({ settings: { recentFolders: ['/old', '/w'] } });
      s.fake.on('set_root_dir', () => Promise.reject('notFound'));
      await s.coordinator.openRecentFolder('/old');
      expect(s.settings.recentFolders()).toEqual(['/w']);
      expect(s.workspace.error()).toBe('The file was not found');
    });
  });

  describe('the tree', () => {
    it('a refresh reports a failed listing and keeps the tree; the listing after a change stays quiet', async () => {
      const s = await setup();
      s.fake.on('dialog:open', () => '/w');
      await s.coordinator.openFolder();
      s.fake.on('list_tree', () => Promise.reject('listFailed: Permission denied (os error 13)'));

      await s.coordinator.refreshTree();
      expect(s.workspace.error()).not.toBeNull();
      expect(s.workspace.tree()).toBe(TREE);

      s.coordinator.dismissError();
      s.fake.on('create_dir', () => null);
      expect(await s.coordinator.createFolder('new')).toBe(true);
      expect(s.workspace.error()).toBeNull();
      expect(s.workspace.tree()).toBe(TREE);

      s.fake.on('list_tree', () => [file('/w/new.md')]);
      await s.coordinator.refreshTree();
      expect(s.workspace.tree()).toEqual([file('/w/new.md')]);
    });

    it('a listing that outlives its folder session is dropped without a word', async () => {
      const cases: { name: string; end: (s: Setup) => Promise<unknown>; root: string | null }[] = [
        { name: 'Close Folder', end: (s) => s.coordinator.closeFolder(), root: null },
        { name: 'a single file', end: (s) => s.coordinator.openRecentFile('/x/one.md'), root: null },
        { name: 'another folder', end: (s) => s.coordinator.openRecentFolder('/v'), root: '/v' },
      ];
      for (const c of cases) {
        for (const answer of ['noWorkspace', 'tree'] as const) {
          TestBed.resetTestingModule();
          const s = await setup();
          await s.coordinator.openRecentFolder('/w');
          const listing = deferred<unknown>();
          s.fake.on('list_tree', () => listing.promise);

          const refreshing = s.coordinator.refreshTree();
          await flush();
          await c.end(s);
          if (answer === 'tree') listing.resolve([file('/w/stale.md')]);
          else listing.reject('noWorkspace');
          await refreshing;

          expect([c.name, answer, s.workspace.error()]).toEqual([c.name, answer, null]);
          expect(s.workspace.rootPath()).toBe(c.root);
          expect(s.workspace.tree()).toEqual(c.root === null ? [] : TREE);
        }
      }
    });

    it('without an open folder a refresh lists nothing', async () => {
      const s = await setup();
      await s.coordinator.refreshTree();
      expect(s.fake.callsOf('list_tree')).toHaveLength(0);
    });
  });
});
