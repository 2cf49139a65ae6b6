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

  it('finds key by key, going on from the key before, what filtering everything finds', () => {
    // Names and folders that hold the same letters, word starts by separator and by capital, a
    // path whose lower case is longer than itself, and more paths than the list shows, so that
    // paths that cannot enter the list are passed over.
    const folders = ['notes', 'readme', 'src/formatTable', 'a b/x_y', 'İstanbul', 'deep/er/still'];
    const names = ['readme.md', 'Read-Me.txt', 'formatTable.ts', 'river-notes.md', 'rn.md', 'notes.v2.md', 'İzmir.md'];
    const paths = folders.flatMap((f, i) => names.map((n, j) => `${f}/${'x'.repeat((i * 7 + j) % 5)}${n}`)).concat(names);
    const targets = paths.map(fuzzyTarget);
    for (const query of ['readme', 'rn', 'notes/r', 'ftts', 'a b/x', 'izm', 'i̇st']) {
      for (const limit of [3, 50]) {
        let previous = null;
        for (let n = 1; n <= query.length; n++) {
          const typed = query.slice(0, n);
          previous = fuzzyFilter(targets, typed, limit, previous);
          const whole = fuzzyFilter(targets, typed, limit);
          const show = (r: ReturnType<typeof fuzzyFilter>) => r.results.map((m) => `${m.target.path} ${m.score} ${m.positions}`);
          expect(show(previous), `${typed} (${limit})`).toEqual(show(whole));
          expect(previous.matched, typed).toEqual(whole.matched);
        }
      }
    }
  });

  it('starts over when the query does not extend the one before', () => {
    const targets = ['notes/alpha.md', 'notes/beta.md', 'gamma.md'].map(fuzzyTarget);
    const alpha = fuzzyFilter(targets, 'alp', 10);
    expect(fuzzyFilter(targets, 'bet', 10, alpha).results.map((r) => r.target.path)).toEqual(['notes/beta.md']);
    // A letter taken back: the shorter query matches more than the longer one did.
    expect(fuzzyFilter(targets, 'a', 10, alpha).matched).toHaveLength(3);
  });

  it('passes over a path only when it cannot beat the list, whatever entered the list before it', () => {
    // A list of one: the first path fills it, and a better one after it must still be scored. Each
    // case turns on one way a letter earns its score (the file name's first letter, a word start
    // after a separator, a capital after a small letter, a run across the last slash, letters
    // that end the query in the name, a short gap).
    const cases: { paths: string[]; query: string; first: string }[] = [
      { paths: ['aBabx', 'bx/x/ab', 'xab/baa'], query: 'b', first: 'xab/baa' },
      { paths: ['ba/b/a', 'a/b/xabab', 'abxba/ba'], query: '/b', first: 'abxba/ba' },
      { paths: ['a.b/xa/a-bx', 'babaB/baa-b', 'a-b/a.bba/xaaB'], query: 'aab', first: 'a-b/a.bba/xaaB' },
      { paths: ['a/axa/b', 'ba/babab', 'xabab/Axab'], query: 'a/b', first: 'ba/babab' },
      { paths: ['abx/bbab/bab', 'x/bxa/babb', 'babba'], query: 'aab', first: 'x/bxa/babb' },
      { paths: ['a-bab/aBb/a/bx', 'xab', 'aaB/xaa.b/ab'], query: 'ba', first: 'aaB/xaa.b/ab' },
      { paths: ['bab/xa/xaab', 'baa', 'xab/aBabx'], query: 'a/', first: 'xab/aBabx' },
    ];
    for (const { paths, query, first } of cases) expect(best(paths, query, 1), query).toEqual([first]);
  });
});
