/** Name and path rules shared by the coordinator and the sidebar. */
import { BINARY_EXTENSIONS, TEXT_EXTENSIONS, lastComponent } from './file-types';
import { FileNode } from '../bridge/wire-records';

export const MAX_ENTRY_NAME_LENGTH = 255;

export function baseName(path: string): string {
  return lastComponent(path);
}

/** The trimmed name, or null when it cannot name an entry of the tree. */
export function normalizeEntryName(name: string): string | null {
  const trimmed = name.trim();
  if (
    trimmed.length === 0 ||
    trimmed.length > MAX_ENTRY_NAME_LENGTH ||
    trimmed.startsWith('.') ||
    trimmed.includes('/') ||
    trimmed.includes('\\')
  ) {
    return null;
  }
  return trimmed;
}

function extensionAfterLastDot(name: string): string | null {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? null : name.slice(dot + 1).toLowerCase();
}

export function hasTextExtension(name: string): boolean {
  const ext = extensionAfterLastDot(name);
  return ext !== null && TEXT_EXTENSIONS.includes(ext);
}

export function hasKnownExtension(name: string): boolean {
  const ext = extensionAfterLastDot(name);
  return ext !== null && (TEXT_EXTENSIONS.includes(ext) || BINARY_EXTENSIONS.includes(ext));
}

/** Files outside the text group get ".md" appended, whatever other extension they carry. */
export function withDefaultExtension(name: string): string {
  return hasTextExtension(name) ? name : `${name}.md`;
}

/** First of "name", "stem copy.ext", "stem copy 2.ext", ... not in `taken` (lower-cased names). */
export function uniqueCopyName(name: string, taken: ReadonlySet<string>): string {
  if (!taken.has(name.toLowerCase())) {
    return name;
  }
  const dot = name.lastIndexOf('.');
  const split = hasKnownExtension(name) && dot >= 0;
  const stem = split ? name.slice(0, dot) : name;
  const ext = split ? name.slice(dot) : '';
  let candidate = `${stem} copy${ext}`;
  for (let n = 2; taken.has(candidate.toLowerCase()); n++) {
    candidate = `${stem} copy ${n}${ext}`;
  }
  return candidate;
}

/** The folder holding `path`, or `root` when that folder is not inside the root. */
export function parentDirWithin(path: string, root: string): string {
  const normalized = path.replace(/\\/g, '/');
  const slash = normalized.lastIndexOf('/');
  if (slash <= 0) {
    return root;
  }
  const parent = normalized.slice(0, slash);
  return parent.startsWith(root) ? parent : root;
}

export function findDirNode(tree: readonly FileNode[], path: string): FileNode | null {
  for (const node of tree) {
    if (!node.isDir) {
      continue;
    }
    if (node.path === path) {
      return node;
    }
    const found = findDirNode(node.children ?? [], path);
    if (found) {
      return found;
    }
  }
  return null;
}

/** True when `path` is `entry` itself or lies inside it. */
export function isSameOrInside(path: string, entry: string): boolean {
  return path === entry || path.startsWith(`${entry}/`);
}

/** `path` with the prefix `from` replaced by `to`, when it is `from` or lies inside it. */
export function remapPath(path: string, from: string, to: string): string {
  if (path === from) {
    return to;
  }
  return path.startsWith(`${from}/`) ? to + path.slice(from.length) : path;
}

/** The folder holding `path`; "/" for an entry at the top of the file system. */
export function parentDir(path: string): string {
  const cut = path.lastIndexOf('/');
  return cut <= 0 ? '/' : path.slice(0, cut);
}

/** A home folder as the file managers name it: `/home/<name>` on Linux, `/Users/<name>` on macOS. */
const HOME_PREFIX = /^\/(?:home|Users)\/[^/]+(?=\/|$)/;

/**
 * `path` with a leading home folder written "~", as file managers and shells show it. `home` is the
 * user's real home folder when the page knows it, and then only that folder is shortened; without
 * it (browser mode) any `/home/<name>` or `/Users/<name>` stands in for it.
 */
export function withTildeHome(path: string, home: string | null = null): string {
  const normalized = path.replace(/\\/g, '/');
  const root = home?.replace(/\/+$/, '') ?? '';
  // "/" (or nothing) names no home of its own: shortening it would turn every path into "~".
  if (!root.startsWith('/')) {
    return normalized.replace(HOME_PREFIX, '~');
  }
  if (normalized === root) {
    return '~';
  }
  return normalized.startsWith(`${root}/`) ? `~${normalized.slice(root.length)}` : normalized;
}
