import {
  ApplicationConfig,
  inject,
  provideAppInitializer,
  provideBrowserGlobalErrorListeners,
  provideZonelessChangeDetection,
} from '@angular/core';
import { provideRouter, withHashLocation } from '@angular/router';
import { TranslateLoader, provideTranslateService } from '@ngx-translate/core';
import { HomeFolder } from '../bridge/home-folder';
import { FALLBACK_LANGUAGE } from '../services/settings/languages';
import { LanguageService } from '../services/language.service';
import { SettingsStore } from '../services/settings/settings-store';
import { ThemeService } from '../services/theme.service';
import { TranslationLoader } from '../services/translation-loader';
import { routes } from './app.routes';
import { LAUNCH_SCREEN_MOST_MS, releaseLaunchScreen } from './launch-screen';

/**
 * Runs before the first render and the first navigation: the stored theme and language are in
 * place before anything is drawn, so the first frame already looks right.
 */
export async function startUp(): Promise<void> {
  setTimeout(() => releaseLaunchScreen(), LAUNCH_SCREEN_MOST_MS);
  // A fresh start shows the welcome page: fetch its chunk while the settings load.
  void import('../start/welcome-page.component');
  const settings = inject(SettingsStore);
  const theme = inject(ThemeService);
  const language = inject(LanguageService);
  const home = inject(HomeFolder);
  await Promise.all([settings.initialize(), home.load()]);
  await theme.ready();
  theme.apply();
  await language.activate();
}

export const appConfig: ApplicationConfig = {
  providers: [
    provideBrowserGlobalErrorListeners(),
    provideZonelessChangeDetection(),
    provideRouter(routes, withHashLocation()),
    provideTranslateService({
      loader: { provide: TranslateLoader, useClass: TranslationLoader },
      fallbackLang: FALLBACK_LANGUAGE,
    }),
    provideAppInitializer(startUp),
  ],
};
