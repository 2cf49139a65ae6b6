import { TestBed } from '@angular/core/testing';
import { NativeBridge } from '../bridge/native-bridge';
import { COLOR_SCHEME_EVENT } from '../bridge/system-color-scheme';
import { FakeNativeBridge, deferred, flush } from '../testing/fake-native-bridge';
import { SettingsPersistence } from './settings/settings-persistence';
import { DEFAULT_SETTINGS, ThemeSetting } from './settings/settings-record';
import { SettingsStore } from './settings/settings-store';
import { ThemeService } from './theme.service';

/** A `prefers-color-scheme: dark` query whose answer the test changes. */
class FakeDarkQuery extends EventTarget {
  constructor(public matches: boolean) {
    super();
  }
  switchTo(dark: boolean): void {
    this.matches = dark;
    this.dispatchEvent(Object.assign(new Event('change'), { matches: dark }));
  }
}

async function start(theme: ThemeSetting, bridge: FakeNativeBridge) {
  TestBed.configureTestingModule({
    providers: [
      { provide: NativeBridge, useValue: bridge },
      { provide: SettingsPersistence, useValue: { load: async () => ({ ...DEFAULT_SETTINGS, theme }), persist: async () => {} } },
    ],
  });
  const settings = TestBed.inject(SettingsStore);
  const service = TestBed.inject(ThemeService);
  await settings.initialize();
  await service.ready();
  TestBed.tick();
  const shown = () => document.documentElement.getAttribute('data-theme');
  return { settings, service, shown };
}

describe('ThemeService following the desktop', () => {
  afterEach(() => vi.restoreAllMocks());

  it('"system" in the desktop app shows the shell\'s scheme before the first frame, then each switch', async () => {
    const bridge = new FakeNativeBridge().on('appearance:color_scheme', () => 'dark');
    const { service, shown } = await start('system', bridge);
    expect([service.resolvedTheme(), shown()]).toEqual(['dark', 'ruvo-dark']);

    bridge.emit(COLOR_SCHEME_EVENT, 'light');
    TestBed.tick();
    expect([service.resolvedTheme(), shown(), service.themeName()]).toEqual(['light', 'ruvo-light', 'ruvo-light']);
    bridge.emit(COLOR_SCHEME_EVENT, 'dark');
    TestBed.tick();
    expect(shown()).toBe('ruvo-dark');
  });

  it('a switch that arrives while the first read is on its way wins over the read', async () => {
    const read = deferred<string>();
    const bridge = new FakeNativeBridge().on('appearance:color_scheme', () => read.promise);
    TestBed.configureTestingModule({
      providers: [
        { provide: NativeBridge, useValue: bridge },
        { provide: SettingsPersistence, useValue: { load: async () => ({ ...DEFAULT_SETTINGS, theme: 'system' }), persist: async () => {} } },
      ],
    });
    await TestBed.inject(SettingsStore).initialize();
    const service = TestBed.inject(ThemeService);
    const ready = service.ready();
    await flush();
    bridge.emit(COLOR_SCHEME_EVENT, 'dark');
    read.resolve('light');
    await ready;
    expect(service.resolvedTheme()).toBe('dark');
  });

  it.each<[ThemeSetting, string]>([
    ['light', 'ruvo-light'],
    ['dark', 'ruvo-dark'],
  ])('"%s" ignores the desktop and never asks the shell', async (theme, expected) => {
    const bridge = new FakeNativeBridge().on('appearance:color_scheme', () => 'dark');
    const { shown } = await start(theme, bridge);
    bridge.emit(COLOR_SCHEME_EVENT, theme === 'dark' ? 'light' : 'dark');
    TestBed.tick();
    expect(shown()).toBe(expected);
    expect(bridge.callsOf('appearance:color_scheme')).toHaveLength(0);
  });

  it('choosing "system" later starts following; choosing "light" again stops showing it', async () => {
    const bridge = new FakeNativeBridge().on('appearance:color_scheme', () => 'dark').on('store:set', () => null);
    const { settings, shown } = await start('light', bridge);
    settings.setTheme('system');
    TestBed.tick();
    await flush();
    TestBed.tick();
    expect(shown()).toBe('ruvo-dark');
    settings.setTheme('light');
    TestBed.tick();
    expect(shown()).toBe('ruvo-light');
  });

  it('a failed read warns and shows light until the shell reports a switch', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const bridge = new FakeNativeBridge().on('appearance:color_scheme', () => Promise.reject('appearance:color_scheme not allowed'));
    const { shown } = await start('system', bridge);
    expect(shown()).toBe('ruvo-light');
    expect(warn).toHaveBeenCalledWith('ruvo: failed to read the desktop colour scheme', 'appearance:color_scheme not allowed');
    bridge.emit(COLOR_SCHEME_EVENT, 'dark');
    TestBed.tick();
    expect(shown()).toBe('ruvo-dark');
  });

  it('in browser mode follows prefers-color-scheme and its changes', async () => {
    const query = new FakeDarkQuery(true);
    const matchMedia = vi.fn(() => query as unknown as MediaQueryList);
    vi.stubGlobal('matchMedia', matchMedia);
    const bridge = new FakeNativeBridge();
    bridge.isDesktop = false;
    const { shown } = await start('system', bridge);
    expect(matchMedia).toHaveBeenCalledWith('(prefers-color-scheme: dark)');
    expect(shown()).toBe('ruvo-dark');
    query.switchTo(false);
    TestBed.tick();
    expect(shown()).toBe('ruvo-light');
    expect(bridge.calls).toEqual([]);
    vi.unstubAllGlobals();
  });
});
