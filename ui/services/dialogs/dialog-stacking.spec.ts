import { ChangeDetectionStrategy, Component } from '@angular/core';
import { ComponentFixture, TestBed } from '@angular/core/testing';
import { pageReload } from '../../session/workspace-coordinator';
import { Setup, setup } from '../../session/testing/session-fixture';
import { deferred, flush } from '../../testing/fake-native-bridge';
import { ShortcutsPanel } from '../menu/shortcuts-panel';
import { SettingsStore } from '../settings/settings-store';
import { UpdateStore } from '../update/update-store';
import { DeleteDialogComponent } from './delete-dialog.component';
import { SettingsDialogComponent } from './settings-dialog.component';
import { ShortcutsDialogComponent } from './shortcuts-dialog.component';
import { UnsavedDialogComponent } from './unsaved-dialog.component';
import { UpdateDialogComponent } from './update-dialog.component';

/** The dialogs in the order the window draws them: a panel drawn later must not cover a question. */
@Component({
  imports: [UnsavedDialogComponent, DeleteDialogComponent, SettingsDialogComponent, UpdateDialogComponent, ShortcutsDialogComponent],
  template: `<app-unsaved-dialog /><app-delete-dialog /><app-settings-dialog /><app-update-dialog /><app-shortcuts-dialog />`,
  changeDetection: ChangeDetectionStrategy.OnPush,
})
class DialogsHost {}

async function dialogs(s: Setup) {
  const fixture: ComponentFixture<DialogsHost> = TestBed.createComponent(DialogsHost);
  document.body.appendChild(fixture.nativeElement);
  const host = fixture.nativeElement as HTMLElement;
  const render = async () => {
    await flush();
    fixture.detectChanges();
    await fixture.whenStable();
    await flush();
  };
  const layerOf = (titleId: string) => host.querySelector<HTMLElement>(`[aria-labelledby="${titleId}"]`);
  const zOf = (titleId: string) => Number(getComputedStyle(layerOf(titleId)!).zIndex);
  const q = <T extends HTMLElement>(testId: string) => host.querySelector<T>(`[data-testid="${testId}"]`)!;
  await render();
  return { fixture, host, render, layerOf, zOf, q, done: () => (fixture.destroy(), host.remove()) };
}

/** An untitled document with unsaved text, so leaving it asks. */
async function dirty(s: Setup): Promise<void> {
  await s.coordinator.newDocument();
  s.editor.setContent('draft');
}

describe('dialog stacking', () => {
  it('the unsaved-changes question opens above the panel that raised it, focused, whatever opened first', async () => {
    const cases: { panel: string; open: (s: Setup) => Promise<unknown>; ask: (s: Setup) => Promise<unknown> }[] = [
      {
        panel: 'settings-title',
        open: (s) => TestBed.inject(SettingsStore).openDialog(),
        ask: (s) => s.coordinator.changeLanguage('ja'),
      },
      {
        panel: 'update-title',
        open: async (s) => {
          s.fake.on('updater:check', () => ({ rid: 1, version: '2.0.0', currentVersion: '1.0.0', date: null, body: null }));
          s.fake.on('updater:download_and_install', () => deferred<null>().promise);
          const update = TestBed.inject(UpdateStore);
          await update.checkInteractive();
          void update.download();
        },
        ask: (s) => s.coordinator.handleWindowCloseRequest(),
      },
      {
        panel: 'update-title',
        open: async (s) => {
          s.fake.on('updater:check', () => ({ rid: 1, version: '2.0.0', currentVersion: '1.0.0', date: null, body: null }));
          s.fake.on('updater:download_and_install', () => null);
          const update = TestBed.inject(UpdateStore);
          await update.checkInteractive();
          await update.download();
        },
        ask: () => TestBed.inject(UpdateStore).restart(),
      },
    ];
    for (const c of cases) {
      TestBed.resetTestingModule();
      const s = await setup();
      s.fake.on('resources:close', () => null).on('autostart:is_enabled', () => false);
      const d = await dialogs(s);
      await dirty(s);
      await c.open(s);
      await d.render();
      expect(d.layerOf(c.panel)).not.toBeNull();

      const asking = c.ask(s);
      await d.render();
      expect(d.zOf('unsaved-title')).toBeGreaterThan(d.zOf(c.panel));
      expect(document.activeElement).toBe(d.q('unsaved-save'));

      d.q('unsaved-cancel').click();
      await asking;
      await d.render();
      expect(d.layerOf('unsaved-title')).toBeNull();
      expect(d.layerOf(c.panel)).not.toBeNull();
      d.done();
    }
  });

  it('a panel that opens while a question is open stays below it and leaves it the focus', async () => {
    const s = await setup();
    s.fake.on('resources:close', () => null).on('updater:check', () => ({ rid: 1, version: '2.0.0', currentVersion: '1.0.0', date: null, body: null }));
    const d = await dialogs(s);
    await dirty(s);
    const asking = s.coordinator.handleWindowCloseRequest();
    await d.render();
    await TestBed.inject(UpdateStore).checkOnStartup();
    await d.render();

    expect(d.layerOf('update-title')).not.toBeNull();
    expect(d.zOf('unsaved-title')).toBeGreaterThan(d.zOf('update-title'));
    expect(document.activeElement).toBe(d.q('unsaved-save'));
    d.q('unsaved-cancel').click();
    expect(await asking).toBe(false);
    d.done();
  });

  it('Escape over the shortcuts list answers only the question on top; the next Escape closes the list', async () => {
    const s = await setup();
    s.fake.on('resources:close', () => null);
    const d = await dialogs(s);
    await dirty(s);
    TestBed.inject(ShortcutsPanel).open([{ text: 'Save', accelerator: 'CmdOrCtrl+S' }]);
    const asking = s.coordinator.handleWindowCloseRequest();
    await d.render();
    expect(d.zOf('unsaved-title')).toBeGreaterThan(d.zOf('shortcuts-title'));
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    expect(await asking).toBe(false);
    await d.render();
    expect(d.layerOf('unsaved-title')).toBeNull();
    expect(d.layerOf('shortcuts-title')).not.toBeNull();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    await d.render();
    expect(d.layerOf('shortcuts-title')).toBeNull();
    d.done();
  });
});

describe('settings dialog', () => {
  let reload: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    reload = vi.spyOn(pageReload, 'reload').mockImplementation(() => {});
  });
  afterEach(() => reload.mockRestore());

  it('a cancelled language change puts the select back to the active language; a kept one reloads', async () => {
    for (const answer of ['cancel', 'discard'] as const) {
      TestBed.resetTestingModule();
      const s = await setup();
      s.fake.on('autostart:is_enabled', () => false);
      const d = await dialogs(s);
      await dirty(s);
      await TestBed.inject(SettingsStore).openDialog();
      await d.render();

      const select = d.q<HTMLSelectElement>('settings-language');
      select.focus();
      select.value = 'ja';
      select.dispatchEvent(new Event('change'));
      await d.render();
      d.q(`unsaved-${answer}`).click();
      await d.render();

      const kept = answer === 'discard';
      expect([answer, select.value, s.settings.language()]).toEqual([answer, kept ? 'ja' : 'system', kept ? 'ja' : 'system']);
      expect(reload).toHaveBeenCalledTimes(kept ? 1 : 0);
      if (!kept) expect(document.activeElement).toBe(select);
      reload.mockClear();
      d.done();
    }
  });

  it('its sections are tabs: one Tab stop, Up and Down choose the other and take the focus along', async () => {
    const s = await setup();
    s.fake.on('autostart:is_enabled', () => false);
    const d = await dialogs(s);
    await TestBed.inject(SettingsStore).openDialog();
    await d.render();
    const tabs = () => [d.q('settings-general'), d.q('settings-updates')].map((tab) => [tab.getAttribute('aria-selected'), tab.tabIndex]);
    expect(tabs()).toEqual([['true', 0], ['false', -1]]);
    const steps: [string, string][] = [
      ['ArrowDown', 'settings-updates'],
      ['ArrowDown', 'settings-general'],
      ['ArrowUp', 'settings-updates'],
      ['Home', 'settings-general'],
      ['End', 'settings-updates'],
    ];
    d.q('settings-general').focus();
    for (const [key, expected] of steps) {
      document.activeElement!.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      await d.render();
      expect([key, (document.activeElement as HTMLElement).dataset['testid']]).toEqual([key, expected]);
    }
    expect(tabs()).toEqual([['false', -1], ['true', 0]]);
    expect(d.host.querySelector('[role="tabpanel"]')!.getAttribute('aria-labelledby')).toBe('settings-tab-updates');
    d.done();
  });

  it('Escape answers the question on top with Cancel and leaves the dialog under it open; the next Escape closes that', async () => {
    const s = await setup();
    s.fake.on('autostart:is_enabled', () => false);
    const d = await dialogs(s);
    await dirty(s);
    await TestBed.inject(SettingsStore).openDialog();
    const asking = s.coordinator.changeLanguage('ko');
    await d.render();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    await asking;
    await d.render();
    expect([d.layerOf('unsaved-title'), s.settings.language()]).toEqual([null, 'system']);
    expect(d.layerOf('settings-title')).not.toBeNull();
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    await d.render();
    expect(d.layerOf('settings-title')).toBeNull();
    d.done();
  });

  it('the launch-at-login switch shows the state read back, also after a failed change', async () => {
    const cases = [
      { enabledAfter: false, fails: true, click: true, shown: false },
      { enabledAfter: true, fails: false, click: true, shown: true },
      { enabledAfter: true, fails: true, click: false, shown: true },
    ];
    for (const c of cases) {
      TestBed.resetTestingModule();
      const s = await setup();
      let enabled = !c.click;
      s.fake.on('autostart:is_enabled', () => enabled);
      const change = () => {
        if (c.fails) throw 'autostart: permission denied';
        enabled = c.enabledAfter;
        return null;
      };
      s.fake.on('autostart:enable', change).on('autostart:disable', change);
      const d = await dialogs(s);
      await TestBed.inject(SettingsStore).openDialog();
      await d.render();

      const toggle = d.q<HTMLInputElement>('settings-autostart');
      toggle.click();
      await d.render();
      expect([c, toggle.checked]).toEqual([c, c.shown]);
      d.done();
    }
  });
});
