import { DestroyRef, effect, inject, untracked } from '@angular/core';
import { NativeBridge } from '../../bridge/native-bridge';
import { WorkspaceCoordinator } from '../../session/workspace-coordinator';
import { WorkspaceStore } from '../../session/workspace-store';
import { EditorRequests } from '../code-editor/editor-requests';
import { DocumentOutput } from '../export/document-output';
import { LocalHistory } from '../history/local-history';
import { LanguageService } from '../language.service';
import { SettingsStore } from '../settings/settings-store';
import { UpdateStore } from '../update/update-store';
import { MenuBarService } from './menu-bar.service';
import { TerminalStore } from '../../terminal/terminal-store';
import { GoToFile } from '../../session/go-to-file';
import { SidebarPanel } from '../../session/sidebar-panel';
import { ZOOM_STEP } from '../settings/settings-record';
import { MenuEnabledState, MenuHandlers, MenuShortcut } from './menu-model';
import { ShortcutsPanel } from './shortcuts-panel';

/**
 * The root component's part in the native menu (call it from the root's constructor): rebuild the
 * menu whenever the settings are in and the recent lists or the language change, keep the
 * document items' enabled state in step with the workspace, and remove the menu with the root.
 */
export function wireMenuBar(): void {
  if (!inject(NativeBridge).isDesktop) {
    return;
  }
  const menu = inject(MenuBarService);
  const settings = inject(SettingsStore);
  const language = inject(LanguageService);
  const workspace = inject(WorkspaceStore);
  const coordinator = inject(WorkspaceCoordinator);
  const updates = inject(UpdateStore);
  const editorRequests = inject(EditorRequests);
  const output = inject(DocumentOutput);
  const terminal = inject(TerminalStore);
  const sidebar = inject(SidebarPanel);
  const goTo = inject(GoToFile);
  const history = inject(LocalHistory);

  const shortcutsPanel = inject(ShortcutsPanel);
  const showShortcuts = (shortcuts: readonly MenuShortcut[]) => shortcutsPanel.open(shortcuts);

  const handlers: MenuHandlers = {
    newDocument: () => void coordinator.newDocument(),
    openFile: () => void coordinator.openFile(),
    openFolder: () => void coordinator.openFolder(),
    openRecentFile: (path) => void coordinator.openRecentFile(path),
    openRecentFolder: (path) => void coordinator.openRecentFolder(path),
    save: () => void coordinator.save(),
    saveAs: () => void coordinator.saveAs(),
    saveAll: () => void coordinator.saveAll(),
    showLocalHistory: () => void history.open(),
    closeFile: () => void coordinator.closeDocument(),
    closeFolder: () => void coordinator.closeFolder(),
    print: () => void output.print(),
    exportHtml: () => void output.exportHtml(),
    checkForUpdates: () => void updates.checkInteractive(),
    quit: () => void coordinator.quitApplication(),
    find: () => editorRequests.request('find'),
    replace: () => editorRequests.request('replace'),
    findInFolder: () => {
      if (!settings.sidebarVisible()) settings.toggleSidebar();
      sidebar.showSearch();
    },
    goToFile: () => goTo.show(),
    openPreferences: () => void settings.openDialog(),
    setViewMode: (mode) => settings.setViewMode(mode),
    format: (command) => editorRequests.request(command),
    toggleSidebar: () => settings.toggleSidebar(),
    toggleTerminal: () => terminal.toggle(),
    zoomIn: () => settings.zoomBy(ZOOM_STEP),
    zoomOut: () => settings.zoomBy(-ZOOM_STEP),
    resetZoom: () => settings.resetZoom(),
    showShortcuts,
  };

  effect(() => {
    if (!settings.initialized()) {
      return;
    }
    const files = settings.recentFiles();
    const folders = settings.recentFolders();
    const lang = language.activeLanguage();
    untracked(() => {
      // A table that fails to load leaves the lookups on their English fallback.
      void language
        .activate(lang)
        .catch(() => undefined)
        .then(() => menu.install(handlers, files, folders, lang));
    });
  });

  effect(() => {
    const state: MenuEnabledState = {
      hasDocument: workspace.hasDocument(),
      hasFolder: workspace.isFolderOpen(),
      canSave: workspace.hasDocument() && workspace.activeKind() === 'text',
      canRender: workspace.hasDocument() && workspace.supportsPreview(),
      hasHistory: history.canShow(),
    };
    untracked(() => void menu.syncEnabled(state));
  });

  inject(DestroyRef).onDestroy(() => menu.dispose());
}
