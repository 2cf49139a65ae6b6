import { HttpTestingController, provideHttpClientTesting } from '@angular/common/http/testing';
import { provideHttpClient } from '@angular/common/http';
import { TestBed } from '@angular/core/testing';
import { firstValueFrom } from 'rxjs';
import { TranslationLoader } from './translation-loader';

describe('TranslationLoader', () => {
  let http: HttpTestingController;
  let loader: TranslationLoader;

  beforeEach(() => {
    TestBed.configureTestingModule({ providers: [provideHttpClient(), provideHttpClientTesting(), TranslationLoader] });
    http = TestBed.inject(HttpTestingController);
    loader = TestBed.inject(TranslationLoader);
  });
  afterEach(() => http.verify());

  const fail = (url: string) => http.expectOne(url).flush('missing', { status: 404, statusText: 'Not Found' });

  it('tries a failing table three times, then uses the English one for that language', async () => {
    const table = firstValueFrom(loader.getTranslation('ko'));
    fail('i18n/ko.json');
    fail('i18n/ko.json');
    fail('i18n/ko.json');
    http.expectOne('i18n/en.json').flush({ app: { close: 'Close' } });
    expect(await table).toEqual({ app: { close: 'Close' } });
  });

  it('a retry that succeeds uses the requested table', async () => {
    const table = firstValueFrom(loader.getTranslation('ja'));
    fail('i18n/ja.json');
    http.expectOne('i18n/ja.json').flush({ app: { close: '閉じる' } });
    expect(await table).toEqual({ app: { close: '閉じる' } });
  });

  it('a broken table counts as a failure too', async () => {
    const table = firstValueFrom(loader.getTranslation('es'));
    for (let i = 0; i < 3; i++) {
      http.expectOne('i18n/es.json').error(new ProgressEvent('error'));
    }
    http.expectOne('i18n/en.json').flush({ ok: 'yes' });
    expect(await table).toEqual({ ok: 'yes' });
  });

  it('when even English fails the table is empty rather than an error', async () => {
    const table = firstValueFrom(loader.getTranslation('en'));
    fail('i18n/en.json');
    fail('i18n/en.json');
    fail('i18n/en.json');
    expect(await table).toEqual({});
  });
});
