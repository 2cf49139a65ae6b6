import { TestBed } from '@angular/core/testing';
import { HISTORY_FAILED_EVENT } from '../../bridge/history-commands';
import { VersionInfo } from '../../bridge/wire-records';
import { deferred, flush } from '../../testing/fake-native-bridge';
import { AUTOSAVE_DELAY_MS } from '../../session/autosave';
import { fakeDisk } from '../../session/testing/disk-fixture';
import { setup } from '../../session/testing/session-fixture';
import { relativeTime, sizeLabel } from '../dialogs/local-history-dialog.component';
import { LocalHistory } from './local-history';

const version = (id: number, reason: VersionInfo['reason'] = 'save'): VersionInfo => ({ id, timeMs: 1000 * id, size: 3, hash: `h${id}`, reason });

async function opened(options: Parameters<typeof setup>[0] = {}) {
  const s = await setup(options);
  const disk = fakeDisk(s, { '/d/a.md': 'one\ntwo\n', '/d/b.md': 'other' });
  await s.coordinator.openRecentFile('/d/a.md');
  TestBed.tick();
  await flush();
  const history = TestBed.inject(LocalHistory);
  return { s, disk, history };
}

describe('what each write tells the local history', () => {
  it.each([
    { name: 'a save', act: 'save', reason: 'save' },
    { name: 'a save of text restored from a draft', act: 'draft', reason: 'draft' },
    { name: 'a save the user let replace a newer file', act: 'overwrite', reason: 'overwrite' },
  ])('$name', async ({ act, reason }) => {
    const { s, disk } = await opened();
    if (act === 'draft') {
      const info = { key: 'abc', meta: { path: '/d/a.md' }, savedAtMs: 1, size: 6 };
      s.fake.on('drafts:read', () => ({ ...info, content: 'from the draft' }));
      await s.coordinator.restoreDraft(info);
    } else {
      s.editor.setContent('mine');
    }
    if (act === 'overwrite') disk.write('/d/a.md', 'theirs');
    const saving = s.coordinator.save();
    await flush();
    if (act === 'overwrite') s.coordinator.resolveOverwrite(true);
    expect(await saving).toBe(true);
    expect(s.fake.callsOf('write_file').map((a) => a['reason'])).toEqual([reason]);
    // The next save is an ordinary one again.
    s.editor.setContent('again');
    await s.coordinator.save();
    expect(s.fake.callsOf('write_file').at(-1)!['reason']).toBe('save');
  });

  it('an autosave says so', async () => {
    const { s } = await opened({ settings: { autosave: true } });
    s.editor.setContent('typed');
    await new Promise((resolve) => setTimeout(resolve, AUTOSAVE_DELAY_MS + 200));
    expect(s.fake.callsOf('write_file').map((a) => a['reason'])).toEqual(['autosave']);
  });

  it.each([
    { name: 'a clean document reloaded from disk', dirty: false, disk: 'zero\n', kept: ['one\ntwo\n'] },
    { name: 'unsaved edits under the bar', dirty: true, disk: 'zero\n', kept: ['one\ntwo\n'] },
    { name: 'a touch that keeps the bytes', dirty: false, disk: 'one\ntwo\n', kept: [] },
  ])('another program changed the file: $name keeps the text that was loaded', async (row) => {
    const { s, disk } = await opened();
    if (row.dirty) s.editor.setContent('mine');
    disk.write('/d/a.md', row.disk);
    await disk.notify('modify', '/d/a.md');
    expect(s.fake.callsOf('history:keep')).toEqual(row.kept.map((content) => ({ path: '/d/a.md', content })));
  });
});

describe('the Local History panel', () => {
  it('lists the versions, shows one, and restores it as unsaved text without writing', async () => {
    const { s, history } = await opened();
    s.fake
      .on('history:list', () => ({ versions: [version(2), version(1, 'autosave')], corrupt: [] }))
      .on('history:read', (a) => ({ ...version(a['id'] as number), content: `version ${a['id']}` }));
    expect(history.canShow()).toBe(true);
    await history.open();
    expect(s.fake.callsOf('history:list')).toEqual([{ path: '/d/a.md' }]);
    expect(history.versions().map((v) => v.id)).toEqual([2, 1]);
    await history.choose(history.versions()[1]);
    expect(history.chosen()?.content).toBe('version 1');
    history.restore();
    expect(history.isOpen()).toBe(false);
    expect(s.editor.content()).toBe('version 1');
    expect(s.editor.isDirty()).toBe(true);
    expect(s.fake.callsOf('write_file')).toEqual([]);
  });

  it('names damaged versions it skipped, and reports a version that cannot be read', async () => {
    const { s, history } = await opened();
    s.fake
      .on('history:list', () => ({ versions: [version(1)], corrupt: [{ id: 2, reason: 'missing blob' }] }))
      .on('history:read', () => {
        throw 'historyCorrupt: hash mismatch';
      });
    await history.open();
    expect(s.workspace.error()).toContain('missing blob');
    await history.choose(version(1));
    expect(history.chosen()).toBeNull();
    expect(s.workspace.error()).toContain('hash mismatch');
  });

  it('removes a version and lists what is left', async () => {
    const { s, history } = await opened();
    let kept = [version(2), version(1)];
    s.fake
      .on('history:list', () => ({ versions: kept, corrupt: [] }))
      .on('history:read', (a) => ({ ...version(a['id'] as number), content: `version ${a['id']}` }))
      .on('history:remove', (a) => {
        kept = kept.filter((v) => v.id !== a['id']);
        return true;
      });
    await history.open();
    await history.choose(version(2));
    await history.remove(version(2));
    expect(s.fake.callsOf('history:remove')).toEqual([{ path: '/d/a.md', id: 2 }]);
    expect(history.versions().map((v) => v.id)).toEqual([1]);
    expect(history.chosen()).toBeNull();
  });

  it('a version chosen while the list reloads leaves the new list its answer', async () => {
    const { s, history } = await opened();
    let listing: Promise<unknown> | null = null;
    s.fake
      .on('history:list', () => listing ?? { versions: [version(2), version(1)], corrupt: [] })
      .on('history:read', (a) => ({ ...version(a['id'] as number), content: `version ${a['id']}` }))
      .on('history:remove', () => true);
    await history.open();
    const reloaded = deferred<unknown>();
    listing = reloaded.promise;
    const removing = history.remove(version(2));
    await flush();
    expect(history.loading()).toBe(true);
    await history.choose(version(1));
    reloaded.resolve({ versions: [version(1)], corrupt: [] });
    await removing;
    expect(history.versions().map((v) => v.id)).toEqual([1]);
    expect(history.loading()).toBe(false);
    expect(history.chosen()?.content).toBe('version 1');
  });

  it('closes when another document takes the editor', async () => {
    const { s, history } = await opened();
    s.fake.on('history:list', () => ({ versions: [version(1)], corrupt: [] }));
    await history.open();
    await s.coordinator.openRecentFile('/d/b.md');
    TestBed.tick();
    expect(history.isOpen()).toBe(false);
  });

  it('passes the settings to the native side and reports a failure to keep a version', async () => {
    const { s, history } = await opened();
    TestBed.tick();
    await flush();
    expect(s.fake.callsOf('history:configure').at(-1)).toEqual({ enabled: true, maxAgeDays: 30, maxPerFile: 50, maxTotalMb: 500 });
    s.settings.setLocalHistory({ enabled: false, maxPerFile: -3 });
    TestBed.tick();
    await flush();
    expect(s.fake.callsOf('history:configure').at(-1)).toEqual({ enabled: false, maxAgeDays: 30, maxPerFile: 50, maxTotalMb: 500 });
    expect(history.available).toBe(true);
    s.fake.emit(HISTORY_FAILED_EVENT, { path: '/d/a.md', error: 'historyWriteFailed: No space left on device' });
    expect(s.workspace.error()).toContain('No space left on device');
  });

  it('is absent in browser mode', async () => {
    const s = await setup({ desktop: false });
    await s.coordinator.newDocument();
    const history = TestBed.inject(LocalHistory);
    expect(history.available).toBe(false);
    expect(history.canShow()).toBe(false);
    expect(s.fake.callsOf('history:configure')).toEqual([]);
  });
});

describe('how a version is labelled', () => {
  it.each([
    { ago: 3_000, text: 'now' },
    { ago: 45_000, text: '45 seconds ago' },
    { ago: 3 * 60_000, text: '3 minutes ago' },
    { ago: 5 * 3_600_000, text: '5 hours ago' },
    { ago: 86_400_000, text: 'yesterday' },
  ])('$text', ({ ago, text }) => {
    expect(relativeTime(1_000_000_000_000 - ago, 1_000_000_000_000, 'en')).toBe(text);
  });

  it.each([
    { bytes: 812, text: '812 B' },
    { bytes: 14_200, text: '14.2 KB' },
    { bytes: 1_900_000, text: '1.9 MB' },
  ])('$text', ({ bytes, text }) => expect(sizeLabel(bytes, 'en')).toBe(text));
});
