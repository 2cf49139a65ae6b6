import { Component } from '@angular/core';
import { TestBed } from '@angular/core/testing';
import { Router, provideRouter } from '@angular/router';
import { NativeBridge } from '../bridge/native-bridge';
import { SettingsPersistence } from '../services/settings/settings-persistence';
import { DEFAULT_SETTINGS } from '../services/settings/settings-record';
import { SettingsStore } from '../services/settings/settings-store';
import { WorkspaceStore } from '../session/workspace-store';
import { FakeNativeBridge, flush } from '../testing/fake-native-bridge';
import { provideEnglishTexts } from '../testing/i18n-testing';
import { AppComponent } from './app.component';
import { routes } from './app.routes';

@Component({ template: '' })
class Blank {}

const blankRoutes = routes.map(function blank(r): typeof r {
  return { ...r, ...(r.loadComponent ? { loadComponent: () => Blank } : {}), ...(r.children ? { children: r.children.map(blank) } : {}) };
});

async function mount(fake: FakeNativeBridge) {
  TestBed.configureTestingModule({
    imports: [AppComponent],
    providers: [
      provideRouter(blankRoutes),
      provideEnglishTexts(),
      { provide: NativeBridge, useValue: fake },
      { provide: SettingsPersistence, useValue: { load: async () => DEFAULT_SETTINGS, persist: async () => {} } },
    ],
  });
  await TestBed.compileComponents();
  await TestBed.inject(SettingsStore).initialize();
  const fixture = TestBed.createComponent(AppComponent);
  fixture.autoDetectChanges();
  await TestBed.inject(Router).navigateByUrl('/');
  await fixture.whenStable();
  await flush();
  await fixture.whenStable();
  return { fixture, router: TestBed.inject(Router), workspace: TestBed.inject(WorkspaceStore) };
}

const press = (init: KeyboardEventInit) => {
  const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  document.dispatchEvent(event);
  return event;
};

describe('app-root in a browser', () => {
  it('a fresh start shows the welcome page, and Ctrl+N follows the new document to the editor', async () => {
    const fake = new FakeNativeBridge();
    fake.isDesktop = false;
    const { fixture, router, workspace } = await mount(fake);
    expect(router.url).toBe('/welcome');

    const event = press({ key: 'n', ctrlKey: true });
    expect(event.defaultPrevented).toBe(true);
    await fixture.whenStable();
    await flush();
    await fixture.whenStable();
    expect(workspace.isUntitled()).toBe(true);
    expect(router.url).toBe('/editor');
    expect(fake.calls).toHaveLength(0);
  });

  it('keys typed through an input method never reach the shortcuts', async () => {
    const fake = new FakeNativeBridge();
    fake.isDesktop = false;
    const { workspace } = await mount(fake);
    document.dispatchEvent(new CompositionEvent('compositionstart'));
    press({ key: 'n', ctrlKey: true });
    document.dispatchEvent(new CompositionEvent('compositionend'));
    const swallowed = press({ key: 'n', ctrlKey: true });
    await flush();
    expect(swallowed.defaultPrevented).toBe(false);
    expect(workspace.isUntitled()).toBe(false);
  });

  it('leaves the context menu to the browser', async () => {
    const fake = new FakeNativeBridge();
    fake.isDesktop = false;
    await mount(fake);
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });
});

describe('app-root in the desktop app', () => {
  function desktopBridge(pending: string[]) {
    const fake = new FakeNativeBridge();
    fake
      .on('take_pending_open_paths', () => pending.splice(0))
      .on('open_file', (a) => ({ path: a['path'], content: '' }))
      .on('menu:set_app_menu', () => null)
      .on('menu:set_enabled', () => null);
    return fake;
  }

  it('guards the close, then opens the first file the system sent at launch and lands on the editor', async () => {
    const fake = desktopBridge(['/docs/a.md', '/docs/b.md']);
    const { router, workspace, fixture } = await mount(fake);
    await flush();
    await fixture.whenStable();

    expect(fake.listenerCount('ruvo://close-requested')).toBe(1);
    expect(fake.listenerCount('ruvo://open-request')).toBe(1);
    expect(fake.callsOf('open_file')).toEqual([{ path: '/docs/a.md' }]);
    expect(workspace.activePath()).toBe('/docs/a.md');
    expect(router.url).toBe('/editor');
    expect(fake.callsOf('updater:check')).toHaveLength(0);

    fixture.destroy();
    expect(fake.listenerCount('ruvo://close-requested')).toBe(0);
    expect(fake.listenerCount('ruvo://open-request')).toBe(0);
  });

  it('suppresses the web view’s own context menu and ignores the browser shortcuts', async () => {
    const fake = desktopBridge([]);
    const { workspace } = await mount(fake);
    const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    document.dispatchEvent(menu);
    expect(menu.defaultPrevented).toBe(true);
    expect(press({ key: 'n', ctrlKey: true }).defaultPrevented).toBe(false);
    await flush();
    expect(workspace.isUntitled()).toBe(false);
  });
});
