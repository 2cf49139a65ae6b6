import type { SpellLanguageSetting } from '../settings/settings-record';

/**
 * The dictionary to check with, or null for no checking. "auto" takes the interface language when
 * a dictionary of it is installed (the native side picks its main region); a tag names a
 * dictionary that must be installed, by its exact tag or as a bare language.
 */
export function resolveSpellLanguage(
  setting: SpellLanguageSetting,
  interfaceLanguage: string,
  installed: readonly string[],
): string | null {
  if (setting === 'off') return null;
  const wanted = setting === 'auto' ? interfaceLanguage : setting.replace('-', '_');
  const found = installed.some((tag) => tag === wanted || tag.startsWith(`${wanted}_`));
  return found ? wanted : null;
}
