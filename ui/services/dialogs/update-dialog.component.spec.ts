import { TestBed } from '@angular/core/testing';
import { NativeBridge } from '../../bridge/native-bridge';
import { Deferred, FakeNativeBridge, deferred, flush } from '../../testing/fake-native-bridge';
import { provideEnglishTexts, useEnglish } from '../../testing/i18n-testing';
import { TranslateService } from '@ngx-translate/core';
import { SettingsPersistence } from '../settings/settings-persistence';
import { DEFAULT_SETTINGS, SettingsRecord } from '../settings/settings-record';
import { SettingsStore } from '../settings/settings-store';
import { MANAGED_ELSEWHERE } from '../update/update-client';
import { UpdateStore } from '../update/update-store';
import { UpdateDialogComponent } from './update-dialog.component';

type Message = Record<string, unknown>;

class UpdaterBridge extends FakeNativeBridge {
  onEvent: ((message: Message) => void) | null = null;
  override channel<T>(onmessage?: (message: T) => void): unknown {
    this.onEvent = onmessage as (message: Message) => void;
    return {};
  }
}

async function setup() {
  const fake = new UpdaterBridge();
  const persisted: SettingsRecord[] = [];
  fake
    .on('updater:check', () => ({ rid: 1, version: '2.0.0', currentVersion: '1.4.0', date: null, body: 'Fixes:\n- one\n- two' }))
    .on('resources:close', () => null);
  TestBed.configureTestingModule({
    providers: [
      { provide: NativeBridge, useValue: fake },
      {
        provide: SettingsPersistence,
        useValue: { load: async () => DEFAULT_SETTINGS, persist: async (r: SettingsRecord) => void persisted.push(r) },
      },
      provideEnglishTexts(),
    ],
  });
  await useEnglish(TestBed.inject(TranslateService));
  await TestBed.inject(SettingsStore).initialize();
  const fixture = TestBed.createComponent(UpdateDialogComponent);
  const store = TestBed.inject(UpdateStore);
  const host = fixture.nativeElement as HTMLElement;
  const render = async () => {
    await flush();
    fixture.detectChanges();
    await fixture.whenStable();
  };
  const q = (testId: string) => host.querySelector<HTMLElement>(`[data-testid="${testId}"]`);
  const buttons = () => [...host.querySelectorAll('button')].map((b) => b.dataset['testid']);
  return { fake, store, host, render, q, buttons, persisted };
}

function holdDownload(fake: UpdaterBridge): Deferred<null> {
  const pending = deferred<null>();
  fake.on('updater:download_and_install', () => pending.promise);
  return pending;
}

describe('UpdateDialogComponent', () => {
  it('draws nothing while closed', async () => {
    const s = await setup();
    await s.render();
    expect(s.host.textContent?.trim()).toBe('');
  });

  it('shows each phase with its own body and buttons', async () => {
    const s = await setup();
    const answer = deferred<unknown>();
    s.fake.on('updater:check', () => answer.promise);
    const check = s.store.checkInteractive();
    await s.render();
    expect(s.q('update-spinner')).not.toBeNull();
    expect(s.q('update-body')!.textContent).toContain('Checking for updates…');
    expect(s.buttons()).toEqual(['update-close']);
    expect(s.host.querySelector('#update-title')!.textContent).toContain('Software Update');

    answer.resolve({ rid: 1, version: '2.0.0', currentVersion: '1.4.0', date: null, body: 'Fixes:\n- one\n- two' });
    await check;
    await s.render();
    expect(s.q('update-body')!.textContent).toContain('Ruvo 2.0.0 is available (current version: 1.4.0).');
    expect(s.q('update-notes')!.tagName).toBe('PRE');
    expect(s.q('update-notes')!.textContent).toBe('Fixes:\n- one\n- two');
    expect(s.buttons()).toEqual(['update-later', 'update-download']);

    const pending = holdDownload(s.fake);
    s.q('update-download')!.click();
    await s.render();
    expect(s.q('update-body')!.textContent).toContain('Downloading the update…');
    expect(s.buttons()).toEqual([]);
    expect(s.q('update-progress')!.hasAttribute('value')).toBe(false);

    s.fake.onEvent!({ event: 'Started', data: { contentLength: 200 } });
    s.fake.onEvent!({ event: 'Progress', data: { chunkLength: 50 } });
    await s.render();
    expect(s.q('update-progress')!.getAttribute('value')).toBe('25');
    expect(s.q('update-progress')!.getAttribute('max')).toBe('100');

    pending.resolve(null);
    await s.render();
    expect(s.q('update-body')!.textContent).toContain('The update has been installed.');
    expect(s.buttons()).toEqual(['update-later', 'update-restart']);

    s.fake.on('process:restart', () => {
      throw 'a-very-long-failure-text-without-any-spaces-at-all-that-must-still-wrap';
    });
    s.q('update-restart')!.click();
    await s.render();
    expect(s.q('update-error')!.getAttribute('role')).toBe('alert');
    expect(s.q('update-error')!.textContent).toContain('The update failed: a-very-long-failure-text');
    expect(s.buttons()).toEqual(['update-close']);

    s.q('update-close')!.click();
    await s.render();
    expect(s.store.open()).toBe(false);
    expect(s.host.textContent?.trim()).toBe('');
  });

  it('says that the package manager updates an installation the updater does not own', async () => {
    const s = await setup();
    s.fake.on('updater:check', () => {
      throw MANAGED_ELSEWHERE;
    });
    await s.store.checkInteractive();
    await s.render();
    expect(s.q('update-managed')!.textContent).toContain("updated by your system's package manager");
    expect(s.q('update-error')).toBeNull();
    expect(s.buttons()).toEqual(['update-close']);
  });

  it('after a return to the previous version names both versions, with only Close', async () => {
    const s = await setup();
    s.fake.on('updater:started', () => ({ failed: '2.0.0', restored: '1.4.0' }));
    await s.store.reportStarted();
    await s.render();
    expect(s.q('update-returned')!.textContent?.trim()).toBe(
      'The update to version 2.0.0 could not start, so Ruvo went back to version 1.4.0. It will not be offered again.',
    );
    expect(s.buttons()).toEqual(['update-close']);
    s.q('update-close')!.click();
    await s.render();
    expect(s.store.open()).toBe(false);
  });

  it('leaves out the notes when there are none, and says so when up to date', async () => {
    const s = await setup();
    s.fake.on('updater:check', () => ({ rid: 1, version: '2.0.0', currentVersion: '1.4.0', date: null, body: '' }));
    await s.store.checkInteractive();
    await s.render();
    expect(s.q('update-notes')).toBeNull();

    s.fake.on('updater:check', () => null);
    await s.store.checkInteractive();
    await s.render();
    expect(s.q('update-body')!.textContent).toContain('Ruvo is up to date.');
  });

  it('closes by Escape as by its Close button, but not by a click beside the box', async () => {
    const s = await setup();
    await s.store.checkInteractive();
    await s.render();
    s.q('modal-backdrop')!.click();
    await s.render();
    expect(s.store.open()).toBe(true);
    expect(s.q('modal-backdrop')!.tagName).not.toBe('BUTTON');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    await s.render();
    expect(s.store.open()).toBe(false);
  });

  it('binds the start-up switch to the stored setting', async () => {
    const s = await setup();
    await s.store.checkInteractive();
    await s.render();
    const toggle = s.q('update-startup-toggle') as HTMLInputElement;
    expect(toggle.checked).toBe(false);
    expect(toggle.closest('label')!.textContent).toContain('Check for updates at startup');
    toggle.click();
    await s.render();
    expect(TestBed.inject(SettingsStore).checkUpdatesEnabled()).toBe(true);
    expect(s.persisted.at(-1)?.checkUpdatesEnabled).toBe(true);
  });
});
