import { describe, expect, it } from 'vitest';
import { resolveSpellLanguage } from './spell-language';

describe('the spell checking language', () => {
  const installed = ['en_US', 'es_AR', 'es_ES'];
  it.each([
    { setting: 'auto', ui: 'en', expected: 'en' },
    { setting: 'auto', ui: 'es', expected: 'es' },
    { setting: 'auto', ui: 'ja', expected: null },
    { setting: 'off', ui: 'en', expected: null },
    { setting: 'es_AR', ui: 'en', expected: 'es_AR' },
    { setting: 'es-ES', ui: 'ja', expected: 'es_ES' },
    { setting: 'fr_FR', ui: 'en', expected: null },
  ])('$setting with the interface in $ui checks in $expected', ({ setting, ui, expected }) => {
    expect(resolveSpellLanguage(setting, ui, installed)).toBe(expected);
  });

  it('is off until the dictionaries are known', () => {
    expect(resolveSpellLanguage('auto', 'en', [])).toBeNull();
  });
});
