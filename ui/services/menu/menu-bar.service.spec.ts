import { TestBed } from '@angular/core/testing';
import { TranslateService } from '@ngx-translate/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { FakeNativeBridge, deferred, flush } from '../../testing/fake-native-bridge';
import { provideEnglishTexts, useEnglish } from '../../testing/i18n-testing';
import es from '../../i18n/es.json';
import { MENU_EVENT, MenuBarService } from './menu-bar.service';
import { MenuDescription, MenuEnabledState, MenuEntry, MenuHandlers, MenuShortcut, NOTHING_OPEN, acceleratorLabel, menuShortcuts, withMnemonics } from './menu-model';

type Recorded = { readonly name: keyof MenuHandlers; readonly path?: unknown };

function recordingHandlers(log: Recorded[]): MenuHandlers {
  const call = (name: keyof MenuHandlers) => (path?: unknown) => void log.push(path === undefined ? { name } : { name, path });
  return {
    newDocument: call('newDocument'),
    openFile: call('openFile'),
    openFolder: call('openFolder'),
    openRecentFile: call('openRecentFile'),
    openRecentFolder: call('openRecentFolder'),
    save: call('save'),
    saveAs: call('saveAs'),
    saveAll: call('saveAll'),
    showLocalHistory: call('showLocalHistory'),
    closeFile: call('closeFile'),
    closeFolder: call('closeFolder'),
    print: call('print'),
    exportHtml: call('exportHtml'),
    checkForUpdates: call('checkForUpdates'),
    quit: call('quit'),
    find: call('find'),
    replace: call('replace'),
    findInFolder: call('findInFolder'),
    goToFile: call('goToFile'),
    openPreferences: call('openPreferences'),
    setViewMode: call('setViewMode'),
    format: call('format'),
    toggleSidebar: call('toggleSidebar'),
    toggleTerminal: call('toggleTerminal'),
    zoomIn: call('zoomIn'),
    zoomOut: call('zoomOut'),
    resetZoom: call('resetZoom'),
    showShortcuts: call('showShortcuts'),
  };
}

async function setup(desktop = true) {
  const fake = new FakeNativeBridge();
  fake.isDesktop = desktop;
  /** The menu as the shell holds it: the last one installed, with enabled changes applied. */
  let installed: MenuDescription | null = null;
  fake
    .on('menu:set_app_menu', (a) => void (installed = structuredClone(a['menu'] as MenuDescription)))
    .on('menu:set_enabled', (a) => {
      const entry = installed && findItem(installed.items, a['id'] as string);
      if (!entry) throw `menu item not found: ${a['id']}`;
      (entry as { enabled?: boolean }).enabled = a['enabled'] as boolean;
      return null;
    });
  TestBed.configureTestingModule({ providers: [{ provide: NativeBridge, useValue: fake }, provideEnglishTexts()] });
  const translate = TestBed.inject(TranslateService);
  await useEnglish(translate);
  const log: Recorded[] = [];
  return {
    fake,
    translate,
    log,
    handlers: recordingHandlers(log),
    menu: TestBed.inject(MenuBarService),
    installed: () => installed,
  };
}

function findItem(entries: readonly MenuEntry[], id: string): MenuEntry | null {
  for (const e of entries) {
    if (e.kind === 'item' && e.id === id) return e;
    if (e.kind === 'submenu') {
      const found = findItem(e.items, id);
      if (found) return found;
    }
  }
  return null;
}

function submenu(menu: MenuDescription | null, ...path: string[]): readonly MenuEntry[] {
  let entries = menu!.items;
  for (const title of path) {
    const next = entries.find((e) => e.kind === 'submenu' && e.text === title);
    if (!next || next.kind !== 'submenu') throw `no submenu ${title}`;
    entries = next.items;
  }
  return entries;
}

/** One line per entry: "id text [accelerator] (disabled)", "-" for separators, "<role> text". */
function outline(entries: readonly MenuEntry[]): string[] {
  return entries.map((e) => {
    switch (e.kind) {
      case 'separator':
        return '-';
      case 'predefined':
        return `<${e.item}> ${e.text}`;
      case 'submenu':
        return `> ${e.text}`;
      case 'item':
        return [e.id, e.text, e.accelerator ? `[${e.accelerator}]` : '', e.enabled === false ? '(disabled)' : '']
          .filter((part) => part !== '')
          .join(' ');
    }
  });
}

function enabledOf(menu: MenuDescription | null, id: string): boolean {
  const entry = findItem(menu!.items, id);
  return entry?.kind === 'item' && entry.enabled !== false;
}

describe('MenuBarService', () => {
  it('installs the seven submenus with every item, shortcut and standard role', async () => {
    const s = await setup();
    await s.menu.install(s.handlers, [], [], 'en');
    const menu = s.installed();
    expect(menu!.items.map((e) => (e.kind === 'submenu' ? e.text : e.kind))).toEqual(['Ruvo', 'File', 'Edit', 'Format', 'View', 'Window', 'Help']);
    expect(outline(submenu(menu, 'Ruvo'))).toEqual([
      'app-check-updates Check for Updates…',
      '-',
      'app-quit Quit Ruvo [CmdOrCtrl+Q]',
    ]);
    expect(outline(submenu(menu, 'File'))).toEqual([
      'file-new New File [CmdOrCtrl+N]',
      'file-open Open File… [CmdOrCtrl+O]',
      'folder-open Open Folder… [CmdOrCtrl+Shift+O]',
      '> Open Recent',
      'file-go-to Go to File… [CmdOrCtrl+E] (disabled)',
      '-',
      'file-save Save [CmdOrCtrl+S] (disabled)',
      'file-save-as Save As… [CmdOrCtrl+Shift+S] (disabled)',
      'file-save-all Save All [CmdOrCtrl+Alt+S] (disabled)',
      'file-local-history Local History… (disabled)',
      '-',
      'file-export-html Export as HTML… [CmdOrCtrl+Shift+E] (disabled)',
      'file-print Print… [CmdOrCtrl+P] (disabled)',
      '-',
      'file-close Close File [CmdOrCtrl+W] (disabled)',
      'folder-close Close Folder (disabled)',
    ]);
    expect(outline(submenu(menu, 'Edit'))).toEqual([
      '<undo> Undo',
      '<redo> Redo',
      '-',
      '<cut> Cut',
      '<copy> Copy',
      '<paste> Paste',
      '<pastePlain> Paste as Plain Text',
      '<selectAll> Select All',
      '-',
      'edit-find Find [CmdOrCtrl+F]',
      'edit-replace Replace [CmdOrCtrl+H]',
      'edit-find-in-folder Find in Folder… [CmdOrCtrl+Shift+F] (disabled)',
      '-',
      'edit-preferences Preferences… [CmdOrCtrl+,]',
    ]);
    expect(outline(submenu(menu, 'Format'))).toEqual([
      'format-bold Bold [CmdOrCtrl+B]',
      'format-italic Italic [CmdOrCtrl+I]',
      'format-code Inline Code [CmdOrCtrl+Shift+C]',
      'format-link Link [CmdOrCtrl+K]',
      '-',
      ...[1, 2, 3, 4, 5, 6].map((n) => `format-heading-${n} Heading ${n} [CmdOrCtrl+Alt+${n}]`),
    ]);
    // The editor takes the format keys itself: the shell shows them and binds nothing.
    expect(submenu(menu, 'Format').every((e) => e.kind !== 'item' || e.pageKeys === true)).toBe(true);
    expect(outline(submenu(menu, 'View'))).toEqual([
      'view-editor Editor [CmdOrCtrl+1]',
      'view-split Split [CmdOrCtrl+2]',
      'view-preview Preview [CmdOrCtrl+3]',
      '-',
      'view-toggle-sidebar Toggle Sidebar [CmdOrCtrl+Shift+L]',
      'view-terminal Terminal [CmdOrCtrl+`]',
      '-',
      'view-zoom-in Zoom In [CmdOrCtrl+=]',
      'view-zoom-out Zoom Out [CmdOrCtrl+-]',
      'view-zoom-reset Reset Zoom [CmdOrCtrl+0]',
    ]);
    expect(outline(submenu(menu, 'Window'))).toEqual(['<minimize> Minimize', '<fullscreen> Full Screen']);
    expect(outline(submenu(menu, 'Help'))).toEqual(['help-shortcuts Keyboard Shortcuts', '-', '<about> About Ruvo']);
  });

  it('gives every entry of a level a letter of its own, from its English text where it has none', async () => {
    const s = await setup();
    await s.menu.install(s.handlers, ['/n/new.md'], [], 'en');
    const menu = s.installed()!;
    const letters = (items: readonly MenuEntry[]) =>
      items.filter((e) => e.kind !== 'separator').map((e) => ('mnemonic' in e ? e.mnemonic : '?'));
    expect(letters(menu.items)).toEqual(['R', 'F', 'E', 'O', 'V', 'W', 'H']);
    expect(letters(submenu(menu, 'File'))).toEqual(['N', 'O', 'F', 'R', 'G', 'S', 'A', 'V', 'L', 'E', 'P', 'C', 'D']);
    const walk = (items: readonly MenuEntry[]): void => {
      const own = letters(items);
      expect(new Set(own).size, own.join()).toBe(own.length);
      items.forEach((e) => e.kind === 'submenu' && walk(e.items));
    };
    walk(menu.items);
    const japanese = withMnemonics(
      [
        { kind: 'submenu', text: 'ファイル', items: [] },
        { kind: 'submenu', text: '編集', items: [] },
      ],
      new Map([
        ['ファイル', 'File'],
        ['編集', 'Edit'],
      ]),
    );
    expect(japanese.map((e) => ('mnemonic' in e ? e.mnemonic : '?'))).toEqual(['F', 'E']);
  });

  it('keeps desktop-reserved Ctrl+Alt off every new shortcut and gives each key to one item', async () => {
    const s = await setup();
    await s.menu.install(s.handlers, [], [], 'en');
    const shortcuts = menuShortcuts(s.installed()!.items);
    const keys = shortcuts.map((x) => x.accelerator);
    expect(new Set(keys).size).toBe(keys.length);
    const ctrlAlt = shortcuts.filter((x) => /Ctrl\+Alt/.test(x.accelerator)).map((x) => x.text);
    // Headings take Ctrl+Alt+1…6, as writers' editors do; desktops do not reserve those.
    expect(ctrlAlt).toEqual(['Save All', ...[1, 2, 3, 4, 5, 6].map((n) => `Heading ${n}`)]);
    expect(acceleratorLabel('CmdOrCtrl+Shift+S')).toBe('Ctrl+Shift+S');
  });

  it('lists the recent files and folders under Open Recent', async () => {
    const cases: { files: string[]; folders: string[]; expected: string[] }[] = [
      { files: [], folders: [], expected: ['recent-empty No Recent Items (disabled)'] },
      {
        files: ['/home/u/notes/todo.md', 'C:\\docs\\plan.txt'],
        folders: ['/home/u/project/'],
        expected: ['recent-file-0 todo.md', 'recent-file-1 plan.txt', '-', 'recent-folder-0 project — Folder'],
      },
      { files: [], folders: ['/a/one', '/b/two'], expected: ['recent-folder-0 one — Folder', 'recent-folder-1 two — Folder'] },
      { files: ['/only.md'], folders: [], expected: ['recent-file-0 only.md'] },
      { files: ['/'], folders: [], expected: ['recent-file-0 /'] },
    ];
    for (const c of cases) {
      TestBed.resetTestingModule();
      const s = await setup();
      await s.menu.install(s.handlers, c.files, c.folders, 'en');
      expect(outline(submenu(s.installed(), 'File', 'Open Recent'))).toEqual(c.expected);
    }
  });

  it('runs the handler of an activated item, recent paths included', async () => {
    const s = await setup();
    await s.menu.install(s.handlers, ['/w/a.md', '/w/b.md'], ['/w'], 'en');
    for (const id of ['file-new', 'file-open', 'folder-open', 'file-save', 'file-save-as', 'file-save-all', 'file-close', 'folder-close', 'app-check-updates', 'app-quit', 'edit-find', 'edit-replace', 'edit-find-in-folder', 'file-go-to', 'edit-preferences', 'view-editor', 'view-split', 'view-preview', 'view-toggle-sidebar', 'view-terminal', 'view-zoom-in', 'view-zoom-out', 'view-zoom-reset', 'recent-file-1', 'recent-folder-0', 'recent-empty', 'nope']) {
      s.fake.emit(MENU_EVENT, { id });
    }
    s.fake.emit(MENU_EVENT, null);
    expect(s.log).toEqual([
      { name: 'newDocument' },
      { name: 'openFile' },
      { name: 'openFolder' },
      { name: 'save' },
      { name: 'saveAs' },
      { name: 'saveAll' },
      { name: 'closeFile' },
      { name: 'closeFolder' },
      { name: 'checkForUpdates' },
      { name: 'quit' },
      { name: 'find' },
      { name: 'replace' },
      { name: 'findInFolder' },
      { name: 'goToFile' },
      { name: 'openPreferences' },
      { name: 'setViewMode', path: 'editor' },
      { name: 'setViewMode', path: 'split' },
      { name: 'setViewMode', path: 'preview' },
      { name: 'toggleSidebar' },
      { name: 'toggleTerminal' },
      { name: 'zoomIn' },
      { name: 'zoomOut' },
      { name: 'resetZoom' },
      { name: 'openRecentFile', path: '/w/b.md' },
      { name: 'openRecentFolder', path: '/w' },
    ]);
    expect(s.fake.listenerCount(MENU_EVENT)).toBe(1);
  });

  it('hands Keyboard Shortcuts every shortcut of the menu with its item text', async () => {
    const s = await setup();
    await s.menu.install(s.handlers, [], [], 'en');
    s.fake.emit(MENU_EVENT, { id: 'help-shortcuts' });
    const list = s.log[0].path as MenuShortcut[];
    expect(s.log[0].name).toBe('showShortcuts');
    expect(list).toContainEqual({ text: 'Zoom In', accelerator: 'CmdOrCtrl+=' });
    expect(list).toContainEqual({ text: 'Find', accelerator: 'CmdOrCtrl+F' });
    expect(list.map((x) => x.text)).not.toContain('Keyboard Shortcuts');
    // The standard items' keys and the editor's own keys are on the list too.
    expect(list).toContainEqual({ text: 'Full Screen', accelerator: 'F11' });
    expect(list).toContainEqual({ text: 'Undo', accelerator: 'Ctrl+Z' });
    expect(list).toContainEqual({ text: 'Go to Line', accelerator: 'Ctrl+G' });
    // The page's own keys follow the menu's: the regions and the editor's Tab switch.
    expect(list.slice(-3)).toEqual([
      { text: 'Next region', accelerator: 'F6' },
      { text: 'Previous region', accelerator: 'Shift+F6' },
      { text: 'Tab moves the focus (in the editor)', accelerator: 'Ctrl+M' },
    ]);
  });

  it('enables the document items by the workspace state', async () => {
    const cases: { what: string; state: MenuEnabledState; enabled: string[] }[] = [
      { what: 'nothing open', state: NOTHING_OPEN, enabled: [] },
      { what: 'an image', state: { hasDocument: true, hasFolder: false, canSave: false, canRender: false }, enabled: ['file-close'] },
      {
        what: 'a JSON file: saved, not rendered',
        state: { hasDocument: true, hasFolder: false, canSave: true, canRender: false },
        enabled: ['file-save', 'file-save-as', 'file-save-all', 'file-close'],
      },
      {
        what: 'a single Markdown file',
        state: { hasDocument: true, hasFolder: false, canSave: true, canRender: true },
        enabled: ['file-save', 'file-save-as', 'file-save-all', 'file-export-html', 'file-print', 'file-close'],
      },
      {
        what: 'a folder only',
        state: { hasDocument: false, hasFolder: true, canSave: false, canRender: false },
        enabled: ['folder-close', 'file-go-to', 'edit-find-in-folder'],
      },
    ];
    const ids = ['file-save', 'file-save-as', 'file-save-all', 'file-export-html', 'file-print', 'file-close', 'folder-close', 'file-go-to', 'edit-find-in-folder', 'file-new', 'app-quit', 'recent-empty'];
    for (const c of cases) {
      // Applied to an installed menu, and also when received before the first build.
      for (const before of [false, true]) {
        TestBed.resetTestingModule();
        const s = await setup();
        if (before) await s.menu.syncEnabled(c.state);
        await s.menu.install(s.handlers, [], [], 'en');
        if (!before) await s.menu.syncEnabled(c.state);
        const expected = [...c.enabled, 'file-new', 'app-quit'];
        expect(ids.filter((id) => enabledOf(s.installed(), id)), `${c.what}, before build: ${before}`).toEqual(expected);
      }
    }
  });

  it('applies a state that arrives while a build is being installed', async () => {
    const s = await setup();
    const hold = deferred<null>();
    s.fake.on('menu:set_app_menu', async (a) => {
      await hold.promise;
      s.fake.on('menu:set_enabled', () => null);
      return void a;
    });
    const install = s.menu.install(s.handlers, [], [], 'en');
    await flush();
    await s.menu.syncEnabled({ hasDocument: true, hasFolder: true, canSave: true, canRender: true });
    expect(s.fake.callsOf('menu:set_enabled')).toEqual([]);
    hold.resolve(null);
    await install;
    expect(s.fake.callsOf('menu:set_enabled')).toHaveLength(10);
  });

  it('installs only the newest of overlapping builds', async () => {
    const s = await setup();
    const first = deferred<null>();
    const menus: MenuDescription[] = [];
    s.fake.on('menu:set_app_menu', (a) => {
      menus.push(a['menu'] as MenuDescription);
      return menus.length === 1 ? first.promise : null;
    });
    const older = s.menu.install(s.handlers, ['/old.md'], [], 'en');
    await flush();
    await s.menu.install(s.handlers, ['/new.md'], [], 'en');
    first.resolve(null);
    await older;
    s.fake.emit(MENU_EVENT, { id: 'recent-file-0' });
    expect(s.log).toEqual([{ name: 'openRecentFile', path: '/new.md' }]);
  });

  it('a build overtaken before it is sent never reaches the shell', async () => {
    const s = await setup();
    const listening = deferred<() => void>();
    s.fake.listen = () => listening.promise;
    const older = s.menu.install(s.handlers, ['/old.md'], [], 'en');
    const newer = s.menu.install(s.handlers, ['/new.md'], [], 'en');
    listening.resolve(() => undefined);
    await Promise.all([older, newer]);
    const sent = s.fake.callsOf('menu:set_app_menu').map((a) => outline(submenu(a['menu'] as MenuDescription, 'File', 'Open Recent')));
    expect(sent).toEqual([['recent-file-0 new.md']]);
  });

  it('dispose abandons a build under way and removes the installed menu', async () => {
    const s = await setup();
    await s.menu.install(s.handlers, [], [], 'en');
    const hold = deferred<null>();
    s.fake.on('menu:set_app_menu', () => hold.promise);
    const pending = s.menu.install(s.handlers, ['/late.md'], [], 'en');
    await flush();
    s.menu.dispose();
    s.fake.on('menu:set_app_menu', () => null);
    hold.resolve(null);
    await pending;
    await flush();
    const sent = s.fake.callsOf('menu:set_app_menu');
    expect(sent[sent.length - 1]).toEqual({ menu: { items: [] } });
    s.fake.emit(MENU_EVENT, { id: 'file-new' });
    expect(s.log).toEqual([]);
    expect(s.fake.listenerCount(MENU_EVENT)).toBe(0);
    // With no menu installed, states are only recorded.
    await s.menu.syncEnabled(NOTHING_OPEN);
    expect(s.fake.callsOf('menu:set_enabled')).toEqual([]);
  });

  it('keeps the previous menu when installing fails, and warns when enabling fails', async () => {
    const s = await setup();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await s.menu.install(s.handlers, ['/kept.md'], [], 'en');
    s.fake.on('menu:set_app_menu', () => {
      throw 'menu:set_app_menu failed';
    });
    await s.menu.install(s.handlers, ['/lost.md'], [], 'en');
    s.fake.emit(MENU_EVENT, { id: 'recent-file-0' });
    expect(s.log).toEqual([{ name: 'openRecentFile', path: '/kept.md' }]);

    s.fake.on('menu:set_enabled', () => {
      throw 'menu item not found: file-save';
    });
    await s.menu.syncEnabled({ hasDocument: true, hasFolder: false, canSave: true, canRender: true });
    expect(warn).toHaveBeenCalledWith('ruvo: failed to sync menu enabled state', 'menu item not found: file-save');
    warn.mockRestore();
  });

  it('builds every label in the given language, the first title staying "Ruvo"', async () => {
    const s = await setup();
    s.translate.setTranslation('es', es);
    await s.menu.install(s.handlers, [], ['/p/proyecto'], 'es');
    const menu = s.installed();
    expect(menu!.items.map((e) => (e.kind === 'submenu' ? e.text : ''))).toEqual(['Ruvo', es.menu.file.title, es.menu.edit.title, es.menu.format.title, es.menu.view.title, es.menu.window.title, es.menu.help.title]);
    expect(outline(submenu(menu, es.menu.file.title, es.menu.file.openRecent))).toEqual([`recent-folder-0 proyecto${es.menu.file.folderSuffix}`]);
    expect(findItem(menu!.items, 'file-save')).toMatchObject({ text: es.menu.file.save });
  });

  it('does nothing in browser mode', async () => {
    const s = await setup(false);
    await s.menu.install(s.handlers, ['/a.md'], [], 'en');
    await s.menu.syncEnabled({ hasDocument: true, hasFolder: true, canSave: true, canRender: true });
    s.menu.dispose();
    expect(s.fake.calls).toEqual([]);
    expect(s.fake.listenerCount(MENU_EVENT)).toBe(0);
  });
});
