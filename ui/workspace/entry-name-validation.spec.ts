import { describe, expect, it } from 'vitest';
import { validateEntryName } from './entry-name-validation';

const SIBLINGS = ['notes.md', 'docs', 'readme.txt', 'photo.png'];

describe('validateEntryName', () => {
  const cases: { text: string; kind: 'file' | 'folder'; expected: string | null }[] = [
    { text: '', kind: 'file', expected: null },
    { text: '   ', kind: 'folder', expected: null },
    { text: 'ideas', kind: 'file', expected: null },
    { text: '  ideas.md  ', kind: 'file', expected: null },
    { text: '.hidden', kind: 'file', expected: 'invalidName' },
    { text: ' .hidden', kind: 'folder', expected: 'invalidName' },
    { text: 'a/b', kind: 'file', expected: 'invalidName' },
    { text: 'a\\b', kind: 'folder', expected: 'invalidName' },
    { text: 'x'.repeat(255), kind: 'folder', expected: null },
    { text: 'x'.repeat(256), kind: 'folder', expected: 'invalidName' },
    // A character outside the basic plane counts as two units.
    { text: '😀'.repeat(128), kind: 'folder', expected: 'invalidName' },
    { text: 'NOTES.MD', kind: 'file', expected: 'alreadyExists' },
    // The default extension is applied before comparing.
    { text: 'notes', kind: 'file', expected: 'alreadyExists' },
    { text: 'notes', kind: 'folder', expected: null },
    { text: 'Docs', kind: 'folder', expected: 'alreadyExists' },
    // "photo.png" would be stored as "photo.png.md", which is free.
    { text: 'photo.png', kind: 'file', expected: null },
    { text: 'readme.TXT', kind: 'file', expected: 'alreadyExists' },
  ];
  it.each(cases)('"$text" as $kind gives $expected', ({ text, kind, expected }) => {
    expect(validateEntryName(text, kind, SIBLINGS)).toBe(expected);
  });
});
