import { TestBed } from '@angular/core/testing';
import { TranslateService } from '@ngx-translate/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { EditorStore } from '../../session/editor-store';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { Deferred, FakeNativeBridge, deferred, flush } from '../../testing/fake-native-bridge';
import { provideEnglishTexts, useEnglish } from '../../testing/i18n-testing';
import { SettingsPersistence } from '../settings/settings-persistence';
import { DEFAULT_SETTINGS } from '../settings/settings-record';
import { MANAGED_ELSEWHERE, UpdateClient } from './update-client';
import { UpdateStore, failureText } from './update-store';

type Message = Record<string, unknown>;

/** The fake bridge with working channels: the test plays the native side's download events. */
class UpdaterBridge extends FakeNativeBridge {
  readonly channels: ((message: Message) => void)[] = [];
  override channel<T>(onmessage?: (message: T) => void): unknown {
    this.channels.push(onmessage as (message: Message) => void);
    return { channel: this.channels.length };
  }
  send(message: Message): void {
    this.channels[this.channels.length - 1](message);
  }
}

const RELEASE = { rid: 7, version: '2.0.0', currentVersion: '1.4.0', date: null, body: 'Line one\nLine two' };

function setup(desktop = true) {
  const fake = new UpdaterBridge();
  fake.isDesktop = desktop;
  fake.on('resources:close', () => null).on('updater:check', () => RELEASE);
  TestBed.configureTestingModule({
    providers: [
      { provide: NativeBridge, useValue: fake },
      { provide: SettingsPersistence, useValue: { load: async () => DEFAULT_SETTINGS, persist: async () => undefined } },
      provideEnglishTexts(),
    ],
  });
  return { fake, store: TestBed.inject(UpdateStore), client: TestBed.inject(UpdateClient) };
}

/** Holds `updater:download_and_install` open until the test settles it. */
function holdDownload(fake: UpdaterBridge): Deferred<null> {
  const pending = deferred<null>();
  fake.on('updater:download_and_install', () => pending.promise);
  return pending;
}

describe('UpdateStore', () => {
  it('checkInteractive opens in "checking", busy, and ends in the phase the check decides', async () => {
    const cases: { answer: () => unknown; phase: string; error: string | null; version: string | null }[] = [
      { answer: () => RELEASE, phase: 'available', error: null, version: '2.0.0' },
      { answer: () => null, phase: 'upToDate', error: null, version: null },
      {
        answer: () => {
          throw 'Could not fetch a valid release JSON from the remote';
        },
        phase: 'error',
        error: 'Could not fetch a valid release JSON from the remote',
        version: null,
      },
      {
        answer: () => {
          throw MANAGED_ELSEWHERE;
        },
        phase: 'managed',
        error: null,
        version: null,
      },
    ];
    for (const c of cases) {
      TestBed.resetTestingModule();
      const { fake, store } = setup();
      const answer = deferred<unknown>();
      fake.on('updater:check', () => answer.promise);
      const done = store.checkInteractive();
      expect([store.open(), store.phase(), store.busy()]).toEqual([true, 'checking', true]);
      try {
        answer.resolve(c.answer());
      } catch (failure) {
        answer.reject(failure);
      }
      await done;
      expect([store.phase(), store.error(), store.version(), store.busy()]).toEqual([c.phase, c.error, c.version, false]);
    }
  });

  it('copies version, current version and notes of the release found', async () => {
    const { store } = setup();
    await store.checkInteractive();
    expect([store.version(), store.currentVersion(), store.notes()]).toEqual(['2.0.0', '1.4.0', 'Line one\nLine two']);
  });

  it('is not busy before the first interactive check although the phase reads "checking"', () => {
    const { store } = setup();
    expect([store.phase(), store.busy(), store.open()]).toEqual(['checking', false, false]);
  });

  it('ignores a second "Check for Updates…" while the first check runs', async () => {
    const { fake, store } = setup();
    const answer = deferred<unknown>();
    fake.on('updater:check', () => answer.promise);
    const first = store.checkInteractive();
    await store.checkInteractive();
    answer.resolve(null);
    await first;
    expect(fake.callsOf('updater:check')).toHaveLength(1);
    expect(store.phase()).toBe('upToDate');
  });

  it('does nothing in browser mode', async () => {
    const { fake, store } = setup(false);
    await store.checkInteractive();
    await store.checkOnStartup();
    expect(fake.calls).toEqual([]);
    expect(store.open()).toBe(false);
  });

  it('a check dismissed while running completes without reopening the dialog', async () => {
    const { fake, store } = setup();
    const answer = deferred<unknown>();
    fake.on('updater:check', () => answer.promise);
    const running = store.checkInteractive();
    store.dismiss();
    answer.resolve(RELEASE);
    await running;
    expect([store.open(), store.phase()]).toEqual([false, 'available']);
  });

  describe('start-up check', () => {
    it('opens the dialog directly in "available" only when there is a newer release', async () => {
      const { fake, store } = setup();
      fake.on('updater:check', () => null);
      await store.checkOnStartup();
      expect(store.open()).toBe(false);

      fake.on('updater:check', () => RELEASE);
      await store.checkOnStartup();
      expect([store.open(), store.phase(), store.version()]).toEqual([true, 'available', '2.0.0']);
    });

    it('stays silent on failure apart from the console warning', async () => {
      const { fake, store } = setup();
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      fake.on('updater:check', () => {
        throw 'offline';
      });
      await store.checkOnStartup();
      expect(store.open()).toBe(false);
      expect(store.phase()).toBe('checking');
      expect(warn).toHaveBeenCalledWith('ruvo: startup update check failed', 'offline');
      warn.mockRestore();
    });

    it('says nothing at all for an installation the package manager updates', async () => {
      const { fake, store } = setup();
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      fake.on('updater:check', () => {
        throw MANAGED_ELSEWHERE;
      });
      await store.checkOnStartup();
      expect([store.open(), store.phase()]).toEqual([false, 'checking']);
      expect(warn).not.toHaveBeenCalled();
      warn.mockRestore();
    });

    it('is skipped while the dialog is open', async () => {
      const { fake, store } = setup();
      fake.on('updater:check', () => null);
      await store.checkInteractive();
      await store.checkOnStartup();
      expect(fake.callsOf('updater:check')).toHaveLength(1);
    });
  });

  describe('start report', () => {
    it('after a return to the previous version says so once, in the dialog, before any offer', async () => {
      const cases = [
        { notice: { failed: '2.0.0', restored: '1.4.0' }, version: '2.0.0', text: /version 2\.0\.0 could not start.*version 1\.4\.0/ },
        { notice: { failed: '', restored: '1.4.0' }, version: null, text: /An update could not start.*version 1\.4\.0/ },
      ];
      for (const c of cases) {
        TestBed.resetTestingModule();
        const { fake, store } = setup();
        const answer = deferred<unknown>();
        fake.on('updater:started', () => answer.promise);
        const reported = store.reportStarted();
        const startup = store.checkOnStartup();
        await flush();
        expect(fake.callsOf('updater:check')).toHaveLength(0);
        answer.resolve(c.notice);
        await reported;
        await startup;
        expect([store.open(), store.phase(), store.version(), store.currentVersion()]).toEqual([
          true,
          'returned',
          c.version,
          '1.4.0',
        ]);
        expect(fake.callsOf('updater:check')).toHaveLength(0);
        const texts = TestBed.inject(TranslateService);
        await useEnglish(texts);
        const key = c.version ? 'update.returned' : 'update.returnedUnnamed';
        expect(texts.instant(key, { failed: c.notice.failed, restored: c.notice.restored })).toMatch(c.text);
      }
    });

    it('without a notice opens nothing; a failed report only warns', async () => {
      const { fake, store } = setup();
      fake.on('updater:started', () => null);
      await store.reportStarted();
      expect(store.open()).toBe(false);
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
      fake.on('updater:started', () => {
        throw 'no record';
      });
      await store.reportStarted();
      await store.checkOnStartup();
      expect(store.open()).toBe(true);
      expect(store.phase()).toBe('available');
      expect(warn).toHaveBeenCalledWith('ruvo: could not report the start', 'no record');
      warn.mockRestore();
    });

    it('is not sent in browser mode', async () => {
      const { fake, store } = setup(false);
      await store.reportStarted();
      expect(fake.callsOf('updater:started')).toHaveLength(0);
    });
  });

  describe('download', () => {
    it('reports progress from the announced size and ends in "installed"', async () => {
      const { fake, store } = setup();
      await store.checkInteractive();
      const pending = holdDownload(fake);
      const done = store.download();
      await flush();
      expect([store.phase(), store.busy(), store.downloaded(), store.total()]).toEqual(['downloading', true, 0, null]);
      expect(fake.callsOf('updater:download_and_install')[0]['rid']).toBe(7);

      fake.send({ event: 'Started', data: { contentLength: 1000 } });
      expect([store.downloaded(), store.total(), store.progressPercent()]).toEqual([0, 1000, 0]);
      fake.send({ event: 'Progress', data: { chunkLength: 333 } });
      expect(store.progressPercent()).toBe(33);
      fake.send({ event: 'Progress', data: { chunkLength: 600 } });
      fake.send({ event: 'Finished' });
      // The final report uses the announced total.
      expect([store.downloaded(), store.progressPercent()]).toEqual([1000, 100]);

      pending.resolve(null);
      await done;
      expect([store.phase(), store.busy()]).toEqual(['installed', false]);
    });

    it('without an announced size keeps the bar indeterminate and ends on the byte count', async () => {
      const { fake, store } = setup();
      await store.checkInteractive();
      const pending = holdDownload(fake);
      const done = store.download();
      await flush();
      fake.send({ event: 'Started', data: { contentLength: null } });
      fake.send({ event: 'Progress', data: { chunkLength: 10 } });
      fake.send({ event: 'Progress', data: { chunkLength: 15 } });
      expect(store.progressPercent()).toBeNull();
      fake.send({ event: 'Finished' });
      expect([store.downloaded(), store.total(), store.progressPercent()]).toEqual([25, null, null]);
      pending.resolve(null);
      await done;
      expect(store.phase()).toBe('installed');
    });

    it('a failure ends in "error" with the text and releases the handle', async () => {
      const { fake, store } = setup();
      await store.checkInteractive();
      fake.on('updater:download_and_install', () => {
        throw "the update's signature does not match the downloaded archive";
      });
      await store.download();
      expect([store.phase(), store.error()]).toEqual(['error', "the update's signature does not match the downloaded archive"]);
      expect(fake.callsOf('resources:close')).toEqual([{ rid: 7 }]);
      // A new check is needed before another download.
      await store.download();
      expect(fake.callsOf('updater:download_and_install')).toHaveLength(1);
    });

    it('runs only from "available"', async () => {
      const { fake, store } = setup();
      fake.on('updater:check', () => null);
      await store.checkInteractive();
      await store.download();
      expect(fake.callsOf('updater:download_and_install')).toEqual([]);
      expect(store.phase()).toBe('upToDate');
    });

    it('cannot be dismissed while it runs', async () => {
      const { fake, store } = setup();
      await store.checkInteractive();
      const pending = holdDownload(fake);
      const done = store.download();
      store.dismiss();
      expect([store.open(), store.phase()]).toEqual([true, 'downloading']);
      pending.resolve(null);
      await done;
      store.dismiss();
      expect([store.open(), store.phase()]).toEqual([false, 'installed']);
    });
  });

  it('dismiss closes, keeps the phase and releases the handle', async () => {
    const { fake, store } = setup();
    await store.checkInteractive();
    store.dismiss();
    await flush();
    expect([store.open(), store.phase(), store.version()]).toEqual([false, 'available', '2.0.0']);
    expect(fake.callsOf('resources:close')).toEqual([{ rid: 7 }]);
  });

  it('restart asks the process service and shows a failure as "error"', async () => {
    const { fake, store } = setup();
    await store.checkInteractive();
    fake.on('updater:download_and_install', () => null).on('process:restart', () => {
      throw 'process:restart not allowed';
    });
    await store.download();
    await store.restart();
    expect(fake.callsOf('process:restart')).toHaveLength(1);
    expect([store.phase(), store.error()]).toEqual(['error', 'process:restart not allowed']);
  });

  it('"Restart Now" asks about unsaved changes first, and cancel keeps the application running', async () => {
    const { fake, store } = setup();
    fake
      .on('close_file', () => null)
      .on('updater:download_and_install', () => null)
      .on('process:restart', () => new Promise(() => {}));
    const session = TestBed.inject(WorkspaceCoordinator);
    await session.newDocument();
    TestBed.inject(EditorStore).setContent('draft');
    await store.checkInteractive();
    await store.download();

    const cancelled = store.restart();
    await flush();
    expect(session.unsavedPrompt()).toEqual({ fileName: 'Untitled' });
    await store.restart(); // one action at a time: dropped while the question is open
    session.resolveUnsavedPrompt('cancel');
    await cancelled;
    expect(fake.callsOf('process:restart')).toHaveLength(0);
    expect([store.open(), store.phase()]).toEqual([true, 'installed']);

    void store.restart();
    await flush();
    session.resolveUnsavedPrompt('discard');
    await flush();
    expect(fake.callsOf('process:restart')).toHaveLength(1);
  });

  it('computes the progress percentage, rounded and capped', async () => {
    const cases: [number, number | null, number | null][] = [
      [0, null, null],
      [5, 0, null],
      [1, 3, 33],
      [2, 3, 67],
      [150, 100, 100],
    ];
    for (const [downloaded, total, percent] of cases) {
      TestBed.resetTestingModule();
      const { fake, store } = setup();
      await store.checkInteractive();
      holdDownload(fake);
      void store.download();
      await flush();
      fake.send({ event: 'Started', data: { contentLength: total } });
      fake.send({ event: 'Progress', data: { chunkLength: downloaded } });
      expect(store.progressPercent()).toBe(percent);
    }
  });
});

describe('UpdateClient', () => {
  it('holds at most one release: every check releases the previous handle first', async () => {
    const { fake, client } = setup();
    await client.check();
    fake.on('updater:check', () => ({ ...RELEASE, rid: 8 }));
    await client.check();
    expect(fake.calls.map((c) => c.cmd)).toEqual(['updater:check', 'resources:close', 'updater:check']);
    expect(fake.callsOf('resources:close')).toEqual([{ rid: 7 }]);
  });

  it('overlapping checks hold the newer release and release the other, whichever answers first', async () => {
    for (const order of [['older', 'newer'], ['newer', 'older']] as const) {
      TestBed.resetTestingModule();
      const { fake, client } = setup();
      const answers = { older: deferred<unknown>(), newer: deferred<unknown>() };
      const queue = [answers.older, answers.newer];
      fake.on('updater:check', () => queue.shift()!.promise);

      const older = client.check();
      await flush();
      const newer = client.check();
      await flush();
      for (const which of order) {
        answers[which].resolve(which === 'older' ? RELEASE : { ...RELEASE, rid: 8 });
        await flush();
      }
      expect([order, await older]).toEqual([order, null]);
      expect(await newer).toMatchObject({ version: '2.0.0' });
      expect(fake.callsOf('resources:close')).toEqual([{ rid: 7 }]);
      await client.clear();
      expect(fake.callsOf('resources:close')).toEqual([{ rid: 7 }, { rid: 8 }]);
    }
  });

  it('refuses to download without a held release', async () => {
    const { client } = setup();
    await expect(client.downloadAndInstall(() => undefined)).rejects.toBe('updateNotFound');
  });

  it('passes absent notes on as none and ignores a failed release', async () => {
    const { fake, client } = setup();
    fake.on('updater:check', () => ({ ...RELEASE, body: null })).on('resources:close', () => {
      throw 'resources:close not allowed';
    });
    expect(await client.check()).toEqual({ version: '2.0.0', currentVersion: '1.4.0', notes: null });
    await expect(client.clear()).resolves.toBeUndefined();
  });
});

describe('failureText', () => {
  it('takes an error message, a plain text, or nothing', () => {
    expect(failureText(new Error('boom'))).toBe('boom');
    expect(failureText('plain')).toBe('plain');
    expect(failureText({ code: 1 })).toBe('');
    expect(failureText(undefined)).toBe('');
  });
});
