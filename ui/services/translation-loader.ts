import { HttpClient } from '@angular/common/http';
import { Injectable, inject } from '@angular/core';
import { TranslateLoader, TranslationObject } from '@ngx-translate/core';
import { Observable, catchError, of, retry } from 'rxjs';
import { FALLBACK_LANGUAGE } from './languages';

/** Attempts after the first failed fetch of a text table. */
const TABLE_RETRIES = 2;

/**
 * Fetches `i18n/<code>.json` from the page's own assets. A table that still fails after the
 * retries is replaced by the English one, so a broken file never leaves keys on screen.
 */
@Injectable()
export class TranslationLoader implements TranslateLoader {
  private readonly http = inject(HttpClient);

  getTranslation(lang: string): Observable<TranslationObject> {
    const table = this.fetch(lang);
    if (lang === FALLBACK_LANGUAGE) {
      return table.pipe(catchError(() => of({})));
    }
    return table.pipe(catchError(() => this.fetch(FALLBACK_LANGUAGE).pipe(catchError(() => of({})))));
  }

  private fetch(lang: string): Observable<TranslationObject> {
    return this.http.get<TranslationObject>(`i18n/${lang}.json`).pipe(retry(TABLE_RETRIES));
  }
}
