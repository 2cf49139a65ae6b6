import { hasTextExtension, normalizeEntryName } from '../session/names';

export type EntryKind = 'file' | 'folder';
export type EntryNameError = 'invalidName' | 'alreadyExists';

/**
 * Checks a name typed into the tree's inline inputs. A blank text is no error
 * (Enter on it just closes the input). The default ".md" of a new file is
 * applied before comparing, so "notes" clashes with an existing "notes.md".
 */
export function validateEntryName(
  text: string,
  kind: EntryKind,
  siblingNames: Iterable<string>,
): EntryNameError | null {
  if (text.trim() === '') return null;
  const name = normalizeEntryName(text);
  if (name === null) return 'invalidName';
  const compared = kind === 'file' && !hasTextExtension(name) ? `${name}.md` : name;
  const lower = compared.toLowerCase();
  for (const sibling of siblingNames) {
    if (sibling.toLowerCase() === lower) return 'alreadyExists';
  }
  return null;
}
