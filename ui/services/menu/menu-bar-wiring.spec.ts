import { ApplicationRef, Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { TranslateService } from '@ngx-translate/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { WorkspaceStore } from '../../session/workspace-store';
import { FakeNativeBridge, flush } from '../../testing/fake-native-bridge';
import { provideEnglishTexts, useEnglish } from '../../testing/i18n-testing';
import { SettingsPersistence } from '../settings/settings-persistence';
import { DEFAULT_SETTINGS, SettingsRecord } from '../settings/settings-record';
import { SettingsStore } from '../settings/settings-store';
import { wireMenuBar } from './menu-bar-wiring';
import { MENU_EVENT } from './menu-bar.service';
import { MenuDescription, MenuEntry } from './menu-model';

@Component({ selector: 'app-menu-host', template: '' })
class MenuHost {
  constructor() {
    wireMenuBar();
  }
}

function recentOutline(menu: MenuDescription): string[] {
  const file = menu.items[1] as Extract<MenuEntry, { kind: 'submenu' }>;
  const recent = file.items.find((e) => e.kind === 'submenu') as Extract<MenuEntry, { kind: 'submenu' }>;
  return recent.items.map((e) => (e.kind === 'item' ? e.text : e.kind));
}

async function setup(desktop = true) {
  const fake = new FakeNativeBridge();
  fake.isDesktop = desktop;
  fake
    .on('menu:set_app_menu', () => null)
    .on('menu:set_enabled', () => null)
    .on('updater:check', () => null)
    .on('resources:close', () => null);
  TestBed.configureTestingModule({
    providers: [
      { provide: NativeBridge, useValue: fake },
      {
        provide: SettingsPersistence,
        useValue: {
          load: async (): Promise<SettingsRecord> => ({ ...DEFAULT_SETTINGS, language: 'en', recentFiles: ['/w/a.md'] }),
          persist: async () => undefined,
        },
      },
      provideEnglishTexts(),
    ],
  });
  await useEnglish(TestBed.inject(TranslateService));
  const settings = TestBed.inject(SettingsStore);
  const fixture = TestBed.createComponent(MenuHost);
  const settle = async () => {
    TestBed.inject(ApplicationRef).tick();
    await flush();
  };
  const installed = () => fake.callsOf('menu:set_app_menu').map((a) => a['menu'] as MenuDescription);
  return { fake, settings, fixture, settle, installed, workspace: TestBed.inject(WorkspaceStore) };
}

describe('wireMenuBar', () => {
  it('builds the menu once settings are in, and again when a recent list changes', async () => {
    const s = await setup();
    await s.settle();
    expect(s.installed()).toEqual([]);

    await s.settings.initialize();
    await s.settle();
    expect(s.installed().map(recentOutline)).toEqual([['a.md']]);

    s.settings.addRecentFolder('/w');
    await s.settle();
    s.settings.addRecentFile('/w/b.md');
    await s.settle();
    expect(s.installed().map(recentOutline).slice(1)).toEqual([
      ['a.md', 'separator', 'w — Folder'],
      ['b.md', 'a.md', 'separator', 'w — Folder'],
    ]);

    // Other settings leave the menu alone.
    s.settings.setTheme('dark');
    await s.settle();
    expect(s.installed()).toHaveLength(3);
  });

  it('keeps the document items in step with the workspace', async () => {
    const s = await setup();
    await s.settings.initialize();
    await s.settle();
    const enabled = () => Object.fromEntries(s.fake.callsOf('menu:set_enabled').slice(-10).map((a) => [a['id'], a['enabled']]));
    const none = { 'file-save': false, 'file-save-as': false, 'file-save-all': false, 'file-local-history': false, 'file-export-html': false, 'file-print': false, 'file-close': false };
    const folder = { 'folder-close': true, 'file-go-to': true, 'edit-find-in-folder': true };

    s.workspace.openFolderWorkspace('/w', []);
    await s.settle();
    expect(enabled()).toEqual({ ...none, ...folder });

    s.workspace.setActiveFile('/w/pic.png');
    await s.settle();
    expect(enabled()).toEqual({ ...none, 'file-close': true, ...folder });

    // Saved, but not rendered: nothing to print or export.
    s.workspace.setActiveFile('/w/data.json');
    await s.settle();
    expect(enabled()).toEqual({ ...none, 'file-save': true, 'file-save-as': true, 'file-save-all': true, 'file-local-history': true, 'file-close': true, ...folder });

    s.workspace.setActiveFile('/w/a.md');
    await s.settle();
    const all = Object.fromEntries(Object.keys(none).map((id) => [id, true]));
    expect(enabled()).toEqual({ ...all, ...folder });
  });

  it('routes "Check for Updates…" to the interactive check and removes the menu with the root', async () => {
    const s = await setup();
    await s.settings.initialize();
    await s.settle();
    s.fake.emit(MENU_EVENT, { id: 'app-check-updates' });
    await s.settle();
    expect(s.fake.callsOf('updater:check')).toHaveLength(1);

    s.fixture.destroy();
    await s.settle();
    expect(s.installed().at(-1)).toEqual({ items: [] });
    expect(s.fake.listenerCount(MENU_EVENT)).toBe(0);
  });

  it('does nothing in browser mode', async () => {
    const s = await setup(false);
    await s.settings.initialize();
    s.workspace.openFolderWorkspace('/w', []);
    await s.settle();
    expect(s.fake.calls).toEqual([]);
  });
});
