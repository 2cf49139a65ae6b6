import type { FileNode } from '../bridge/wire-records';

export type CreateMode = 'file' | 'folder';

/** Where a row sits among its siblings, as the tree announces it: level from 1, position from 1. */
export interface RowPlace {
  readonly depth: number;
  readonly posInSet: number;
  readonly setSize: number;
  /** The folder row this row belongs to, or null at the top level. */
  readonly parentPath: string | null;
}

/** One line of the drawn tree. */
export type TreeRow = RowPlace &
  (
    | { readonly kind: 'node'; readonly node: FileNode; readonly expanded: boolean }
    | { readonly kind: 'rename'; readonly node: FileNode; readonly siblings: readonly FileNode[] }
    | { readonly kind: 'create'; readonly mode: CreateMode; readonly siblings: readonly FileNode[] }
  );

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
 * create row goes above the top-level nodes or first inside its folder, counted
 * among the entries there.
 */
export function buildTreeRows(input: TreeRowsInput): TreeRow[] {
  const rows: TreeRow[] = [];
  const { expandedDirs, createMode, createInDir, renamePath } = input;

  const walk = (nodes: readonly FileNode[], depth: number, parentPath: string | null): void => {
    const creating = createMode !== null && createInDir === parentPath;
    const setSize = nodes.length + (creating ? 1 : 0);
    if (creating) {
      rows.push({ kind: 'create', mode: createMode, depth, posInSet: 1, setSize, parentPath, siblings: nodes });
    }
    nodes.forEach((node, i) => {
      const place = { depth, posInSet: i + 1 + (creating ? 1 : 0), setSize, parentPath };
      if (node.path === renamePath) {
        rows.push({ kind: 'rename', node, siblings: nodes, ...place });
      } else {
        rows.push({ kind: 'node', node, expanded: node.isDir && expandedDirs.has(node.path), ...place });
      }
      if (node.isDir && expandedDirs.has(node.path)) walk(node.children ?? [], depth + 1, node.path);
    });
  };

  walk(input.tree, 0, null);
  return rows;
}
