/**
 * Patching the sidebar's tree with fresh listings of single folders, keeping every node that did
 * not change (the same object), so the tree's rows, expanded folders and selection stay as they are.
 */
import { FileNode } from '../bridge/wire-records';
import { isSameOrInside, parentDir } from './names';

/** True when `path` below `root` passes through a name the tree never lists (hidden or build output). */
export function isNeverListed(path: string, root: string): boolean {
  if (!isSameOrInside(path, root) || path === root) {
    return false;
  }
  return path
    .slice(root.length + 1)
    .split('/')
    .some((name) => name.startsWith('.') || name === 'node_modules' || name === 'dist' || name === 'target');
}

/** The folder node at `path`, the root's own children when `path` is the root, or null. */
export function childrenOf(tree: readonly FileNode[], root: string, path: string): readonly FileNode[] | null {
  if (path === root) {
    return tree;
  }
  let level = tree;
  for (;;) {
    const next = level.find((node) => node.isDir && isSameOrInside(path, node.path));
    if (next === undefined) {
      return null;
    }
    if (next.path === path) {
      return next.children;
    }
    level = next.children;
  }
}

/**
 * The folders to list again for changes at `paths`: each path's folder, or, when that folder is
 * not in the tree yet, the nearest one that is. Outer folders come first, so a listing that drops
 * or adds a folder is applied before the listings inside it.
 */
export function foldersToList(tree: readonly FileNode[], root: string, paths: Iterable<string>): string[] {
  const folders = new Set<string>();
  for (const path of paths) {
    if (!isSameOrInside(path, root) || path === root || isNeverListed(path, root)) {
      continue;
    }
    let folder = parentDir(path);
    while (folder !== root && childrenOf(tree, root, folder) === null) {
      folder = parentDir(folder);
    }
    folders.add(folder);
  }
  const depth = (p: string) => p.split('/').length;
  return [...folders].sort((a, b) => depth(a) - depth(b) || (a < b ? -1 : a > b ? 1 : 0));
}

function sameNode(a: FileNode, b: FileNode): boolean {
  return a.path === b.path && a.name === b.name && a.isDir === b.isDir;
}

/**
 * Puts a folder's own entries (as a non-recursive listing gives them, subfolders without children)
 * in place of the old ones. A subfolder already known keeps its old node with its children; the
 * new ones are named in `added`, to be listed whole. Answers the same tree when nothing changed.
 */
export function mergeListing(
  tree: readonly FileNode[],
  root: string,
  folder: string,
  listing: readonly FileNode[],
): { tree: readonly FileNode[]; added: string[] } {
  const added: string[] = [];
  const next = replaceChildren(tree, root, folder, (old) => {
    const byPath = new Map(old.map((node) => [node.path, node]));
    return listing.map((fresh) => {
      const known = byPath.get(fresh.path);
      if (known !== undefined && sameNode(known, fresh)) {
        return known;
      }
      if (fresh.isDir) {
        added.push(fresh.path);
      }
      return fresh;
    });
  });
  return { tree: next, added };
}

/** Puts a whole subtree listing in place of a folder's children. */
export function graftSubtree(
  tree: readonly FileNode[],
  root: string,
  folder: string,
  children: readonly FileNode[],
): readonly FileNode[] {
  return replaceChildren(tree, root, folder, (old) => (sameChildren(old, children) ? old : children));
}

function sameChildren(a: readonly FileNode[], b: readonly FileNode[]): boolean {
  return (
    a.length === b.length && a.every((node, i) => sameNode(node, b[i]) && sameChildren(node.children, b[i].children))
  );
}

/** The tree with `folder`'s children replaced; nodes off the way to it are shared, not copied. */
function replaceChildren(
  tree: readonly FileNode[],
  root: string,
  folder: string,
  change: (old: readonly FileNode[]) => readonly FileNode[],
): readonly FileNode[] {
  const swap = (level: readonly FileNode[]): readonly FileNode[] => {
    const next = change(level);
    return next.length === level.length && next.every((node, i) => node === level[i]) ? level : next;
  };
  if (folder === root) {
    return swap(tree);
  }
  const descend = (level: readonly FileNode[]): readonly FileNode[] => {
    const index = level.findIndex((node) => node.isDir && isSameOrInside(folder, node.path));
    if (index < 0) {
      return level;
    }
    const node = level[index];
    const children = node.path === folder ? swap(node.children) : descend(node.children);
    if (children === node.children) {
      return level;
    }
    const copy = [...level];
    copy[index] = { ...node, children };
    return copy;
  };
  return descend(tree);
}
