import { TestBed } from '@angular/core/testing';
import { NativeBridge } from '../../bridge/native-bridge';
import { FakeNativeBridge, flush } from '../../testing/fake-native-bridge';
import { AutostartService } from './autostart.service';
import { SETTINGS_KEY } from './settings-persistence';
import { DEFAULT_SETTINGS } from './settings-record';
import { SettingsStore } from './settings-store';

function setup(desktop: boolean) {
  const fake = new FakeNativeBridge();
  fake.isDesktop = desktop;
  TestBed.configureTestingModule({ providers: [{ provide: NativeBridge, useValue: fake }] });
  return { fake, store: () => TestBed.inject(SettingsStore) };
}

describe('SettingsStore in the desktop app', () => {
  it('loads the record from the settings store and writes the whole record on each change', async () => {
    const { fake, store } = setup(true);
    fake
      .on('store:load', () => null)
      .on('store:get', () => ({ theme: 'dark', sidebarWidth: 100, recentFiles: ['/a', '/b', '/c'] }))
      .on('store:set', () => null);
    const settings = store();
    await settings.initialize();

    expect(fake.callsOf('store:get')).toEqual([{ path: 'settings.json', key: SETTINGS_KEY }]);
    expect([settings.theme(), settings.sidebarWidth(), settings.initialized()]).toEqual(['dark', 180, true]);

    settings.addRecentFile('/c');
    await flush();
    expect(fake.callsOf('store:set').at(-1)).toEqual({
      path: 'settings.json',
      key: SETTINGS_KEY,
      value: { ...DEFAULT_SETTINGS, theme: 'dark', sidebarWidth: 180, recentFiles: ['/c', '/a', '/b'] },
    });
    expect(Object.keys(fake.callsOf('store:set')[0]['value'] as object)).toEqual(Object.keys(DEFAULT_SETTINGS));
  });

  it('a failed load gives the defaults and a console warning; initialize runs once', async () => {
    const { fake, store } = setup(true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fake.on('store:load', () => Promise.reject('store:load not allowed'));
    const settings = store();
    await settings.initialize();
    await settings.initialize();
    expect(settings.current).toEqual(DEFAULT_SETTINGS);
    expect(warn).toHaveBeenCalledWith('ruvo: failed to load settings, using defaults', 'store:load not allowed');
    expect(fake.callsOf('store:load')).toHaveLength(1);
    warn.mockRestore();
  });

  it('a failed write keeps the in-memory value and warns', async () => {
    const { fake, store } = setup(true);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    fake.on('store:load', () => null).on('store:get', () => null).on('store:set', () => Promise.reject('disk full'));
    const settings = store();
    await settings.initialize();
    await settings.setLanguage('es');
    expect(settings.language()).toBe('es');
    expect(warn).toHaveBeenCalledWith('ruvo: failed to persist settings', 'disk full');
    warn.mockRestore();
  });

  it('zooms in steps that stop at the bounds, stores each step, and resets to 1', async () => {
    const { fake, store } = setup(true);
    fake.on('store:load', () => null).on('store:get', () => ({ zoom: 2.85 })).on('store:set', () => null);
    const settings = store();
    await settings.initialize();
    const seen: number[] = [];
    for (const step of [0.1, 0.1, 0.1]) {
      settings.zoomBy(step);
      seen.push(settings.zoom());
    }
    settings.resetZoom();
    seen.push(settings.zoom());
    for (let i = 0; i < 8; i++) settings.zoomBy(-0.1);
    seen.push(settings.zoom());
    await flush();
    expect(seen).toEqual([2.95, 3, 3, 1, 0.5]);
    expect(fake.callsOf('store:set').at(-1)!['value']).toMatchObject({ zoom: 0.5 });
  });

  it('a sidebar drag is stored only when it ends', async () => {
    const { fake, store } = setup(true);
    fake.on('store:load', () => null).on('store:get', () => null).on('store:set', () => null);
    const settings = store();
    await settings.initialize();
    settings.setSidebarWidth(300.4);
    settings.setSidebarWidth(9000);
    await flush();
    expect(fake.callsOf('store:set')).toHaveLength(0);
    expect(settings.sidebarWidth()).toBe(480);
    settings.persistSidebarWidth();
    await flush();
    expect(fake.callsOf('store:set')).toHaveLength(1);
  });

  it('the settings dialog shows the launch-at-login state the system reads back', async () => {
    const { fake, store } = setup(true);
    let enabled = false;
    fake
      .on('autostart:is_enabled', () => enabled)
      .on('autostart:enable', () => Promise.reject('permission denied'))
      .on('autostart:disable', () => void (enabled = false));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const settings = store();
    enabled = true;
    await settings.openDialog();
    expect([settings.dialogOpen(), settings.autostartEnabled()]).toEqual([true, true]);

    await settings.setAutostart(false);
    expect(settings.autostartEnabled()).toBe(false);
    await settings.setAutostart(true);
    expect(settings.autostartEnabled()).toBe(false);
    expect(warn).toHaveBeenCalledWith('ruvo: failed to update autostart state', 'permission denied');
    warn.mockRestore();
  });
});

describe('SettingsStore in a browser', () => {
  beforeEach(() => localStorage.clear());

  it('keeps the record in local storage across a reload', async () => {
    const first = setup(false);
    const settings = first.store();
    await settings.initialize();
    settings.setTheme('dark');
    await settings.setLanguage('ja');
    expect(JSON.parse(localStorage.getItem(SETTINGS_KEY)!)).toEqual({ ...DEFAULT_SETTINGS, theme: 'dark', language: 'ja' });
    expect(first.fake.calls).toHaveLength(0);

    TestBed.resetTestingModule();
    const second = setup(false).store();
    await second.initialize();
    expect([second.theme(), second.language()]).toEqual(['dark', 'ja']);
  });

  it('loads broken JSON as the defaults', async () => {
    localStorage.setItem(SETTINGS_KEY, '{not json');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const settings = setup(false).store();
    await settings.initialize();
    expect(settings.current).toEqual(DEFAULT_SETTINGS);
    warn.mockRestore();
  });

  it('launch at login reads as off and cannot be switched', async () => {
    const { fake } = setup(false);
    const autostart = TestBed.inject(AutostartService);
    expect(autostart.available).toBe(false);
    expect(await autostart.readEnabled()).toBe(false);
    expect(await autostart.setEnabled(true)).toBe(false);
    expect(fake.calls).toHaveLength(0);
  });
});
