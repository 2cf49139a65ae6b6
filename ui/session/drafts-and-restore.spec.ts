import { TestBed } from '@angular/core/testing';
import { flush } from '../testing/fake-native-bridge';
import { DRAFT_DELAY_MS, DraftKeeper } from './draft-keeper';
import { fakeDisk } from './testing/disk-fixture';
import { TREE, setup } from './testing/session-fixture';

/** Moves the fake clock past the draft delay and lets the writes it started finish. */
async function afterDraftDelay(): Promise<void> {
  await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS);
  await TestBed.inject(DraftKeeper).idle();
}

async function typed(s: Awaited<ReturnType<typeof setup>>, text: string): Promise<void> {
  s.editor.setContent(text);
  TestBed.tick();
  await flush();
}

describe('drafts of unsaved edits', () => {
  afterEach(() => vi.useRealTimers());

  it('a draft follows the typing within a second, with its path, and goes with the save', async () => {
    const s = await setup();
    const disk = fakeDisk(s, { '/d/a.md': 'saved' });
    await s.coordinator.openRecentFile('/d/a.md');
    vi.useFakeTimers();
    await typed(s, 'saved and more');
    expect(disk.drafts.size).toBe(0); // never on the keystroke itself
    await afterDraftDelay();
    expect([...disk.drafts.values()]).toEqual([{ content: 'saved and more', meta: { path: '/d/a.md' } }]);
    await s.coordinator.save();
    TestBed.tick();
    await TestBed.inject(DraftKeeper).idle();
    expect(disk.drafts.size).toBe(0);
  });

  it('a burst of keys with no pause is in the draft within a second, not only its first key', async () => {
    const s = await setup();
    const disk = fakeDisk(s, { '/d/a.md': 'saved' });
    await s.coordinator.openRecentFile('/d/a.md');
    vi.useFakeTimers();
    await typed(s, 'saved T');
    // The editor holds keys it reads back only when they pause; they keep coming.
    let live = 'saved T';
    s.editor.setPendingText(() => s.editor.setContent(live));
    live = 'saved The quick';
    await afterDraftDelay();
    expect([...disk.drafts.values()].map((d) => d.content)).toEqual(['saved The quick']);
    live = 'saved The quick brown fox';
    s.editor.setPendingText(() => s.editor.setContent(live));
    TestBed.tick();
    await afterDraftDelay();
    expect([...disk.drafts.values()].map((d) => d.content)).toEqual(['saved The quick brown fox']);
  });

  it('Untitled gets a draft too; a draft never holds the text of the document that came after', async () => {
    const s = await setup();
    const disk = fakeDisk(s, { '/d/a.md': 'file text' });
    await s.coordinator.newDocument();
    vi.useFakeTimers();
    await typed(s, 'untitled text');
    // Discarded before its draft was due: the file opened next must not land under its key.
    const opening = s.coordinator.openRecentFile('/d/a.md');
    await flush();
    s.coordinator.resolveUnsavedPrompt('discard');
    await opening;
    await typed(s, 'file text, edited');
    await afterDraftDelay();
    expect([...disk.drafts.values()]).toEqual([{ content: 'file text, edited', meta: { path: '/d/a.md' } }]);

    const untitled = s.coordinator.newDocument();
    await flush();
    s.coordinator.resolveUnsavedPrompt('discard');
    await untitled;
    TestBed.tick();
    await TestBed.inject(DraftKeeper).idle();
    expect(disk.drafts.size).toBe(0); // discarded edits leave no draft
    await typed(s, 'fresh');
    await afterDraftDelay();
    expect([...disk.drafts.values()]).toEqual([{ content: 'fresh', meta: { path: null } }]);
  });

  it('a draft that comes due after the session is torn down is never written', async () => {
    const s = await setup();
    const disk = fakeDisk(s, { '/d/a.md': 'saved' });
    await s.coordinator.openRecentFile('/d/a.md');
    vi.useFakeTimers();
    await typed(s, 'typed at the end');
    TestBed.resetTestingModule();
    await vi.advanceTimersByTimeAsync(DRAFT_DELAY_MS * 2);
    expect(disk.drafts.size).toBe(0);
    expect(s.fake.callsOf('drafts:write')).toEqual([]);
  });

  it('at start each draft is offered; Restore opens it as unsaved edits of its file, a corrupt one is named', async () => {
    const s = await setup();
    const disk = fakeDisk(s, { '/d/a.md': 'on disk' });
    const info = { key: 'abc', meta: { path: '/d/a.md' }, savedAtMs: 1, size: 6 };
    s.fake
      .on('drafts:list', () => ({ drafts: [info], corrupt: [{ key: 'bad', movedTo: '/data/bad.draft.corrupt', reason: 'checksum' }] }))
      .on('drafts:read', () => ({ ...info, content: 'edited' }));
    await s.coordinator.restoreSession();
    expect(s.workspace.error()).toContain('/data/bad.draft.corrupt');
    expect(s.coordinator.draftOffers()).toEqual([info]);
    await s.coordinator.restoreDraft(info);
    expect(s.workspace.activePath()).toBe('/d/a.md');
    expect(s.editor.content()).toBe('edited');
    expect(s.editor.isDirty()).toBe(true);
    expect(s.coordinator.draftOffers()).toEqual([]);
    expect(disk.files.get('/d/a.md')!.content).toBe('on disk');
  });

  it('a draft that turns out corrupt when read is reported and never loaded', async () => {
    const s = await setup();
    fakeDisk(s);
    const info = { key: 'abc', meta: null, savedAtMs: 1, size: 6 };
    s.fake.on('drafts:list', () => ({ drafts: [info], corrupt: [] })).on('drafts:read', () => Promise.reject('draftCorrupt: checksum'));
    await s.coordinator.restoreSession();
    await s.coordinator.restoreDraft(info);
    expect(s.workspace.hasDocument()).toBe(false);
    expect(s.workspace.error()).toContain('checksum');
  });
});

describe('session restore', () => {
  const place = { folder: '/w', file: '/w/a.md', line: 4, column: 2, scrollProgress: 0.25 };

  it('reopens the folder, the document and its place', async () => {
    const s = await setup({ settings: { lastSession: place } });
    fakeDisk(s, { '/w/a.md': 'text\n'.repeat(10) });
    s.fake.on('set_root_dir', (a) => ({ root: a['path'], tree: TREE }));
    await s.coordinator.restoreSession();
    expect(s.workspace.rootPath()).toBe('/w');
    expect(s.workspace.activePath()).toBe('/w/a.md');
    expect(s.editor.place()).toEqual({ line: 4, column: 2, scrollProgress: 0.25 });
  });

  it.each([
    { name: 'a folder that is gone', settings: { lastSession: place }, gone: true },
    { name: 'restore switched off', settings: { lastSession: place, restoreSession: false }, gone: false },
  ])('$name: the welcome page, without a word', async ({ settings, gone }) => {
    const s = await setup({ settings });
    fakeDisk(s);
    s.fake.on('set_root_dir', () => (gone ? Promise.reject('resolveFailed: No such file or directory') : { root: '/w', tree: TREE }));
    await s.coordinator.restoreSession();
    expect(s.workspace.hasWorkspace()).toBe(false);
    expect(s.workspace.error()).toBeNull();
  });

  it('the place is remembered as the session moves, once the start has restored', async () => {
    const s = await setup();
    fakeDisk(s, { '/d/a.md': 'x' });
    await s.coordinator.restoreSession();
    await s.coordinator.openRecentFile('/d/a.md');
    TestBed.tick();
    expect(s.settings.lastSession()).toEqual({ folder: null, file: '/d/a.md', line: 1, column: 1, scrollProgress: 0 });
  });
});
