import { describe, expect, it } from 'vitest';
import type { FileNode } from '../bridge/wire-records';
import { visibleWindow } from './file-tree.component';
import { buildTreeRows, TreeRow, TreeRowsInput } from './tree-rows';

function file(path: string): FileNode {
  return { name: path.slice(path.lastIndexOf('/') + 1), path, isDir: false, children: [] };
}
function dir(path: string, children: FileNode[]): FileNode {
  return { name: path.slice(path.lastIndexOf('/') + 1), path, isDir: true, children };
}

// /r
// ├── docs/        (guide.md, deep/ (x.md))
// ├── empty/
// └── a.md
const TREE = [dir('/r/docs', [dir('/r/docs/deep', [file('/r/docs/deep/x.md')]), file('/r/docs/guide.md')]), dir('/r/empty', []), file('/r/a.md')];

function describeRows(rows: TreeRow[]): string[] {
  return rows.map((row) => {
    const indent = '  '.repeat(row.depth);
    if (row.kind === 'create') return `${indent}+${row.mode}`;
    if (row.kind === 'rename') return `${indent}~${row.node.name}`;
    return `${indent}${row.node.name}${row.node.isDir ? (row.expanded ? '/v' : '/>') : ''}`;
  });
}

function rows(overrides: Partial<TreeRowsInput>): string[] {
  return describeRows(
    buildTreeRows({ tree: TREE, expandedDirs: new Set(), createMode: null, createInDir: null, renamePath: null, ...overrides }),
  );
}

describe('tree rows', () => {
  it('shows only top-level nodes while everything is collapsed', () => {
    expect(rows({})).toEqual(['docs/>', 'empty/>', 'a.md']);
  });

  it('draws children of expanded folders depth first, skipping collapsed branches', () => {
    expect(rows({ expandedDirs: new Set(['/r/docs']) })).toEqual(['docs/v', '  deep/>', '  guide.md', 'empty/>', 'a.md']);
    // An expanded folder inside a collapsed one stays hidden.
    expect(rows({ expandedDirs: new Set(['/r/docs/deep']) })).toEqual(['docs/>', 'empty/>', 'a.md']);
  });

  const placements: { name: string; input: Partial<TreeRowsInput>; expected: string[] }[] = [
    {
      name: 'above every top-level node when no folder is targeted',
      input: { createMode: 'file', createInDir: null, expandedDirs: new Set(['/r/docs']) },
      expected: ['+file', 'docs/v', '  deep/>', '  guide.md', 'empty/>', 'a.md'],
    },
    {
      name: 'as the first child of the targeted folder',
      input: { createMode: 'folder', createInDir: '/r/docs', expandedDirs: new Set(['/r/docs']) },
      expected: ['docs/v', '  +folder', '  deep/>', '  guide.md', 'empty/>', 'a.md'],
    },
    {
      name: 'inside a nested folder at its depth',
      input: { createMode: 'file', createInDir: '/r/docs/deep', expandedDirs: new Set(['/r/docs', '/r/docs/deep']) },
      expected: ['docs/v', '  deep/v', '    +file', '    x.md', '  guide.md', 'empty/>', 'a.md'],
    },
    {
      name: 'inside an empty folder',
      input: { createMode: 'file', createInDir: '/r/empty', expandedDirs: new Set(['/r/empty']) },
      expected: ['docs/>', 'empty/v', '  +file', 'a.md'],
    },
  ];
  it.each(placements)('puts the create row $name', ({ input, expected }) => {
    const drawn = rows(input);
    expect(drawn).toEqual(expected);
    expect(drawn.filter((row) => row.includes('+'))).toHaveLength(1);
  });

  it('hands the create row the names it must not clash with', () => {
    const [top] = buildTreeRows({ tree: TREE, expandedDirs: new Set(), createMode: 'file', createInDir: null, renamePath: null });
    expect(top.kind === 'create' && top.siblings.map((n) => n.name)).toEqual(['docs', 'empty', 'a.md']);
    const inDocs = buildTreeRows({ tree: TREE, expandedDirs: new Set(['/r/docs']), createMode: 'file', createInDir: '/r/docs', renamePath: null })[1];
    expect(inDocs.kind === 'create' && inDocs.siblings.map((n) => n.name)).toEqual(['deep', 'guide.md']);
  });

  it('replaces the renamed node by its rename row and keeps its children', () => {
    expect(rows({ renamePath: '/r/docs', expandedDirs: new Set(['/r/docs']) })).toEqual([
      '~docs',
      '  deep/>',
      '  guide.md',
      'empty/>',
      'a.md',
    ]);
    const rename = buildTreeRows({ tree: TREE, expandedDirs: new Set(['/r/docs']), createMode: null, createInDir: null, renamePath: '/r/docs/guide.md' })[2];
    expect(rename.kind === 'rename' && rename.siblings.map((n) => n.name)).toEqual(['deep', 'guide.md']);
  });

  it('keeps expansion by path across a reloaded tree', () => {
    const reloaded = [dir('/r/docs', [file('/r/docs/new.md')]), file('/r/a.md')];
    expect(describeRows(buildTreeRows({ tree: reloaded, expandedDirs: new Set(['/r/docs']), createMode: null, createInDir: null, renamePath: null }))).toEqual([
      'docs/v',
      '  new.md',
      'a.md',
    ]);
  });
});

describe('visible window of a large tree', () => {
  it.each([
    { count: 50, top: 0, height: 600, expected: { first: 0, last: 50 } },
    { count: 5000, top: 0, height: 600, expected: { first: 0, last: 64 } },
    { count: 5000, top: 24 * 1000, height: 600, expected: { first: 970, last: 1064 } },
    { count: 5000, top: 24 * 4990, height: 600, expected: { first: 4960, last: 5000 } },
    // Before the first measurement the view counts as 800 px high.
    { count: 5000, top: 0, height: 0, expected: { first: 0, last: 64 } },
  ])('$count rows scrolled to $top', ({ count, top, height, expected }) => {
    expect(visibleWindow(count, top, height)).toEqual(expected);
  });
});
