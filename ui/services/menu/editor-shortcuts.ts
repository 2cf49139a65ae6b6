import type { MenuShortcut } from './menu-model';

/**
 * Keys of the code editor that no menu item shows, for the help list after the menu's own: one
 * row each, the text key and the keys.
 */
const EDITOR_SHORTCUTS: readonly { readonly key: string; readonly accelerator: string }[] = [
  { key: 'shortcuts.goToLine', accelerator: 'Ctrl+G' },
  { key: 'shortcuts.findNext', accelerator: 'F3' },
  { key: 'shortcuts.findPrevious', accelerator: 'Shift+F3' },
  { key: 'shortcuts.indentList', accelerator: 'Tab' },
  { key: 'shortcuts.outdentList', accelerator: 'Shift+Tab' },
];

export function editorShortcuts(text: (key: string) => string): MenuShortcut[] {
  return EDITOR_SHORTCUTS.map((row) => ({ text: text(row.key), accelerator: row.accelerator }));
}
