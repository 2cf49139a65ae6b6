import { TestBed } from '@angular/core/testing';
import { TranslateLoader, TranslateService, provideTranslateService } from '@ngx-translate/core';
import { firstValueFrom, of } from 'rxjs';
import en from '../i18n/en.json';
import ja from '../i18n/ja.json';
import { FakeNativeBridge, deferred, flush } from '../testing/fake-native-bridge';
import { FileDialogs } from './file-dialogs';
import { NativeBridge } from './native-bridge';
import { SystemClipboard } from './system-clipboard';
import { OPEN_REQUEST_EVENT, SystemOpenService } from './system-open.service';
import { CLOSE_REQUESTED_EVENT, WindowService } from './window-service';

function setup(desktop = true) {
  const fake = new FakeNativeBridge();
  fake.isDesktop = desktop;
  const tables: Record<string, object> = { en, ja };
  TestBed.configureTestingModule({
    providers: [
      { provide: NativeBridge, useValue: fake },
      provideTranslateService({
        loader: { provide: TranslateLoader, useValue: { getTranslation: (lang: string) => of(tables[lang]) } },
        fallbackLang: 'en',
      }),
    ],
  });
  return fake;
}

describe('close protocol', () => {
  it('holds the close until the handler allows it, then destroys the window', async () => {
    const fake = setup().on('window:destroy', () => null);
    const window = TestBed.inject(WindowService);
    const answers = [false, true];
    const handler = vi.fn(async () => answers.shift()!);
    const remove = await window.installCloseGuard(handler);

    fake.emit(CLOSE_REQUESTED_EVENT);
    await flush();
    expect(fake.callsOf('window:destroy')).toHaveLength(0);
    expect(window.allowClose).toBe(false);

    fake.emit(CLOSE_REQUESTED_EVENT);
    await flush();
    expect(fake.callsOf('window:destroy')).toHaveLength(1);
    expect(window.allowClose).toBe(true);

    // Once allowed, a later request closes without asking again.
    fake.emit(CLOSE_REQUESTED_EVENT);
    await flush();
    expect(handler).toHaveBeenCalledTimes(2);
    expect(fake.callsOf('window:destroy')).toHaveLength(2);

    remove();
    expect(fake.listenerCount(CLOSE_REQUESTED_EVENT)).toBe(0);
  });

  it('quitApp allows the close before asking the native core to quit', async () => {
    const fake = setup().on('quit_app', () => null);
    const window = TestBed.inject(WindowService);
    await window.quitApp();
    expect(window.allowClose).toBe(true);
    expect(fake.callsOf('quit_app')).toHaveLength(1);
  });

  it('in a browser nothing is installed and quitting does nothing', async () => {
    const fake = setup(false);
    const window = TestBed.inject(WindowService);
    (await window.installCloseGuard(async () => true))();
    await window.quitApp();
    expect(fake.calls).toHaveLength(0);
    expect(fake.listenerCount(CLOSE_REQUESTED_EVENT)).toBe(0);
  });
});

describe('operating-system open requests', () => {
  it('drains at install and on every event, opening only the first path of each batch', async () => {
    const batches: unknown[] = [['/a.md', '/b.md'], [], ['/c.md']];
    const fake = setup().on('take_pending_open_paths', () => batches.shift() ?? []);
    const opened: string[] = [];
    await TestBed.inject(SystemOpenService).install((p) => opened.push(p));
    expect(opened).toEqual(['/a.md']);

    fake.emit(OPEN_REQUEST_EVENT);
    fake.emit(OPEN_REQUEST_EVENT);
    await flush();
    expect(opened).toEqual(['/a.md', '/c.md']);
    expect(fake.callsOf('take_pending_open_paths')).toHaveLength(3);
  });

  it.each([
    ['a failure', () => Promise.reject('lockPoisoned')],
    ['null', () => null],
    ['a list without texts', () => [42]],
  ])('treats %s as no pending paths', async (_, answer) => {
    setup().on('take_pending_open_paths', answer);
    const opened: string[] = [];
    await TestBed.inject(SystemOpenService).drain((p) => opened.push(p));
    expect(opened).toEqual([]);
  });

  it('in a browser installs nothing', async () => {
    const fake = setup(false);
    await TestBed.inject(SystemOpenService).install(() => {});
    expect(fake.calls).toHaveLength(0);
  });
});

describe('pickers and clipboard', () => {
  it.each([['/a.md', '/a.md'], [null, null], [['/a.md', '/b.md'], null], [{ path: '/a' }, null]])(
    'a picker answering %o yields %o',
    async (answer, expected) => {
      setup().on('dialog:open', () => answer).on('dialog:save', () => answer);
      const dialogs = TestBed.inject(FileDialogs);
      expect(await dialogs.pickFile([])).toEqual(expected);
      expect(await dialogs.pickFolder()).toEqual(expected);
      expect(await dialogs.pickSaveTarget('/w/Untitled.md', [])).toEqual(expected);
    },
  );

  it('hands the caller’s filters to the shell, and none to the folder picker', async () => {
    const fake = setup().on('dialog:open', () => null).on('dialog:save', () => null);
    const dialogs = TestBed.inject(FileDialogs);
    const filters = [{ name: 'Markdown', extensions: ['md'] }];
    await dialogs.pickFile(filters);
    await dialogs.pickFolder();
    await dialogs.pickSaveTarget('/w/Untitled.md', filters);
    expect(fake.callsOf('dialog:open')).toEqual([
      expect.objectContaining({ directory: false, multiple: false, filters }),
      expect.not.objectContaining({ filters: expect.anything() }),
    ]);
    expect(fake.callsOf('dialog:save')).toEqual([expect.objectContaining({ filters, defaultPath: '/w/Untitled.md' })]);
  });

  it.each([
    ['en', ['Open File', '_Open'], ['Open Folder', '_Open'], ['Save File', '_Save'], '_Cancel'],
    ['ja', ['ファイルを開く', '開く(_O)'], ['フォルダを開く', '開く(_O)'], ['ファイルを保存', '保存(_S)'], 'キャンセル(_C)'],
  ])('titles and labels the pickers in the UI language (%s)', async (lang, file, folder, save, cancel) => {
    const fake = setup().on('dialog:open', () => null).on('dialog:save', () => null);
    await firstValueFrom(TestBed.inject(TranslateService).use(lang));
    const dialogs = TestBed.inject(FileDialogs);
    await dialogs.pickFile([]);
    await dialogs.pickFolder();
    await dialogs.pickSaveTarget('/w/Untitled.md', []);
    const labels = (call: Record<string, unknown>) => [call['title'], call['acceptLabel'], call['cancelLabel']];
    expect([...fake.callsOf('dialog:open'), ...fake.callsOf('dialog:save')].map(labels)).toEqual([
      [...file, cancel],
      [...folder, cancel],
      [...save, cancel],
    ]);
  });

  it('a browser shows no picker', async () => {
    const fake = setup(false);
    expect(await TestBed.inject(FileDialogs).pickFile([])).toBeNull();
    expect(fake.calls).toHaveLength(0);
  });

  it('the clipboard goes through the shell in the desktop app and rejects when the write fails', async () => {
    const write = deferred<null>();
    const fake = setup().on('clipboard:write_text', () => write.promise);
    const clipboard = TestBed.inject(SystemClipboard);
    const writing = clipboard.writeText('/w/a.md');
    write.reject('clipboard:write_text not allowed');
    await expect(writing).rejects.toBe('clipboard:write_text not allowed');
    expect(fake.callsOf('clipboard:write_text')).toEqual([{ text: '/w/a.md' }]);
  });

  it('the clipboard is the browser’s in a browser', async () => {
    setup(false);
    const writeText = vi.fn(async () => {});
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    try {
      await TestBed.inject(SystemClipboard).writeText('hello');
      expect(writeText).toHaveBeenCalledWith('hello');
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
