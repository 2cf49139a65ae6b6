/** The interface languages, in the order lists and menus show them. */
export const LANGUAGE_CODES = ['en', 'ja', 'zh', 'ko', 'es'] as const;
export type LanguageCode = (typeof LANGUAGE_CODES)[number];
export type LanguageSetting = 'system' | LanguageCode;

export interface LanguageInfo {
  readonly code: LanguageCode;
  readonly label: string;
  /** Message bundle of the code editor; English is built into the editor. */
  readonly editorLocale: string | null;
}

export const LANGUAGES: readonly LanguageInfo[] = [
  { code: 'en', label: 'English', editorLocale: null },
  { code: 'ja', label: '日本語', editorLocale: 'ja' },
  { code: 'zh', label: '中文', editorLocale: 'zh-cn' },
  { code: 'ko', label: '한국어', editorLocale: 'ko' },
  { code: 'es', label: 'Español', editorLocale: 'es' },
];

export const FALLBACK_LANGUAGE: LanguageCode = 'en';

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === 'string' && (LANGUAGE_CODES as readonly string[]).includes(value);
}

/** The setting, or for "system" the first code that is the system tag or its primary subtag. */
export function resolveLanguage(setting: LanguageSetting, systemTag: string | null | undefined): LanguageCode {
  if (setting !== 'system') {
    return setting;
  }
  const tag = (systemTag || 'en').toLowerCase();
  return LANGUAGE_CODES.find((code) => tag === code || tag.startsWith(`${code}-`)) ?? FALLBACK_LANGUAGE;
}

export function editorLocaleOf(code: LanguageCode): string | null {
  return LANGUAGES.find((l) => l.code === code)?.editorLocale ?? null;
}
