import { TestBed } from '@angular/core/testing';
import { flush } from '../testing/fake-native-bridge';
import { FULL_WALK_FROM, LiveTree } from './live-tree';
import { fakeDisk } from './testing/disk-fixture';
import { TREE, dir, file, setup } from './testing/session-fixture';

async function folderOpen() {
  const s = await setup();
  const disk = fakeDisk(s);
  s.fake.on('dialog:open', () => '/w');
  await s.coordinator.openFolder();
  TestBed.tick();
  await flush();
  return { s, disk, live: TestBed.inject(LiveTree) };
}

describe('the tree following the disk', () => {
  it('the folder is watched recursively, and a change lists only its folder', async () => {
    const { s, disk } = await folderOpen();
    expect(disk.watches[0]).toMatchObject({ path: '/w', recursive: true });
    s.workspace.expandDir('/w/docs');
    s.workspace.setSelectedDir('/w/docs');
    s.fake.on('list_folder', (a) => (a['path'] === '/w/docs' ? [file('/w/docs/a.md'), file('/w/docs/b.md')] : []));
    await disk.notify('create', '/w/docs/b.md');
    expect(s.fake.callsOf('list_folder')).toEqual([{ path: '/w/docs', recursive: false }]);
    expect(s.fake.callsOf('list_tree')).toHaveLength(0);
    expect(s.workspace.tree()[0].children.map((n) => n.name)).toEqual(['a.md', 'b.md']);
    expect(s.workspace.tree()[1]).toBe(TREE[1]);
    expect(s.workspace.expandedDirs().has('/w/docs')).toBe(true);
    expect(s.workspace.selectedDir()).toBe('/w/docs');
  });

  it('a new folder is listed whole; a folder that went drops the selection inside it', async () => {
    const { s, disk } = await folderOpen();
    s.workspace.setSelectedDir('/w/docs');
    s.fake.on('list_folder', (a) =>
      a['recursive'] ? [file('/w/new/n.md')] : [dir('/w/new'), file('/w/a.md'), file('/w/notes.final')],
    );
    await disk.notify('create', '/w/new', '/w/new/n.md');
    await disk.notify('remove', '/w/docs');
    expect(s.workspace.tree()).toEqual([dir('/w/new', [file('/w/new/n.md')]), file('/w/a.md'), file('/w/notes.final')]);
    expect(s.workspace.selectedDir()).toBeNull();
  });

  it('many folders at once (a checkout) walk the tree once instead', async () => {
    const { s, disk } = await folderOpen();
    s.fake.on('list_folder', () => []);
    const paths = Array.from({ length: FULL_WALK_FROM }, (_, i) => `/w/docs/d${i}/f.md`);
    s.workspace.setTree([dir('/w/docs', Array.from({ length: FULL_WALK_FROM }, (_, i) => dir(`/w/docs/d${i}`)))]);
    await disk.notify('create', ...paths);
    expect(s.fake.callsOf('list_tree')).toHaveLength(1);
    expect(s.fake.callsOf('list_folder')).toHaveLength(0);
  });

  it('an entry operation of Ruvo\'s own refreshes once, not again for its watch events', async () => {
    const { s, disk } = await folderOpen();
    s.fake.on('list_folder', () => []).on('create_dir', () => null);
    expect(await s.coordinator.createFolder('made')).toBe(true);
    const walks = s.fake.callsOf('list_tree').length;
    await disk.notify('create', '/w/made');
    expect(s.fake.callsOf('list_tree')).toHaveLength(walks);
    expect(s.fake.callsOf('list_folder')).toHaveLength(0);
  });

  it('a lost batch of changes (overflow) walks the tree again', async () => {
    const { s, disk } = await folderOpen();
    await disk.notify('other');
    expect(s.fake.callsOf('list_tree')).toHaveLength(1);
  });
});
