import { TestBed } from '@angular/core/testing';
import { flush } from '../testing/fake-native-bridge';
import { fakeDisk } from './testing/disk-fixture';
import { setup } from './testing/session-fixture';

/**
 * The editor reads a long document back after the frame that shows a key; until then
 * only it knows the key. Every write and every decision about unsaved text must see it.
 */
async function keyNotReadBack() {
  const s = await setup();
  const disk = fakeDisk(s, { '/d/a.md': 'one\n', '/d/b.md': 'other' });
  await s.coordinator.openRecentFile('/d/a.md');
  TestBed.tick();
  await flush();
  let reads = 0;
  s.editor.setPendingText(() => {
    reads++;
    s.editor.setContent('one\nx');
  });
  return { s, disk, reads: () => reads };
}

describe('keys the editor has not read back yet', () => {
  it.each([
    {
      name: 'a save writes them',
      act: async ({ s }: Awaited<ReturnType<typeof keyNotReadBack>>) => {
        expect(await s.coordinator.save()).toBe(true);
        expect(s.fake.callsOf('write_file').map((call) => call['content'])).toEqual(['one\nx']);
        expect(s.editor.isDirty()).toBe(false);
      },
    },
    {
      name: 'a change on disk raises the bar instead of reloading over them',
      act: async ({ s, disk }: Awaited<ReturnType<typeof keyNotReadBack>>) => {
        disk.write('/d/a.md', 'theirs');
        await disk.notify('modify', '/d/a.md');
        expect(s.coordinator.diskConflict()).toBe(true);
        expect(s.editor.content()).toBe('one\nx');
      },
    },
    {
      name: 'leaving the document asks about them',
      act: async ({ s }: Awaited<ReturnType<typeof keyNotReadBack>>) => {
        void s.coordinator.openRecentFile('/d/b.md');
        await flush();
        expect(s.coordinator.unsavedPrompt()).toEqual({ fileName: 'a.md' });
      },
    },
  ])('$name', async ({ act }) => {
    const session = await keyNotReadBack();
    await act(session);
    expect(session.reads()).toBe(1);
  });

  it('text set from outside drops the read of older keys', async () => {
    const { s, reads } = await keyNotReadBack();
    s.editor.setContent('restored');
    s.editor.sync();
    expect(reads()).toBe(0);
    expect(s.editor.content()).toBe('restored');
  });
});
