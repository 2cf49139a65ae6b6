import en from '../i18n/en.json';
import { describeError } from './describe-error';

/** Looks keys up in the real English table and fills {{name}} placeholders, like the app does. */
function english(key: string, params: Record<string, unknown> = {}): string {
  const text = key.split('.').reduce<unknown>((node, part) => (node as Record<string, unknown> | undefined)?.[part], en);
  return typeof text === 'string' ? text.replace(/\{\{\s*(\w+)\s*\}\}/g, (_, name) => String(params[name] ?? '')) : key;
}

describe('describeError', () => {
  it.each([
    ['tooLarge: 3000000 > 2097152 bytes', 'The file is too large (3000000 > 2097152 bytes)'],
    ['readFailed: permission denied', 'Failed to read the file: permission denied'],
    ['readFailed: a: b: c', 'Failed to read the file: a: b: c'],
    ['notFound', 'The file was not found'],
    ['outside', 'The path is outside the authorized scope'],
    ['session not found', 'session not found'],
    ['fs_list_dir failed: No such file or directory', 'fs_list_dir failed: No such file or directory'],
    ['bogus', 'bogus'],
    ['bogus: detail', 'bogus: detail'],
    ['', 'An unknown error occurred'],
  ])('%j shows %j', (rejection, text) => {
    expect(describeError(rejection, english)).toBe(text);
  });

  it.each([
    [new Error('notAFolder'), 'Not a folder'],
    [{ message: 'alreadyExists' }, 'A file or folder with that name already exists'],
    [new Error(''), 'An unknown error occurred'],
    [null, 'An unknown error occurred'],
    [undefined, 'An unknown error occurred'],
    [42, 'An unknown error occurred'],
    [{ code: 'notFound' }, 'An unknown error occurred'],
  ])('a rejection of %o shows %j', (rejection, text) => {
    expect(describeError(rejection, english)).toBe(text);
  });
});
