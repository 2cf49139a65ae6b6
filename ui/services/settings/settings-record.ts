import { LanguageSetting, isLanguageCode } from './languages';

/** "system" follows the desktop's light or dark preference as it changes. */
export type ThemeSetting = 'light' | 'dark' | 'system';
/** What a theme setting shows at one moment. */
export type ResolvedTheme = 'light' | 'dark';
export type ViewMode = 'editor' | 'split' | 'preview';

/** The stored preferences; member order is the order they are written in. */
export interface SettingsRecord {
  readonly theme: ThemeSetting;
  readonly viewMode: ViewMode;
  readonly sidebarVisible: boolean;
  readonly sidebarWidth: number;
  /** The scale of the editor's and the preview's text, 1 being the normal size. */
  readonly zoom: number;
  readonly language: LanguageSetting;
  readonly checkUpdatesEnabled: boolean;
  readonly recentFiles: readonly string[];
  readonly recentFolders: readonly string[];
  /** Reopen the last folder or file, its document and where the view was, at start. */
  readonly restoreSession: boolean;
  /** Save a named document 1 s after the last keystroke and when the window loses focus. */
  readonly autosave: boolean;
  /** The preview shows pictures from the document's folder; off, every picture that is not inline stays out. */
  readonly previewLocalImages: boolean;
  /** Where the session was when it was last seen, for `restoreSession`. */
  readonly lastSession: SessionPlace | null;
  /** The code editor's spell checking: "auto", "off", or a dictionary tag such as "es_ES". */
  readonly spellLanguage: SpellLanguageSetting;
  /** The terminal panel's height in pixels. */
  readonly terminalHeight: number;
  /** Start bash and zsh in the terminal with Ruvo's scripts that mark prompts and commands. */
  readonly terminalIntegration: boolean;
  /** The versions each save replaces, kept on this computer, and how many of them. */
  readonly localHistory: LocalHistorySettings;
  /** An exported page takes the window's theme; off (the default), it is light whatever the window shows. */
  readonly exportInWindowTheme: boolean;
}

/** Limits of the local history; 0 lifts a limit. */
export interface LocalHistorySettings {
  readonly enabled: boolean;
  readonly maxAgeDays: number;
  readonly maxPerFile: number;
  readonly maxTotalMb: number;
}

export const DEFAULT_LOCAL_HISTORY: LocalHistorySettings = { enabled: true, maxAgeDays: 30, maxPerFile: 50, maxTotalMb: 500 };
/** The largest value a limit takes (a 32-bit count on the native side, with room to spare). */
export const MAX_HISTORY_LIMIT = 1_000_000;

function historyLimit(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= MAX_HISTORY_LIMIT ? value : fallback;
}

/** Each member on its own: a bad limit falls back to its default and leaves the others. */
export function normalizeLocalHistory(value: unknown): LocalHistorySettings {
  const r = (value !== null && typeof value === 'object' && !Array.isArray(value) ? value : {}) as Record<string, unknown>;
  const d = DEFAULT_LOCAL_HISTORY;
  return {
    enabled: typeof r['enabled'] === 'boolean' ? r['enabled'] : d.enabled,
    maxAgeDays: historyLimit(r['maxAgeDays'], d.maxAgeDays),
    maxPerFile: historyLimit(r['maxPerFile'], d.maxPerFile),
    maxTotalMb: historyLimit(r['maxTotalMb'], d.maxTotalMb),
  };
}

/**
 * "auto" follows the interface language when a dictionary for it is installed (and is off when
 * none is); "off" turns checking off; anything else names a dictionary.
 */
export type SpellLanguageSetting = 'auto' | 'off' | string;

const SPELL_TAG = /^[a-z]{2,3}(?:[_-][A-Za-z0-9]{2,8})?$/;

/** "auto", "off" or something shaped like a dictionary tag; anything else is "auto". */
export function normalizeSpellLanguage(value: unknown): SpellLanguageSetting {
  return value === 'off' || (typeof value === 'string' && SPELL_TAG.test(value)) ? value : 'auto';
}

/** The folder or single file of the last session, its active document, and the view in it. */
export interface SessionPlace {
  /** The folder of a folder session; null for a single file. */
  readonly folder: string | null;
  /** The active document (inside `folder`, or the single file); null when none was open. */
  readonly file: string | null;
  readonly line: number;
  readonly column: number;
  readonly scrollProgress: number;
}

export const DEFAULT_SIDEBAR_WIDTH = 240;
export const MIN_SIDEBAR_WIDTH = 180;
export const MAX_SIDEBAR_WIDTH = 480;
export const MAX_RECENT_ENTRIES = 5;
export const DEFAULT_TERMINAL_HEIGHT = 240;
export const MIN_TERMINAL_HEIGHT = 96;
export const MAX_TERMINAL_HEIGHT = 1200;

export const DEFAULT_SETTINGS: SettingsRecord = {
  theme: 'light',
  viewMode: 'split',
  sidebarVisible: true,
  sidebarWidth: DEFAULT_SIDEBAR_WIDTH,
  zoom: 1,
  language: 'system',
  checkUpdatesEnabled: false,
  recentFiles: [],
  recentFolders: [],
  restoreSession: true,
  autosave: false,
  previewLocalImages: false,
  lastSession: null,
  spellLanguage: 'auto',
  terminalHeight: DEFAULT_TERMINAL_HEIGHT,
  terminalIntegration: true,
  localHistory: DEFAULT_LOCAL_HISTORY,
  exportInWindowTheme: false,
};

export function clampTerminalHeight(height: unknown): number {
  if (typeof height !== 'number' || !Number.isFinite(height)) {
    return DEFAULT_TERMINAL_HEIGHT;
  }
  return Math.min(MAX_TERMINAL_HEIGHT, Math.max(MIN_TERMINAL_HEIGHT, Math.round(height)));
}

export function clampSidebarWidth(width: unknown): number {
  if (typeof width !== 'number' || !Number.isFinite(width)) {
    return DEFAULT_SIDEBAR_WIDTH;
  }
  return Math.min(MAX_SIDEBAR_WIDTH, Math.max(MIN_SIDEBAR_WIDTH, Math.floor(width + 0.5)));
}

export const MIN_ZOOM = 0.5;
export const MAX_ZOOM = 3;
/** One Zoom In or Zoom Out. */
export const ZOOM_STEP = 0.1;

/** A zoom within 0.5-3, to two decimals so that repeated steps do not drift; anything else is 1. */
export function clampZoom(zoom: unknown): number {
  if (typeof zoom !== 'number' || !Number.isFinite(zoom)) {
    return DEFAULT_SETTINGS.zoom;
  }
  return Math.round(Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom)) * 100) / 100;
}

/** A list of texts, first occurrences only, at most five; anything else is an empty list. */
function recentList(value: unknown): string[] {
  if (!Array.isArray(value) || !value.every((v) => typeof v === 'string')) {
    return [];
  }
  return [...new Set(value as string[])].slice(0, MAX_RECENT_ENTRIES);
}

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function bool(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

function isPathText(value: unknown): value is string {
  return typeof value === 'string' && value.startsWith('/');
}

function position(value: unknown): number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 1 ? value : 1;
}

/** A place with a folder, a file or both; anything else, or a file without a path, is no place. */
export function normalizeSessionPlace(value: unknown): SessionPlace | null {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    return null;
  }
  const r = value as Record<string, unknown>;
  const folder = isPathText(r['folder']) ? r['folder'] : null;
  const file = isPathText(r['file']) ? r['file'] : null;
  if (folder === null && file === null) {
    return null;
  }
  const scroll = r['scrollProgress'];
  return {
    folder,
    file,
    line: position(r['line']),
    column: position(r['column']),
    scrollProgress: typeof scroll === 'number' && Number.isFinite(scroll) ? Math.min(1, Math.max(0, scroll)) : 0,
  };
}

/** Every member is checked on its own, so one bad member never costs the others. */
export function normalizeSettings(raw: unknown): SettingsRecord {
  const r = (raw !== null && typeof raw === 'object' && !Array.isArray(raw) ? raw : {}) as Record<string, unknown>;
  const language = r['language'];
  return {
    theme: oneOf(r['theme'], ['light', 'dark', 'system'], DEFAULT_SETTINGS.theme),
    viewMode: oneOf(r['viewMode'], ['editor', 'split', 'preview'], DEFAULT_SETTINGS.viewMode),
    sidebarVisible: bool(r['sidebarVisible'], DEFAULT_SETTINGS.sidebarVisible),
    sidebarWidth: clampSidebarWidth(r['sidebarWidth']),
    zoom: clampZoom(r['zoom']),
    language: language === 'system' || isLanguageCode(language) ? language : DEFAULT_SETTINGS.language,
    checkUpdatesEnabled: bool(r['checkUpdatesEnabled'], DEFAULT_SETTINGS.checkUpdatesEnabled),
    recentFiles: recentList(r['recentFiles']),
    recentFolders: recentList(r['recentFolders']),
    restoreSession: bool(r['restoreSession'], DEFAULT_SETTINGS.restoreSession),
    autosave: bool(r['autosave'], DEFAULT_SETTINGS.autosave),
    previewLocalImages: bool(r['previewLocalImages'], DEFAULT_SETTINGS.previewLocalImages),
    lastSession: normalizeSessionPlace(r['lastSession']),
    spellLanguage: normalizeSpellLanguage(r['spellLanguage']),
    terminalHeight: clampTerminalHeight(r['terminalHeight']),
    terminalIntegration: bool(r['terminalIntegration'], DEFAULT_SETTINGS.terminalIntegration),
    localHistory: normalizeLocalHistory(r['localHistory']),
    exportInWindowTheme: bool(r['exportInWindowTheme'], DEFAULT_SETTINGS.exportInWindowTheme),
  };
}

/** `path` first, its other occurrences gone, at most five entries. */
export function pushRecent(list: readonly string[], path: string): string[] {
  return [path, ...list.filter((p) => p !== path)].slice(0, MAX_RECENT_ENTRIES);
}
