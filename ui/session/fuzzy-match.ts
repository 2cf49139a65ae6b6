/**
 * Fuzzy matching of file paths for Go to File: the query's letters must appear in the path in
 * order (without regard to case); a match scores higher when its letters start words, run on one
 * another, and fall in the file's own name. Built to filter a hundred thousand paths within a
 * frame: each path is prepared once, a query is first tried as a plain subsequence, only the paths
 * that pass are scored, scoring allocates nothing, and a key that extends the query filters only
 * what the key before matched.
 */

/** A path made ready for matching: its lower-case text, its word starts and where its file name begins. */
export interface FuzzyTarget {
  readonly path: string;
  readonly lower: string;
  readonly nameStart: number;
  /** 1 where a word starts: after a separator, at a capital after a small letter, at the start. */
  readonly starts: Uint8Array;
}

export interface FuzzyResult {
  readonly target: FuzzyTarget;
  readonly score: number;
  /** The matched positions in `target.path`, ascending. */
  readonly positions: readonly number[];
}

const SEPARATORS = new Set(['/', '\\', '-', '_', '.', ' ']);

export function fuzzyTarget(path: string): FuzzyTarget {
  const starts = new Uint8Array(path.length);
  for (let i = 0; i < path.length; i++) {
    const before = i === 0 ? '' : path[i - 1];
    const c = path[i];
    const capitalAfterSmall =
      c !== c.toLowerCase() && before !== '' && before === before.toLowerCase() && before !== before.toUpperCase();
    starts[i] = i === 0 || SEPARATORS.has(before) || capitalAfterSmall ? 1 : 0;
  }
  return { path, lower: path.toLowerCase(), nameStart: path.lastIndexOf('/') + 1, starts };
}

/** True when `query` (lower case) from its letter `q` on is a subsequence of `lower` from `from` on. */
function isSubsequence(lower: string, query: string, from: number, q = 0): boolean {
  let at = from;
  for (; q < query.length; q++) {
    at = lower.indexOf(query[q], at);
    if (at < 0) return false;
    at++;
  }
  return true;
}

/** Where place() puts the letters: one buffer for every path. */
let scratch = new Int32Array(64);

/**
 * Places the query's letters from `from` on into `scratch`, each on the first word start that
 * still leaves room for the rest (unless it runs on from the letter before), or else on its next
 * occurrence, and answers the placement's score; -Infinity when the letters do not all fit.
 */
function place(target: FuzzyTarget, query: string, from: number): number {
  const { lower, starts, nameStart } = target;
  let at = from;
  let score = 0;
  for (let q = 0; q < query.length; q++) {
    const ch = query[q];
    const next = lower.indexOf(ch, at);
    if (next < 0) return -Infinity;
    let chosen = next;
    const runsOn = q > 0 && next === scratch[q - 1] + 1;
    if (!runsOn && starts[next] === 0) {
      for (let i = lower.indexOf(ch, next + 1); i >= 0; i = lower.indexOf(ch, i + 1)) {
        if (starts[i] === 1) {
          if (isSubsequence(lower, query, i + 1, q + 1)) chosen = i;
          break;
        }
      }
    }
    score += 1;
    if (starts[chosen] === 1) score += 8;
    if (q > 0) score += scratch[q - 1] === chosen - 1 ? 9 : -Math.min(3, (chosen - scratch[q - 1]) * 0.05);
    if (chosen >= nameStart) score += 4;
    scratch[q] = chosen;
    at = chosen + 1;
  }
  if (scratch[0] === nameStart) score += 6;
  // Of two equal matches, the shorter path is the likelier one.
  return score - target.path.length * 0.01;
}

/**
 * The placement of a lower-case query in the path (-Infinity when it does not fit): all in the
 * file's name where it fits there (the name is what people type), else across the whole path.
 * Leaves its positions in `scratch`.
 */
function bestPlacement(target: FuzzyTarget, q: string): number {
  if (target.nameStart > 0 && isSubsequence(target.lower, q, target.nameStart)) return place(target, q, target.nameStart);
  return place(target, q, 0);
}

function result(target: FuzzyTarget, score: number, length: number): FuzzyResult {
  return { target, score, positions: Array.from(scratch.subarray(0, length)) };
}

/** The match of `query` in one path, or null. */
export function fuzzyMatch(target: FuzzyTarget, query: string): FuzzyResult | null {
  const q = query.toLowerCase();
  if (q.length === 0) return { target, score: 0, positions: [] };
  if (scratch.length < q.length) scratch = new Int32Array(q.length * 2);
  const score = bestPlacement(target, q);
  return score === -Infinity ? null : result(target, score, q.length);
}

/**
 * The best `limit` matches of a non-empty `query` among `targets`, best first (ties keep the
 * targets' order), and every target that matched: a query that extends this one can only match
 * among those, so the next key filters them instead of everything.
 */
export function fuzzyFilter(
  targets: readonly FuzzyTarget[],
  query: string,
  limit: number,
): { results: FuzzyResult[]; matched: FuzzyTarget[] } {
  const q = query.toLowerCase();
  const matched: FuzzyTarget[] = [];
  // A small sorted list of the best so far: a full sort of a hundred thousand scores would cost
  // more than the matching.
  const best: FuzzyResult[] = [];
  if (scratch.length < q.length) scratch = new Int32Array(q.length * 2);
  for (const target of targets) {
    // Placing the letters fails exactly where a plain subsequence test would.
    const score = bestPlacement(target, q);
    if (score === -Infinity) continue;
    matched.push(target);
    if (best.length === limit && score <= best[limit - 1].score) continue;
    let i = best.length;
    while (i > 0 && best[i - 1].score < score) i--;
    best.splice(i, 0, result(target, score, q.length));
    if (best.length > limit) best.pop();
  }
  return { results: best, matched };
}
