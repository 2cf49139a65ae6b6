import { FileNode } from '../bridge/wire-records';
import { childrenOf, foldersToList, graftSubtree, isNeverListed, mergeListing } from './tree-patch';
import { dir, file } from './testing/session-fixture';

/** /w: docs/ (deep/ with x.md, a.md), b.md */
function tree(): FileNode[] {
  return [dir('/w/docs', [dir('/w/docs/deep', [file('/w/docs/deep/x.md')]), file('/w/docs/a.md')]), file('/w/b.md')];
}

describe('patching the tree from changes on disk', () => {
  it.each([
    ['a file at the top', ['/w/c.md'], ['/w']],
    ['files in two folders, outer first', ['/w/docs/deep/y.md', '/w/docs/z.md', '/w/q.md'], ['/w', '/w/docs', '/w/docs/deep']],
    ['a file in a folder the tree does not know yet', ['/w/new/sub/n.md'], ['/w']],
    ['a git checkout inside a known folder', ['/w/docs/new/a.md', '/w/docs/new/b/c.md'], ['/w/docs']],
    ['hidden entries and build output', ['/w/.git/index', '/w/docs/.a.md.swp', '/w/node_modules/x/y.md', '/w/dist/a.md'], []],
    ['the root itself and paths outside it', ['/w', '/elsewhere/a.md', '/wx/a.md'], []],
  ])('%s: lists %j', (_, paths, folders) => {
    expect(foldersToList(tree(), '/w', paths)).toEqual(folders);
  });

  it.each([
    ['/w/.git/x', true],
    ['/w/docs/target/a.md', true],
    ['/w/Dist/a.md', false],
    ['/w/a.md', false],
    ['/w', false],
  ])('%s is never listed: %s', (path, never) => {
    expect(isNeverListed(path, '/w')).toBe(never);
  });

  it('a listing that matches the tree answers the very same tree', () => {
    const before = tree();
    const listing = [dir('/w/docs/deep'), file('/w/docs/a.md')];
    const merged = mergeListing(before, '/w', '/w/docs', listing);
    expect(merged.tree).toBe(before);
    expect(merged.added).toEqual([]);
  });

  it('a new file and a removed one change only their folder; known folders keep their children', () => {
    const before = tree();
    const merged = mergeListing(before, '/w', '/w/docs', [dir('/w/docs/deep'), file('/w/docs/c.md')]);
    const docs = merged.tree[0];
    expect(docs.children.map((n) => n.name)).toEqual(['deep', 'c.md']);
    expect(docs.children[0]).toBe(before[0].children[0]); // with x.md still inside
    expect(merged.tree[1]).toBe(before[1]); // b.md untouched, same object
    expect(merged.added).toEqual([]);
  });

  it('a new folder is named for a whole listing, which is grafted in', () => {
    const before = tree();
    const merged = mergeListing(before, '/w', '/w', [dir('/w/docs'), dir('/w/fresh'), file('/w/b.md')]);
    expect(merged.added).toEqual(['/w/fresh']);
    expect(merged.tree[0]).toBe(before[0]);
    const grafted = graftSubtree(merged.tree, '/w', '/w/fresh', [file('/w/fresh/n.md')]);
    expect(childrenOf(grafted, '/w', '/w/fresh')).toEqual([file('/w/fresh/n.md')]);
    expect(graftSubtree(grafted, '/w', '/w/fresh', [file('/w/fresh/n.md')])).toBe(grafted);
  });

  it('a folder that is gone is dropped with everything in it', () => {
    const merged = mergeListing(tree(), '/w', '/w', [file('/w/b.md')]);
    expect(merged.tree).toEqual([file('/w/b.md')]);
    expect(childrenOf(merged.tree, '/w', '/w/docs')).toBeNull();
  });
});
