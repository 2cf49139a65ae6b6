import { EnvironmentProviders, Provider } from '@angular/core';
import { TranslateLoader, TranslateService, provideTranslateService } from '@ngx-translate/core';
import { firstValueFrom, of } from 'rxjs';
import en from '../i18n/en.json';

/** The text-table service with the real English table, as the app configures it. */
export function provideEnglishTexts(): (Provider | EnvironmentProviders)[] {
  return [
    provideTranslateService({
      loader: { provide: TranslateLoader, useValue: { getTranslation: () => of(en) } },
      fallbackLang: 'en',
    }),
  ];
}

export async function useEnglish(translate: TranslateService): Promise<void> {
  await firstValueFrom(translate.use('en'));
}
