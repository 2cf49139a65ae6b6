import { TestBed } from '@angular/core/testing';
import { flush } from '../testing/fake-native-bridge';
import { AUTOSAVE_DELAY_MS } from './autosave';
import { fakeDisk } from './testing/disk-fixture';
import { setup } from './testing/session-fixture';

async function edit(s: Awaited<ReturnType<typeof setup>>, text: string): Promise<void> {
  s.editor.setContent(text);
  TestBed.tick();
  await flush();
}

describe('autosave', () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    { name: 'on: a named document is saved a second after the last keystroke', autosave: true, untitled: false, saved: ['typed'] },
    { name: 'off: nothing is saved', autosave: false, untitled: false, saved: [] },
    { name: 'on: Untitled is never saved to disk', autosave: true, untitled: true, saved: [] },
  ])('$name', async ({ autosave, untitled, saved }) => {
    const s = await setup({ settings: { autosave } });
    const disk = fakeDisk(s, { '/d/a.md': 'start' });
    if (untitled) await s.coordinator.newDocument();
    else await s.coordinator.openRecentFile('/d/a.md');
    vi.useFakeTimers();
    const writes = () => s.fake.callsOf('write_file').map((a) => a['content']);
    await edit(s, 'typ');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS / 2);
    await edit(s, 'typed'); // the delay starts again
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS - 1);
    await flush();
    expect(writes()).toEqual([]); // a second after the first keystroke, not yet after the last
    await vi.advanceTimersByTimeAsync(1);
    await flush();
    expect(writes()).toEqual(saved);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_DELAY_MS * 5);
    expect(writes()).toEqual(saved); // and nothing more later
    if (saved.length > 0) {
      expect(disk.files.get('/d/a.md')!.content).toBe('typed');
      expect(s.editor.isDirty()).toBe(false);
    }
  });

  it('the window losing focus saves at once', async () => {
    const s = await setup({ settings: { autosave: true } });
    fakeDisk(s, { '/d/a.md': 'start' });
    await s.coordinator.openRecentFile('/d/a.md');
    await edit(s, 'before the blur');
    s.coordinator.windowBlurred();
    await flush();
    expect(s.fake.callsOf('write_file').map((a) => a['content'])).toEqual(['before the blur']);
  });
});
