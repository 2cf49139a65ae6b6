import { fuzzyFilter, fuzzyMatch, fuzzyTarget } from './fuzzy-match';

const best = (paths: string[], query: string, limit = 10) =>
  fuzzyFilter(paths.map(fuzzyTarget), query, limit).results.map((r) => r.target.path);

describe('fuzzy matching of paths', () => {
  it('needs the letters in order, without regard to case', () => {
    const cases: [string, string, boolean][] = [
      ['notes/Garden.md', 'gdn', true],
      ['notes/Garden.md', 'GARDEN', true],
      ['notes/Garden.md', 'ndg', false],
      ['notes/Garden.md', 'gardens', false],
      ['notes/Garden.md', 'notes/g', true],
    ];
    for (const [path, query, matches] of cases) expect(fuzzyMatch(fuzzyTarget(path), query) !== null, `${query} in ${path}`).toBe(matches);
  });

  it('puts word starts, runs of letters and the file name first', () => {
    const cases: { paths: string[]; query: string; first: string }[] = [
      // Word starts beat letters scattered inside words.
      { paths: ['docs/fragile-things.md', 'docs/file-tree.md'], query: 'ft', first: 'docs/file-tree.md' },
      // The file name beats the same letters in a folder's name.
      { paths: ['readme/notes.md', 'notes/readme.md'], query: 'readme', first: 'notes/readme.md' },
      // A capital after a small letter starts a word.
      { paths: ['src/formatTable.md', 'src/fountain.md'], query: 'ft', first: 'src/formatTable.md' },
      // A run of letters beats the same letters apart.
      { paths: ['a/plan-old-notes.md', 'a/planning.md'], query: 'plann', first: 'a/planning.md' },
      // Of equal matches, the shorter path.
      { paths: ['very/deep/folder/todo.md', 'todo.md'], query: 'todo', first: 'todo.md' },
    ];
    for (const { paths, query, first } of cases) expect(best(paths, query)[0], query).toBe(first);
  });

  it('marks the letters it matched, in the file name where they fit there', () => {
    expect(fuzzyMatch(fuzzyTarget('garden/rev/garden-review.md'), 'garrev')?.positions).toEqual([11, 12, 13, 18, 19, 20]);
  });

  it('keeps the best few in order and every match for the next key', () => {
    const paths = Array.from({ length: 200 }, (_, i) => `notes/n${i}.md`).concat(['x/alpha.md']);
    const { results, matched } = fuzzyFilter(paths.map(fuzzyTarget), 'n1', 5);
    expect(results).toHaveLength(5);
    expect(results.map((r) => r.score)).toEqual([...results.map((r) => r.score)].sort((a, b) => b - a));
    expect(matched).toHaveLength(paths.filter((p) => /n.*1/.test(p)).length);
    // Filtering the matches of "n1" for "n19" finds what filtering everything finds.
    expect(fuzzyFilter(matched, 'n19', 50).results.map((r) => r.target.path)).toEqual(best(paths, 'n19', 50));
  });
});
