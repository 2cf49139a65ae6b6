import { TestBed } from '@angular/core/testing';
import { TranslateLoader, TranslateService, provideTranslateService } from '@ngx-translate/core';
import { of } from 'rxjs';
import { NativeBridge } from '../bridge/native-bridge';
import { FakeNativeBridge } from '../testing/fake-native-bridge';
import { CodeEditorLoader } from './code-editor/code-editor-loader';
import { LanguageService } from './language.service';
import { SettingsPersistence } from './settings/settings-persistence';
import { DEFAULT_SETTINGS } from './settings/settings-record';
import { SettingsStore } from './settings/settings-store';
import { ThemeService } from './theme.service';

const TABLES: Record<string, object> = {
  en: { app: { close: 'Close', tagline: 'Markdown editor' } },
  ja: { app: { close: '閉じる' } },
};

async function start(stored: object, systemTag = 'en-US') {
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(systemTag);
  TestBed.configureTestingModule({
    providers: [
      { provide: NativeBridge, useValue: new FakeNativeBridge() },
      { provide: SettingsPersistence, useValue: { load: async () => ({ ...DEFAULT_SETTINGS, ...stored }), persist: async () => {} } },
      provideTranslateService({
        loader: { provide: TranslateLoader, useValue: { getTranslation: (lang: string) => of(TABLES[lang] ?? TABLES['en']) } },
        fallbackLang: 'en',
      }),
    ],
  });
  const editor = TestBed.inject(CodeEditorLoader);
  const setLocale = vi.spyOn(editor, 'setUiLocale');
  const settings = TestBed.inject(SettingsStore);
  const theme = TestBed.inject(ThemeService);
  const language = TestBed.inject(LanguageService);
  await settings.initialize();
  theme.apply();
  await language.activate();
  return { language, setLocale, translate: TestBed.inject(TranslateService) };
}

describe('start-up of theme and language', () => {
  afterEach(() => vi.restoreAllMocks());

  it('applies the stored theme to the root element before the first view', async () => {
    await start({ theme: 'dark' });
    expect(document.documentElement.getAttribute('data-theme')).toBe('ruvo-dark');
  });

  it('follows the system language, tells the code editor its locale and falls back to English per key', async () => {
    const { language, setLocale, translate } = await start({ language: 'system' }, 'ja-JP');
    expect(language.activeLanguage()).toBe('ja');
    expect(setLocale).toHaveBeenCalledWith('ja');
    expect(translate.getCurrentLang()).toBe('ja');
    expect(translate.instant('app.close')).toBe('閉じる');
    expect(translate.instant('app.tagline')).toBe('Markdown editor');
    expect(translate.instant('app.nothing')).toBe('app.nothing');
  });

  it('an explicit setting wins over the system, and English needs no editor bundle', async () => {
    const { language, setLocale } = await start({ language: 'en' }, 'zh-TW');
    expect(language.activeLanguage()).toBe('en');
    expect(setLocale).toHaveBeenCalledWith(null);
  });
});
