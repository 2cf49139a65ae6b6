import { editorLocaleOf, resolveLanguage } from './languages';

describe('language resolution', () => {
  it.each([
    ['system', 'zh-TW', 'zh'],
    ['system', 'pt-BR', 'en'],
    ['system', 'es-419', 'es'],
    ['system', 'EN-gb', 'en'],
    ['system', 'ja', 'ja'],
    ['system', 'ko-KR', 'ko'],
    ['system', 'jam', 'en'],
    ['system', '', 'en'],
    ['system', null, 'en'],
    ['ja', 'ko-KR', 'ja'],
    ['en', 'zh-CN', 'en'],
  ] as const)('setting %s with system tag %s is %s', (setting, tag, expected) => {
    expect(resolveLanguage(setting, tag)).toBe(expected);
  });

  it.each([
    ['en', null],
    ['ja', 'ja'],
    ['zh', 'zh-cn'],
    ['ko', 'ko'],
    ['es', 'es'],
  ] as const)('%s uses the code editor locale %s', (code, locale) => {
    expect(editorLocaleOf(code)).toBe(locale);
  });
});
