import { Injectable, computed, inject, signal } from '@angular/core';
import { AutostartService } from './autostart.service';
import { LanguageSetting } from './languages';
import { SettingsPersistence } from './settings-persistence';
import {
  DEFAULT_SETTINGS,
  DEFAULT_SIDEBAR_WIDTH,
  LocalHistorySettings,
  SettingsRecord,
  ThemeSetting,
  SessionPlace,
  SpellLanguageSetting,
  ViewMode,
  clampSidebarWidth,
  clampTerminalHeight,
  clampZoom,
  normalizeLocalHistory,
  normalizeSpellLanguage,
  pushRecent,
} from './settings-record';

function sameLocalHistory(a: LocalHistorySettings, b: LocalHistorySettings): boolean {
  return a.enabled === b.enabled && a.maxAgeDays === b.maxAgeDays && a.maxPerFile === b.maxPerFile && a.maxTotalMb === b.maxTotalMb;
}

/** The user's preferences as one observable record, plus the runtime flags beside it. */
@Injectable({ providedIn: 'root' })
export class SettingsStore {
  private readonly persistence = inject(SettingsPersistence);
  private readonly autostart = inject(AutostartService);

  private readonly record = signal<SettingsRecord>(DEFAULT_SETTINGS);
  private readonly _initialized = signal(false);
  private readonly _dialogOpen = signal(false);
  private readonly _autostartEnabled = signal(false);

  readonly theme = computed(() => this.record().theme);
  readonly viewMode = computed(() => this.record().viewMode);
  readonly sidebarVisible = computed(() => this.record().sidebarVisible);
  readonly sidebarWidth = computed(() => this.record().sidebarWidth);
  readonly zoom = computed(() => this.record().zoom);
  readonly language = computed(() => this.record().language);
  readonly checkUpdatesEnabled = computed(() => this.record().checkUpdatesEnabled);
  readonly recentFiles = computed(() => this.record().recentFiles);
  readonly recentFolders = computed(() => this.record().recentFolders);
  readonly restoreSession = computed(() => this.record().restoreSession);
  readonly autosave = computed(() => this.record().autosave);
  readonly localHistory = computed(() => this.record().localHistory, { equal: sameLocalHistory });
  readonly previewLocalImages = computed(() => this.record().previewLocalImages);
  readonly exportInWindowTheme = computed(() => this.record().exportInWindowTheme);
  readonly lastSession = computed(() => this.record().lastSession);
  readonly spellLanguage = computed(() => this.record().spellLanguage);
  readonly terminalHeight = computed(() => this.record().terminalHeight);
  readonly terminalIntegration = computed(() => this.record().terminalIntegration);

  readonly initialized = this._initialized.asReadonly();
  readonly dialogOpen = this._dialogOpen.asReadonly();
  readonly autostartEnabled = this._autostartEnabled.asReadonly();

  /** A snapshot of the stored members. */
  get current(): SettingsRecord {
    return this.record();
  }

  async initialize(): Promise<void> {
    if (this._initialized()) {
      return;
    }
    const loaded = await this.persistence.load();
    this.record.set(loaded);
    this._initialized.set(true);
  }

  setTheme(theme: ThemeSetting): void {
    this.update({ theme });
  }

  setSpellLanguage(spellLanguage: SpellLanguageSetting): void {
    this.update({ spellLanguage: normalizeSpellLanguage(spellLanguage) });
  }

  setViewMode(viewMode: ViewMode): void {
    this.update({ viewMode });
  }

  toggleSidebar(): void {
    this.update({ sidebarVisible: !this.record().sidebarVisible });
  }

  /** Follows a drag without writing; `persistSidebarWidth` stores the result when it ends. */
  setSidebarWidth(width: number): void {
    this.record.update((r) => ({ ...r, sidebarWidth: clampSidebarWidth(width) }));
  }

  persistSidebarWidth(): void {
    void this.persistence.persist(this.record());
  }

  resetSidebarWidth(): void {
    this.update({ sidebarWidth: DEFAULT_SIDEBAR_WIDTH });
  }

  /** Follows a drag of the terminal panel's edge without writing; `persistTerminalHeight` stores it. */
  setTerminalHeight(height: number): void {
    this.record.update((r) => ({ ...r, terminalHeight: clampTerminalHeight(height) }));
  }

  persistTerminalHeight(): void {
    void this.persistence.persist(this.record());
  }

  setTerminalIntegration(terminalIntegration: boolean): void {
    this.update({ terminalIntegration });
  }

  /** Scales the editor's and the preview's text by `step` (negative to shrink), within 0.5-3. */
  zoomBy(step: number): void {
    this.update({ zoom: clampZoom(this.record().zoom + step) });
  }

  resetZoom(): void {
    this.update({ zoom: DEFAULT_SETTINGS.zoom });
  }

  /** Resolves once the record is handed to the store, so a page reload right after keeps it. */
  setLanguage(language: LanguageSetting): Promise<void> {
    return this.update({ language });
  }

  setCheckUpdatesEnabled(checkUpdatesEnabled: boolean): void {
    this.update({ checkUpdatesEnabled });
  }

  setRestoreSession(restoreSession: boolean): void {
    this.update({ restoreSession });
  }

  setAutosave(autosave: boolean): void {
    this.update({ autosave });
  }

  /** Changes some of the local history's settings; a bad value is put right as a stored one would be. */
  setLocalHistory(change: Partial<LocalHistorySettings>): void {
    this.update({ localHistory: normalizeLocalHistory({ ...this.record().localHistory, ...change }) });
  }

  setPreviewLocalImages(previewLocalImages: boolean): void {
    this.update({ previewLocalImages });
  }

  setExportInWindowTheme(exportInWindowTheme: boolean): void {
    this.update({ exportInWindowTheme });
  }

  /** Written only when the place changed, so a session that stands still costs no writes. */
  setLastSession(lastSession: SessionPlace | null): void {
    if (JSON.stringify(lastSession) !== JSON.stringify(this.record().lastSession)) {
      this.update({ lastSession });
    }
  }

  addRecentFile(path: string): void {
    this.update({ recentFiles: pushRecent(this.record().recentFiles, path) });
  }

  addRecentFolder(path: string): void {
    this.update({ recentFolders: pushRecent(this.record().recentFolders, path) });
  }

  /**
   * Every recent entry through `rename` (an entry moved or renamed within the session), the lists'
   * order kept and a name that now appears twice kept once, where it came first.
   */
  renameRecent(rename: (path: string) => string): void {
    const remap = (list: readonly string[]) => [...new Set(list.map(rename))];
    const { recentFiles, recentFolders } = this.record();
    const files = remap(recentFiles);
    const folders = remap(recentFolders);
    const same = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((p, i) => p === b[i]);
    if (!same(files, recentFiles) || !same(folders, recentFolders)) this.update({ recentFiles: files, recentFolders: folders });
  }

  removeRecentFile(path: string): void {
    this.update({ recentFiles: this.record().recentFiles.filter((p) => p !== path) });
  }

  removeRecentFolder(path: string): void {
    this.update({ recentFolders: this.record().recentFolders.filter((p) => p !== path) });
  }

  async openDialog(): Promise<void> {
    this._dialogOpen.set(true);
    this._autostartEnabled.set(await this.autostart.readEnabled());
  }

  closeDialog(): void {
    this._dialogOpen.set(false);
  }

  async setAutostart(enabled: boolean): Promise<void> {
    this._autostartEnabled.set(await this.autostart.setEnabled(enabled));
  }

  private update(change: Partial<SettingsRecord>): Promise<void> {
    this.record.update((r) => ({ ...r, ...change }));
    return this.persistence.persist(this.record());
  }
}
