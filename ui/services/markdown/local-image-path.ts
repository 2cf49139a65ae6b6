import { documentKind } from '../../session/file-types';

/** A source with a scheme ("https:", "file:", "blob:") or a protocol-relative one ("//host/..."). */
const REMOTE = /^(?:[a-z][a-z0-9+.-]*:|\/\/)/i;

/** A source that is no file of the user's: empty, or an address with a scheme or a host. */
export function isRemoteSource(src: string): boolean {
  return src === '' || REMOTE.test(src);
}

/**
 * The file an image's source names on the user's disk, or null when it names
 * none the preview may show: a relative source is read against the folder of
 * the document, an absolute one as it stands. Addresses with a scheme stay
 * remote, a relative source needs a saved document, a name above the file
 * system's root is nonsense, and only picture types count.
 *
 * Whether the file lies inside what the session may read is the native
 * scope's decision, not this function's: the result only says which file to ask for.
 */
export function localImagePath(src: string, documentPath: string | null): string | null {
  if (isRemoteSource(src)) return null;
  // The parser escapes sources as URLs: "my image.png" arrives as "my%20image.png".
  const bare = src.replace(/[?#].*$/s, '');
  let decoded: string;
  try {
    decoded = decodeURIComponent(bare);
  } catch {
    return null;
  }
  if (decoded === '' || decoded.includes('\0')) return null;
  let joined: string;
  if (decoded.startsWith('/')) {
    joined = decoded;
  } else {
    if (documentPath === null) return null;
    joined = `${documentPath.slice(0, documentPath.lastIndexOf('/'))}/${decoded}`;
  }
  const parts: string[] = [];
  for (const part of joined.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length === 0) return null;
      parts.pop();
      continue;
    }
    parts.push(part);
  }
  const path = `/${parts.join('/')}`;
  return documentKind(path) === 'image' ? path : null;
}
