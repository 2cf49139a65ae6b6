import { baseName } from '../../session/names';
import type { ViewMode } from '../settings/settings-record';
import { editorShortcuts } from './editor-shortcuts';
import type { EditorRequestKind } from '../code-editor/editor-requests';

/** The code editor's requests that format text. */
export type FormatRequest = Exclude<EditorRequestKind, 'find' | 'replace'>;

/** The window shell's menu description (see the `menu:set_app_menu` command). */
export type PredefinedItem =
  | 'undo'
  | 'redo'
  | 'cut'
  | 'copy'
  | 'paste'
  | 'pastePlain'
  | 'selectAll'
  | 'minimize'
  | 'fullscreen'
  | 'about'
  | 'hide'
  | 'hideOthers'
  | 'showAll'
  | 'bringAllToFront';

/** `mnemonic`: the letter Alt picks the entry by (a menu) or that picks it inside an open menu. */
export type MenuEntry =
  | { readonly kind: 'submenu'; readonly text: string; readonly items: readonly MenuEntry[]; readonly mnemonic?: string }
  | {
      readonly kind: 'item';
      readonly id: string;
      readonly text: string;
      readonly accelerator?: string;
      /** The accelerator is shown and left to the page, which takes those keys where they apply. */
      readonly pageKeys?: boolean;
      readonly enabled?: boolean;
      readonly mnemonic?: string;
    }
  | { readonly kind: 'separator' }
  | { readonly kind: 'predefined'; readonly item: PredefinedItem; readonly text: string; readonly mnemonic?: string };

/** The shortcuts the window shell gives its standard items (GNOME's), as the help list shows them. */
export const ROLE_ACCELERATORS: Partial<Readonly<Record<PredefinedItem, string>>> = {
  undo: 'Ctrl+Z',
  redo: 'Ctrl+Shift+Z',
  cut: 'Ctrl+X',
  copy: 'Ctrl+C',
  paste: 'Ctrl+V',
  pastePlain: 'Ctrl+Shift+V',
  selectAll: 'Ctrl+A',
  fullscreen: 'F11',
};

export interface MenuDescription {
  readonly items: readonly MenuEntry[];
}

/** What the menu items start; each returns at once. */
export interface MenuHandlers {
  newDocument(): void;
  openFile(): void;
  openFolder(): void;
  openRecentFile(path: string): void;
  openRecentFolder(path: string): void;
  save(): void;
  saveAs(): void;
  saveAll(): void;
  showLocalHistory(): void;
  closeFile(): void;
  closeFolder(): void;
  print(): void;
  exportHtml(): void;
  checkForUpdates(): void;
  quit(): void;
  find(): void;
  replace(): void;
  findInFolder(): void;
  goToFile(): void;
  openPreferences(): void;
  setViewMode(mode: ViewMode): void;
  /** A format command on the code editor's selection (bold, italic, inline code, link, a heading). */
  format(command: FormatRequest): void;
  toggleSidebar(): void;
  toggleTerminal(): void;
  zoomIn(): void;
  zoomOut(): void;
  resetZoom(): void;
  /** Shows the menu's shortcuts, each with the text of its item. */
  showShortcuts(shortcuts: readonly MenuShortcut[]): void;
}

export interface MenuShortcut {
  readonly text: string;
  readonly accelerator: string;
}

/** Every item of `items` (and its submenus) that has a shortcut, standard items included, in menu order. */
export function menuShortcuts(items: readonly MenuEntry[]): MenuShortcut[] {
  return items.flatMap((entry): MenuShortcut[] => {
    if (entry.kind === 'submenu') {
      return menuShortcuts(entry.items);
    }
    if (entry.kind === 'predefined') {
      const accelerator = ROLE_ACCELERATORS[entry.item];
      return accelerator ? [{ text: entry.text, accelerator }] : [];
    }
    return entry.kind === 'item' && entry.accelerator ? [{ text: entry.text, accelerator: entry.accelerator }] : [];
  });
}

/**
 * Keys of the page that no menu item carries, listed after the menu's: moving between the
 * window's regions, and the code editor's switch that makes Tab move the focus instead of
 * inserting a tab.
 */
export function pageShortcuts(text: (key: string) => string): MenuShortcut[] {
  return [
    { text: text('menu.help.nextRegion'), accelerator: 'F6' },
    { text: text('menu.help.previousRegion'), accelerator: 'Shift+F6' },
    { text: text('menu.help.tabMovesFocus'), accelerator: 'Ctrl+M' },
  ];
}

/** Letters and digits of `text`, word initials first, lower-cased. */
function mnemonicCandidates(text: string): string[] {
  const lower = text.toLowerCase();
  const initials = [...lower.matchAll(/(?:^|[^a-z0-9])([a-z0-9])/g)].map((m) => m[1]);
  const letters = [...lower].filter((c) => /[a-z0-9]/.test(c));
  return [...new Set([...initials, ...letters])];
}

/**
 * Gives each entry of every level its own mnemonic: a word's first letter where one is free, else
 * any free letter of its text, else (a text in another script) one of its English text
 * (`english`, by translated text), which the shell then shows after the text. An entry with no
 * free letter gets none.
 */
export function withMnemonics(items: readonly MenuEntry[], english: ReadonlyMap<string, string>): MenuEntry[] {
  const used = new Set<string>();
  return items.map((entry): MenuEntry => {
    if (entry.kind === 'separator') return entry;
    const own = mnemonicCandidates(entry.text);
    const candidates = own.length > 0 ? own : mnemonicCandidates(english.get(entry.text) ?? '');
    const mnemonic = candidates.find((c) => !used.has(c));
    if (mnemonic) used.add(mnemonic);
    const marked = mnemonic ? { ...entry, mnemonic: mnemonic.toUpperCase() } : entry;
    return marked.kind === 'submenu' ? { ...marked, items: withMnemonics(marked.items, english) } : marked;
  });
}

/** An accelerator as Linux writes it: "CmdOrCtrl+Shift+S" reads "Ctrl+Shift+S". */
export function acceleratorLabel(accelerator: string): string {
  return accelerator.replace(/\bCmdOrCtrl\b/g, 'Ctrl');
}

export interface MenuEnabledState {
  readonly hasDocument: boolean;
  readonly hasFolder: boolean;
  readonly canSave: boolean;
  /** The document renders (Markdown or plain text): it can be printed and exported. */
  readonly canRender: boolean;
  /** A named text document is open, whose kept versions can be shown. */
  readonly hasHistory?: boolean;
}

export const NOTHING_OPEN: MenuEnabledState = { hasDocument: false, hasFolder: false, canSave: false, canRender: false };

/** The items whose enabled state follows the workspace, and the rule of each. */
export const ENABLED_RULES: ReadonlyMap<string, (state: MenuEnabledState) => boolean> = new Map([
  ['file-save', (s: MenuEnabledState) => s.canSave],
  ['file-save-as', (s: MenuEnabledState) => s.canSave],
  ['file-save-all', (s: MenuEnabledState) => s.canSave],
  ['file-close', (s: MenuEnabledState) => s.hasDocument],
  ['folder-close', (s: MenuEnabledState) => s.hasFolder],
  ['file-go-to', (s: MenuEnabledState) => s.hasFolder],
  ['edit-find-in-folder', (s: MenuEnabledState) => s.hasFolder],
  ['file-export-html', (s: MenuEnabledState) => s.canRender],
  ['file-print', (s: MenuEnabledState) => s.canRender],
  ['file-local-history', (s: MenuEnabledState) => s.hasHistory === true],
]);

export interface BuiltMenu {
  readonly menu: MenuDescription;
  /** Item id to the handler call it starts. */
  readonly actions: ReadonlyMap<string, () => void>;
}

/**
 * The whole application menu: the "Ruvo" submenu, File (with Open Recent), Edit, Format, View,
 * Window and Help, every text looked up through `lookup` (and `english`, for the mnemonics of texts in
 * another script), each entry with a mnemonic, the items of ENABLED_RULES set from `state`.
 */
export function buildMenu(
  lookup: (key: string) => string,
  recentFiles: readonly string[],
  recentFolders: readonly string[],
  handlers: MenuHandlers,
  state: MenuEnabledState,
  english: (key: string) => string = lookup,
): BuiltMenu {
  const actions = new Map<string, () => void>();
  const englishTexts = new Map<string, string>();
  const text = (key: string): string => {
    const translated = lookup(key);
    englishTexts.set(translated, english(key));
    return translated;
  };
  const separator: MenuEntry = { kind: 'separator' };
  const plain = (id: string, label: string, action: () => void, accelerator?: string): MenuEntry => {
    actions.set(id, action);
    const rule = ENABLED_RULES.get(id);
    return {
      kind: 'item',
      id,
      text: label,
      ...(accelerator ? { accelerator } : {}),
      ...(rule ? { enabled: rule(state) } : {}),
    };
  };
  const item = (id: string, key: string, action: () => void, accelerator?: string): MenuEntry =>
    plain(id, text(key), action, accelerator);
  const role = (name: PredefinedItem, key: string): MenuEntry => ({ kind: 'predefined', item: name, text: text(key) });
  const formatItem = (id: string, key: string, command: FormatRequest, accelerator: string): MenuEntry & { kind: 'item' } => ({
    ...(item(id, key, () => handlers.format(command), accelerator) as MenuEntry & { kind: 'item' }),
    pageKeys: true,
  });

  const recent: MenuEntry[] = [];
  recentFiles.forEach((path, i) => {
    recent.push(plain(`recent-file-${i}`, baseName(path), () => handlers.openRecentFile(path)));
  });
  if (recentFiles.length > 0 && recentFolders.length > 0) {
    recent.push(separator);
  }
  const folderSuffix = text('menu.file.folderSuffix');
  recentFolders.forEach((path, i) => {
    recent.push(plain(`recent-folder-${i}`, baseName(path) + folderSuffix, () => handlers.openRecentFolder(path)));
  });
  if (recent.length === 0) {
    recent.push({ kind: 'item', id: 'recent-empty', text: text('menu.file.recentEmpty'), enabled: false });
  }

  const menu: MenuDescription = {
    items: [
      {
        kind: 'submenu',
        text: 'Ruvo',
        // About is under Help, where Linux desktops put it; they have no Hide or Show All.
        items: [
          item('app-check-updates', 'menu.app.checkUpdates', () => handlers.checkForUpdates()),
          separator,
          item('app-quit', 'menu.app.quit', () => handlers.quit(), 'CmdOrCtrl+Q'),
        ],
      },
      {
        kind: 'submenu',
        text: text('menu.file.title'),
        items: [
          item('file-new', 'menu.file.new', () => handlers.newDocument(), 'CmdOrCtrl+N'),
          item('file-open', 'menu.file.open', () => handlers.openFile(), 'CmdOrCtrl+O'),
          item('folder-open', 'menu.file.openFolder', () => handlers.openFolder(), 'CmdOrCtrl+Shift+O'),
          { kind: 'submenu', text: text('menu.file.openRecent'), items: recent },
          item('file-go-to', 'menu.file.goToFile', () => handlers.goToFile(), 'CmdOrCtrl+E'),
          separator,
          item('file-save', 'menu.file.save', () => handlers.save(), 'CmdOrCtrl+S'),
          item('file-save-as', 'menu.file.saveAs', () => handlers.saveAs(), 'CmdOrCtrl+Shift+S'),
          item('file-save-all', 'menu.file.saveAll', () => handlers.saveAll(), 'CmdOrCtrl+Alt+S'),
          item('file-local-history', 'menu.file.localHistory', () => handlers.showLocalHistory()),
          separator,
          item('file-export-html', 'menu.file.exportHtml', () => handlers.exportHtml(), 'CmdOrCtrl+Shift+E'),
          item('file-print', 'menu.file.print', () => handlers.print(), 'CmdOrCtrl+P'),
          separator,
          item('file-close', 'menu.file.closeFile', () => handlers.closeFile(), 'CmdOrCtrl+W'),
          item('folder-close', 'menu.file.closeFolder', () => handlers.closeFolder()),
        ],
      },
      {
        kind: 'submenu',
        text: text('menu.edit.title'),
        items: [
          role('undo', 'menu.edit.undo'),
          role('redo', 'menu.edit.redo'),
          separator,
          role('cut', 'menu.edit.cut'),
          role('copy', 'menu.edit.copy'),
          role('paste', 'menu.edit.paste'),
          role('pastePlain', 'menu.edit.pastePlain'),
          role('selectAll', 'menu.edit.selectAll'),
          separator,
          item('edit-find', 'menu.edit.find', () => handlers.find(), 'CmdOrCtrl+F'),
          item('edit-replace', 'menu.edit.replace', () => handlers.replace(), 'CmdOrCtrl+H'),
          item('edit-find-in-folder', 'menu.edit.findInFolder', () => handlers.findInFolder(), 'CmdOrCtrl+Shift+F'),
          separator,
          item('edit-preferences', 'menu.edit.preferences', () => handlers.openPreferences(), 'CmdOrCtrl+,'),
        ],
      },
      {
        kind: 'submenu',
        text: text('menu.format.title'),
        // The editor takes these keys itself (pageKeys): elsewhere they stay the focused field's.
        items: [
          formatItem('format-bold', 'menu.format.bold', 'bold', 'CmdOrCtrl+B'),
          formatItem('format-italic', 'menu.format.italic', 'italic', 'CmdOrCtrl+I'),
          formatItem('format-code', 'menu.format.code', 'code', 'CmdOrCtrl+Shift+C'),
          formatItem('format-link', 'menu.format.link', 'link', 'CmdOrCtrl+K'),
          separator,
          ...([1, 2, 3, 4, 5, 6] as const).map((level) => ({
            ...formatItem(`format-heading-${level}`, 'menu.format.heading', `heading${level}`, `CmdOrCtrl+Alt+${level}`),
            text: `${text('menu.format.heading')} ${level}`,
          })),
        ],
      },
      {
        kind: 'submenu',
        text: text('menu.view.title'),
        items: [
          item('view-editor', 'menu.view.editor', () => handlers.setViewMode('editor'), 'CmdOrCtrl+1'),
          item('view-split', 'menu.view.split', () => handlers.setViewMode('split'), 'CmdOrCtrl+2'),
          item('view-preview', 'menu.view.preview', () => handlers.setViewMode('preview'), 'CmdOrCtrl+3'),
          separator,
          item('view-toggle-sidebar', 'menu.view.toggleSidebar', () => handlers.toggleSidebar(), 'CmdOrCtrl+Shift+L'),
          item('view-terminal', 'menu.view.terminal', () => handlers.toggleTerminal(), 'CmdOrCtrl+`'),
          separator,
          item('view-zoom-in', 'menu.view.zoomIn', () => handlers.zoomIn(), 'CmdOrCtrl+='),
          item('view-zoom-out', 'menu.view.zoomOut', () => handlers.zoomOut(), 'CmdOrCtrl+-'),
          item('view-zoom-reset', 'menu.view.resetZoom', () => handlers.resetZoom(), 'CmdOrCtrl+0'),
        ],
      },
      {
        kind: 'submenu',
        text: text('menu.window.title'),
        items: [
          role('minimize', 'menu.window.minimize'),
          role('fullscreen', 'menu.window.fullscreen'),
        ],
      },
      {
        kind: 'submenu',
        text: text('menu.help.title'),
        items: [
          item('help-shortcuts', 'menu.help.shortcuts', () => handlers.showShortcuts(shortcuts)),
          separator,
          role('about', 'menu.app.about'),
        ],
      },
    ],
  };
  const marked: MenuDescription = { items: withMnemonics(menu.items, englishTexts) };
  const shortcuts = [...menuShortcuts(marked.items), ...editorShortcuts(text), ...pageShortcuts(text)];
  return { menu: marked, actions };
}
