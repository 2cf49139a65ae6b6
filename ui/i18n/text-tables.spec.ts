import en from './en.json';
import es from './es.json';
import ja from './ja.json';
import ko from './ko.json';
import zh from './zh.json';

type Table = Record<string, unknown>;

function leaves(table: Table, prefix = ''): Map<string, unknown> {
  const out = new Map<string, unknown>();
  for (const [key, value] of Object.entries(table)) {
    const path = prefix + key;
    if (value !== null && typeof value === 'object') {
      leaves(value as Table, `${path}.`).forEach((v, k) => out.set(k, v));
    } else {
      out.set(path, value);
    }
  }
  return out;
}

const placeholders = (text: string) => [...text.matchAll(/\{\{\s*(\w+)\s*\}\}/g)].map((m) => m[1]).sort();

const english = leaves(en);
const others = { ja, zh, ko, es } as Record<string, Table>;

describe('text tables', () => {
  it('English holds every error code the UI shows', () => {
    for (const code of ['tooLarge', 'resolveFailed', 'notFound', 'invalidName', 'invalidTarget', 'unsupportedSaveExt', 'unknown']) {
      expect(english.has(`errors.${code}`)).toBe(true);
    }
    expect(english.size).toBe(156);
  });

  it.each(Object.keys(others))('%s has exactly the English keys, each a non-empty text with the same placeholders', (code) => {
    const table = leaves(others[code]);
    expect([...table.keys()].sort()).toEqual([...english.keys()].sort());
    for (const [key, text] of table) {
      expect(typeof text, key).toBe('string');
      expect((text as string).length, key).toBeGreaterThan(0);
      expect(placeholders(text as string), key).toEqual(placeholders(english.get(key) as string));
    }
  });

  it.each(Object.keys(others))('%s keeps the product name in Latin letters', (code) => {
    const table = leaves(others[code]);
    for (const key of ['menu.app.about', 'menu.app.quit', 'update.upToDate', 'update.available']) {
      expect(table.get(key), key).toContain('Ruvo');
    }
  });
});
