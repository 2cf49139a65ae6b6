import { Injectable } from '@angular/core';
import { TranslateLoader, TranslationObject } from '@ngx-translate/core';
import { Observable, from } from 'rxjs';
import { FALLBACK_LANGUAGE } from './settings/languages';

/** Attempts after the first failed fetch of a text table. */
const TABLE_RETRIES = 2;

/** One table, tried up to three times; anything but a JSON object counts as a failure. */
async function fetchTable(lang: string): Promise<TranslationObject> {
  let failure: unknown;
  for (let attempt = 0; attempt <= TABLE_RETRIES; attempt++) {
    try {
      const response = await fetch(`i18n/${lang}.json`);
      if (!response.ok) {
        throw new Error(`HTTP ${response.status}`);
      }
      const table: unknown = await response.json();
      if (table === null || typeof table !== 'object' || Array.isArray(table)) {
        throw new Error('not a text table');
      }
      return table as TranslationObject;
    } catch (err) {
      failure = err;
    }
  }
  throw failure;
}

/**
 * Fetches `i18n/<code>.json` from the page's own assets (plain `fetch`: the text tables are the
 * only thing the UI downloads, so an HTTP client library would only weigh on start-up). A table
 * that still fails after the retries is replaced by the English one, so a broken file never
 * leaves keys on screen.
 */
@Injectable()
export class TranslationLoader implements TranslateLoader {
  getTranslation(lang: string): Observable<TranslationObject> {
    return from(this.load(lang));
  }

  private async load(lang: string): Promise<TranslationObject> {
    try {
      return await fetchTable(lang);
    } catch {
      if (lang === FALLBACK_LANGUAGE) {
        return {};
      }
    }
    try {
      return await fetchTable(FALLBACK_LANGUAGE);
    } catch {
      return {};
    }
  }
}
