import type { FileNode } from '../bridge/wire-records';

export type CreateMode = 'file' | 'folder';

/** One line of the drawn tree. */
export type TreeRow =
  | { readonly kind: 'node'; readonly node: FileNode; readonly depth: number; readonly expanded: boolean }
  | { readonly kind: 'rename'; readonly node: FileNode; readonly depth: number; readonly siblings: readonly FileNode[] }
  | { readonly kind: 'create'; readonly mode: CreateMode; readonly depth: number; readonly siblings: readonly FileNode[] };

export interface TreeRowsInput {
  readonly tree: readonly FileNode[];
  readonly expandedDirs: ReadonlySet<string>;
  readonly createMode: CreateMode | null;
  /** The folder that receives the create row, or null for the top of the tree. */
  readonly createInDir: string | null;
  readonly renamePath: string | null;
}

/**
 * The tree drawn depth first as a flat list of rows: children of expanded
 * folders follow their folder, a rename row stands in for its node, and the one
 * create row goes above the top-level nodes or first inside its folder.
 */
export function buildTreeRows(input: TreeRowsInput): TreeRow[] {
  const rows: TreeRow[] = [];
  const { expandedDirs, createMode, createInDir, renamePath } = input;

  const walk = (nodes: readonly FileNode[], depth: number): void => {
    for (const node of nodes) {
      if (node.path === renamePath) {
        rows.push({ kind: 'rename', node, depth, siblings: nodes });
      } else {
        rows.push({ kind: 'node', node, depth, expanded: node.isDir && expandedDirs.has(node.path) });
      }
      if (!node.isDir || !expandedDirs.has(node.path)) continue;
      if (createMode !== null && createInDir === node.path) {
        rows.push({ kind: 'create', mode: createMode, depth: depth + 1, siblings: node.children ?? [] });
      }
      walk(node.children ?? [], depth + 1);
    }
  };

  if (createMode !== null && createInDir === null) {
    rows.push({ kind: 'create', mode: createMode, depth: 0, siblings: input.tree });
  }
  walk(input.tree, 0);
  return rows;
}
