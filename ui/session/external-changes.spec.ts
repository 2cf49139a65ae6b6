import { TestBed } from '@angular/core/testing';
import { flush } from '../testing/fake-native-bridge';
import { fakeDisk } from './testing/disk-fixture';
import { setup } from './testing/session-fixture';

/** A single-file session on /d/a.md, the watch on its folder running. */
async function openedFile(content = 'one\ntwo\n') {
  const s = await setup();
  const disk = fakeDisk(s, { '/d/a.md': content, '/d/b.md': 'other' });
  await s.coordinator.openRecentFile('/d/a.md');
  TestBed.tick();
  await flush();
  return { s, disk };
}

describe('the open document against its file on disk', () => {
  it('a single file is watched through its folder, not recursively, and only its own changes count', async () => {
    const { s, disk } = await openedFile();
    expect(disk.watches).toHaveLength(1);
    expect(disk.watches[0]).toMatchObject({ path: '/d', recursive: false });
    disk.write('/d/b.md', 'changed');
    await disk.notify('modify', '/d/b.md');
    expect(s.fake.callsOf('stat_file')).toHaveLength(1); // the one taken at load
  });

  it.each([
    { name: 'a clean document reloads', dirty: false, disk: 'zero\none\ntwo\n', content: 'zero\none\ntwo\n', conflict: false, notice: 'reloaded' },
    { name: 'unsaved edits raise the bar and stay', dirty: true, disk: 'zero\n', content: 'mine', conflict: true, notice: null },
    { name: 'a touch with the same bytes is no change', dirty: false, disk: 'one\ntwo\n', content: 'one\ntwo\n', conflict: false, notice: null },
  ])('$name', async (row) => {
    const { s, disk } = await openedFile();
    if (row.dirty) s.editor.setContent('mine');
    disk.write('/d/a.md', row.disk);
    await disk.notify('modify', '/d/a.md');
    expect(s.editor.content()).toBe(row.content);
    expect(s.editor.isDirty()).toBe(row.dirty);
    expect(s.coordinator.diskConflict()).toBe(row.conflict);
    expect(s.coordinator.diskNotice()).toBe(row.notice);
  });

  it('"Reload" asks about the edits first; discarding them shows the disk version', async () => {
    const { s, disk } = await openedFile();
    s.editor.setContent('mine');
    disk.write('/d/a.md', 'theirs');
    await disk.notify('modify', '/d/a.md');
    const reload = s.coordinator.reloadFromDisk();
    await flush();
    expect(s.coordinator.unsavedPrompt()).not.toBeNull();
    s.coordinator.resolveUnsavedPrompt('discard');
    await reload;
    expect(s.editor.content()).toBe('theirs');
    expect(s.editor.isDirty()).toBe(false);
    expect(s.coordinator.diskConflict()).toBe(false);
  });

  it('"Keep my version" keeps the edits, and the save after it does not ask again', async () => {
    const { s, disk } = await openedFile();
    s.editor.setContent('mine');
    disk.write('/d/a.md', 'theirs');
    await disk.notify('modify', '/d/a.md');
    await s.coordinator.keepMyVersion();
    expect(s.coordinator.diskConflict()).toBe(false);
    expect(await s.coordinator.save()).toBe(true);
    expect(disk.files.get('/d/a.md')!.content).toBe('mine');
  });

  it('a save over a file changed since it was loaded asks: Cancel writes nothing, Overwrite writes', async () => {
    const { s, disk } = await openedFile();
    s.editor.setContent('mine');
    disk.write('/d/a.md', 'theirs'); // no event: the save itself must notice
    for (const [overwrite, expected] of [[false, 'theirs'], [true, 'mine']] as const) {
      const saving = s.coordinator.save();
      await flush();
      expect(s.coordinator.overwritePrompt()).toEqual({ fileName: 'a.md' });
      s.coordinator.resolveOverwrite(overwrite);
      expect(await saving).toBe(overwrite);
      expect(disk.files.get('/d/a.md')!.content).toBe(expected);
    }
    expect(s.editor.isDirty()).toBe(false);
  });

  it('Ruvo\'s own saves never raise the alarm, also in quick succession', async () => {
    const { s, disk } = await openedFile();
    for (const text of ['first', 'second', 'third']) {
      s.editor.setContent(text);
      expect(await s.coordinator.save()).toBe(true);
    }
    await disk.notify('modify', '/d/a.md');
    expect(s.coordinator.diskConflict()).toBe(false);
    expect(s.coordinator.diskNotice()).toBeNull();
    expect(s.fake.callsOf('read_file')).toHaveLength(0);
    expect(s.editor.content()).toBe('third');
  });

  it('a file deleted on disk stays open as unsaved; Save writes it back at its path', async () => {
    const { s, disk } = await openedFile();
    disk.files.delete('/d/a.md');
    await disk.notify('remove', '/d/a.md');
    expect(s.workspace.activePath()).toBe('/d/a.md');
    expect(s.editor.content()).toBe('one\ntwo\n');
    expect(s.editor.isDirty()).toBe(true);
    expect(s.coordinator.diskNotice()).toBe('deleted');
    expect(await s.coordinator.save()).toBe(true);
    expect(s.coordinator.overwritePrompt()).toBeNull();
    expect(disk.files.get('/d/a.md')!.content).toBe('one\ntwo\n');
    expect(s.editor.isDirty()).toBe(false);
  });
});
