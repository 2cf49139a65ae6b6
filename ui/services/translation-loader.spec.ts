import { firstValueFrom } from 'rxjs';
import { TranslationLoader } from './translation-loader';

type Answer = { status: number; body: string };

/** Serves each address from its own queue of answers; records every request. */
function serve(answers: Record<string, Answer[]>) {
  const requested: string[] = [];
  vi.stubGlobal('fetch', async (url: string) => {
    requested.push(url);
    const answer = answers[url]?.shift() ?? { status: 404, body: 'missing' };
    return new Response(answer.body, { status: answer.status });
  });
  return requested;
}

const ok = (table: unknown): Answer => ({ status: 200, body: JSON.stringify(table) });
const missing: Answer = { status: 404, body: 'missing' };

describe('TranslationLoader', () => {
  afterEach(() => vi.unstubAllGlobals());
  const load = (lang: string) => firstValueFrom(new TranslationLoader().getTranslation(lang));

  it('tries a failing table three times, then uses the English one for that language', async () => {
    const requested = serve({ 'i18n/en.json': [ok({ app: { close: 'Close' } })] });
    expect(await load('ko')).toEqual({ app: { close: 'Close' } });
    expect(requested).toEqual(['i18n/ko.json', 'i18n/ko.json', 'i18n/ko.json', 'i18n/en.json']);
  });

  it('a retry that succeeds uses the requested table', async () => {
    const requested = serve({ 'i18n/ja.json': [missing, ok({ app: { close: '閉じる' } })] });
    expect(await load('ja')).toEqual({ app: { close: '閉じる' } });
    expect(requested).toHaveLength(2);
  });

  it.each([
    ['broken JSON', { status: 200, body: '{"app": ' }],
    ['a JSON list', { status: 200, body: '[]' }],
    ['a JSON text', { status: 200, body: '"hello"' }],
    ['a server error', { status: 500, body: '{}' }],
  ])('%s counts as a failure', async (_, answer) => {
    serve({ 'i18n/es.json': [answer, answer, answer], 'i18n/en.json': [ok({ ok: 'yes' })] });
    expect(await load('es')).toEqual({ ok: 'yes' });
  });

  it('a network failure counts as a failure', async () => {
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('Failed to fetch');
    });
    expect(await load('zh')).toEqual({});
  });

  it('when even English fails the table is empty rather than an error', async () => {
    const requested = serve({});
    expect(await load('en')).toEqual({});
    expect(requested).toEqual(['i18n/en.json', 'i18n/en.json', 'i18n/en.json']);
  });
});
