/**
 * Fuzzy matching of file paths for Go to File: the query's letters must appear in the path in
 * order (without regard to case); a match scores higher when its letters start words, run on one
 * another, and fall in the file's own name. Built to filter a hundred thousand paths within a
 * frame: each path is prepared once (its lower-case text, its word starts, and small summaries of
 * which letters and pairs of letters it holds); a key that extends the query tries only what the
 * key before matched, from where its letters ended there, so telling whether a path still matches
 * costs one search for the new letter; and only the paths whose best possible score could enter
 * the shown list are scored in full. Scoring allocates nothing.
 */

/** A path made ready for matching: its lower-case text, its word starts and where its file name begins. */
export interface FuzzyTarget {
  readonly path: string;
  readonly lower: string;
  readonly nameStart: number;
  /** 1 where a word starts: after a separator, at a capital after a small letter, at the start. */
  readonly starts: Uint8Array;
  /**
   * Summaries of the folders' part (up to the last slash) and of the file name, as bits (see
   * `bucket` and `pairBit`): the letters that start a word, the letters in the name, and the pairs
   * of letters side by side (in three words of 30 bits).
   */
  readonly dirStartLetters: number;
  readonly nameStartLetters: number;
  readonly nameLetters: number;
  readonly dirPairs0: number;
  readonly dirPairs1: number;
  readonly dirPairs2: number;
  readonly namePairs0: number;
  readonly namePairs1: number;
  readonly namePairs2: number;
  /** Whether a word starts at a capital after a small letter somewhere. */
  readonly camel: boolean;
  /** False when lower-casing changed the text's length, so the summaries would not line up: such a path is always scored. */
  readonly summarized: boolean;
}

export interface FuzzyResult {
  readonly target: FuzzyTarget;
  readonly score: number;
  /** The matched positions in `target.path`, ascending. */
  readonly positions: readonly number[];
}

/**
 * What a filter found, and what a query that extends it needs to go on from there: the targets
 * that matched and, for each, where the query's leftmost placement ended in the whole path and
 * in the file name (-1 when it does not fit in the name).
 */
export interface FuzzyFiltered {
  readonly query: string;
  readonly results: FuzzyResult[];
  readonly matched: FuzzyTarget[];
  readonly ends: Int32Array;
  readonly nameEnds: Int32Array;
}

/** A letter's bit in a 30-bit set: a to z, any digit, a slash, any other separator, anything else. */
function bucket(code: number): number {
  if (code >= 97 && code <= 122) return code - 97;
  if (code >= 48 && code <= 57) return 26;
  if (code === 47) return SLASH;
  if (code === 92 || code === 45 || code === 95 || code === 46 || code === 32) return SEPARATOR;
  return 29;
}

/** The slash has a bucket of its own: it is never in the file name. */
const SLASH = 27;
const SEPARATOR = 28;

/** A pair of letters' bit among 90, in three words of 30 (small integers for the engine), spread by a multiplicative hash. */
function pairBit(a: number, b: number): number {
  return (Math.imul(bucket(a) * 30 + bucket(b), 0x9e3779b1) >>> 0) % 90;
}

/** Whether a word starts at `i` because a capital follows a small letter there. */
function capitalAfterSmall(path: string, i: number): boolean {
  const code = path.charCodeAt(i);
  const before = path.charCodeAt(i - 1);
  if (code < 128 && before < 128) return code >= 65 && code <= 90 && before >= 97 && before <= 122;
  const c = path[i];
  const b = path[i - 1];
  return c !== c.toLowerCase() && b === b.toLowerCase() && b !== b.toUpperCase();
}

export function fuzzyTarget(path: string): FuzzyTarget {
  const lower = path.toLowerCase();
  const nameStart = path.lastIndexOf('/') + 1;
  const summarized = lower.length === path.length;
  const starts = new Uint8Array(path.length);
  let camel = false;
  let dirStartLetters = 0;
  let nameStartLetters = 0;
  let nameLetters = 0;
  const pairs = new Int32Array(6);
  for (let i = 0; i < path.length; i++) {
    const camelStart = i > 0 && capitalAfterSmall(path, i);
    camel ||= camelStart;
    const before = i === 0 ? -1 : bucket(path.charCodeAt(i - 1));
    const start = i === 0 || camelStart || before === SLASH || before === SEPARATOR;
    starts[i] = start ? 1 : 0;
    if (!summarized) continue;
    const letter = 1 << bucket(lower.charCodeAt(i));
    if (i >= nameStart) {
      nameLetters |= letter;
      if (start) nameStartLetters |= letter;
    } else if (start) {
      dirStartLetters |= letter;
    }
    // The pair across the last slash is in neither part.
    if (i > 0 && i !== nameStart) {
      const bit = pairBit(lower.charCodeAt(i - 1), lower.charCodeAt(i));
      pairs[(i > nameStart ? 3 : 0) + Math.floor(bit / 30)] |= 1 << bit % 30;
    }
  }
  return {
    path, lower, nameStart, starts, dirStartLetters, nameStartLetters, nameLetters,
    dirPairs0: pairs[0], dirPairs1: pairs[1], dirPairs2: pairs[2],
    namePairs0: pairs[3], namePairs1: pairs[4], namePairs2: pairs[5],
    camel, summarized,
  };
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

/** Where the leftmost placement of `query` from its letter `q` on, starting after `end`, ends: -1 when it does not fit. */
function leftmostEnd(lower: string, query: string, end: number, q: number): number {
  let at = end;
  for (; q < query.length; q++) {
    at = lower.indexOf(query[q], at + 1);
    if (at < 0) return -1;
  }
  return at;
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

/** A query as bound() reads it: per letter, its bit, its pair's word and bit with the letter before, and whether that letter is a separator. */
interface QueryBits {
  readonly length: number;
  readonly first: number;
  readonly letter: Int32Array;
  readonly pairWord: Int32Array;
  readonly pairBit: Int32Array;
  readonly afterSeparator: Uint8Array;
  readonly afterSlash: Uint8Array;
}

function queryBits(q: string): QueryBits {
  const bits = {
    length: q.length, first: q.charCodeAt(0),
    letter: new Int32Array(q.length), pairWord: new Int32Array(q.length), pairBit: new Int32Array(q.length),
    afterSeparator: new Uint8Array(q.length), afterSlash: new Uint8Array(q.length),
  };
  for (let i = 0; i < q.length; i++) {
    bits.letter[i] = 1 << bucket(q.charCodeAt(i));
    if (i === 0) continue;
    const pair = pairBit(q.charCodeAt(i - 1), q.charCodeAt(i));
    bits.pairWord[i] = Math.floor(pair / 30);
    bits.pairBit[i] = 1 << pair % 30;
    const before = bucket(q.charCodeAt(i - 1));
    bits.afterSlash[i] = before === SLASH ? 1 : 0;
    bits.afterSeparator[i] = before === SLASH || before === SEPARATOR ? 1 : 0;
  }
  return bits;
}

/** Whether letter `q` (past the first) may run on from the one before within a part, by the part's pairs. */
function mayRunOn(bits: QueryBits, q: number, pairs0: number, pairs1: number, pairs2: number): boolean {
  const word = bits.pairWord[q];
  return ((word === 0 ? pairs0 : word === 1 ? pairs1 : pairs2) & bits.pairBit[q]) !== 0;
}

/**
 * What letter `q` can score in one part of the path at most (a gap's penalty left out), from the
 * part's summaries: a word start, a run from the letter before in the same part, both together
 * only after a separator or at a capital after a small letter.
 */
function gain(bits: QueryBits, q: number, startLetters: number, runsOn: boolean, camel: boolean): number {
  const start = (startLetters & bits.letter[q]) !== 0;
  if (start && runsOn && !camel && bits.afterSeparator[q] === 0) return 10;
  return 1 + (start ? 8 : 0) + (runsOn ? 9 : 0);
}

/** A gap of two costs 0.1: counted here as a little less, so that rounding cannot put the bound below the score. */
const LEAST_GAP = 0.09;

/**
 * The most place() can score for a query in this path, from the path's summaries alone, the
 * penalties for gaps counted at their least. When the query fits in the file name it is placed
 * there, so only the name counts. Else the letters are placed in the folders' part and then, for
 * some tail of the query (without its first letter) whose letters all occur in the name, in the
 * name: the best of every such split. Never below the real score.
 */
function bound(target: FuzzyTarget, bits: QueryBits, fitsInName: boolean): number {
  const { camel, nameStartLetters, namePairs0, namePairs1, namePairs2 } = target;
  const length = bits.length;
  let best: number;
  if (fitsInName || target.nameStart === 0) {
    let sum = 4 * length + gain(bits, 0, nameStartLetters, false, camel);
    let gaps = 0;
    for (let q = 1; q < length; q++) {
      const runsOn = mayRunOn(bits, q, namePairs0, namePairs1, namePairs2);
      sum += gain(bits, q, nameStartLetters, runsOn, camel);
      if (!runsOn) gaps++;
    }
    if (target.lower.charCodeAt(target.nameStart) === bits.first) sum += 6;
    best = sum - gaps * LEAST_GAP;
  } else {
    const { dirStartLetters, dirPairs0, dirPairs1, dirPairs2, nameLetters } = target;
    // First every letter in the folders' part; then, a letter at a time from the end, the
    // letters from k on in the name, where k's run can only come across the slash.
    let head = gain(bits, 0, dirStartLetters, false, camel);
    let headGaps = 0;
    for (let q = 1; q < length; q++) {
      const runsOn = mayRunOn(bits, q, dirPairs0, dirPairs1, dirPairs2);
      head += gain(bits, q, dirStartLetters, runsOn, camel);
      if (!runsOn) headGaps++;
    }
    best = head - headGaps * LEAST_GAP;
    let tail = 0;
    let tailGaps = 0;
    for (let k = length - 1; k > 0 && (nameLetters & bits.letter[k]) !== 0; k--) {
      const dirRun = mayRunOn(bits, k, dirPairs0, dirPairs1, dirPairs2);
      head -= gain(bits, k, dirStartLetters, dirRun, camel);
      if (!dirRun) headGaps--;
      const slash = bits.afterSlash[k] === 1;
      const split = head + tail + 4 + gain(bits, k, nameStartLetters, slash, camel) - (headGaps + tailGaps + (slash ? 0 : 1)) * LEAST_GAP;
      if (split > best) best = split;
      const nameRun = mayRunOn(bits, k, namePairs0, namePairs1, namePairs2);
      tail += 4 + gain(bits, k, nameStartLetters, nameRun, camel);
      if (!nameRun) tailGaps++;
    }
  }
  // The lower-case text is as long as the path whenever the path is summarized.
  return best - target.lower.length * 0.01;
}

function result(target: FuzzyTarget, score: number, length: number): FuzzyResult {
  return { target, score, positions: Array.from(scratch.subarray(0, length)) };
}

/**
 * The placement of a lower-case query in the path (-Infinity when it does not fit): all in the
 * file's name where it fits there (the name is what people type), else across the whole path.
 * Leaves its positions in `scratch`.
 */
function bestPlacement(target: FuzzyTarget, q: string, fitsInName: boolean): number {
  return place(target, q, target.nameStart > 0 && fitsInName ? target.nameStart : 0);
}

/** The match of `query` in one path, or null. */
export function fuzzyMatch(target: FuzzyTarget, query: string): FuzzyResult | null {
  const q = query.toLowerCase();
  if (q.length === 0) return { target, score: 0, positions: [] };
  if (scratch.length < q.length) scratch = new Int32Array(q.length * 2);
  const score = bestPlacement(target, q, isSubsequence(target.lower, q, target.nameStart));
  return score === -Infinity ? null : result(target, score, q.length);
}

/**
 * The best `limit` matches of a non-empty `query` among `targets`, best first (ties keep the
 * targets' order), and every target that matched. `previous`, the filter of the same targets by a
 * query this one extends, narrows the work to what it matched (a query that does not extend it
 * ignores it); the answer can be passed on the same way for the next key.
 */
export function fuzzyFilter(
  targets: readonly FuzzyTarget[],
  query: string,
  limit: number,
  previous?: FuzzyFiltered | null,
): FuzzyFiltered {
  const q = query.toLowerCase();
  const carried = previous != null && previous.query.length > 0 && q.startsWith(previous.query) ? previous : null;
  const pool = carried ? carried.matched : targets;
  const from = carried ? carried.query.length : 0;
  const ends = new Int32Array(pool.length);
  const nameEnds = new Int32Array(pool.length);
  if (scratch.length < q.length) scratch = new Int32Array(q.length * 2);
  const bits = queryBits(q);
  // A small sorted list of the best so far: a full sort of a hundred thousand scores would cost
  // more than the matching.
  const best: FuzzyResult[] = [];
  const matched: FuzzyTarget[] = new Array(pool.length);
  let count = 0;
  for (let t = 0; t < pool.length; t++) {
    const target = pool[t];
    const lower = target.lower;
    let end: number;
    let nameEnd: number;
    if (carried) {
      const endBefore = carried.ends[t];
      end = leftmostEnd(lower, q, endBefore, from);
      if (end < 0) continue;
      const nameEndBefore = carried.nameEnds[t];
      // Where both placements ended at the same letter, they go on alike.
      nameEnd = nameEndBefore < 0 ? -1 : nameEndBefore === endBefore ? end : leftmostEnd(lower, q, nameEndBefore, from);
    } else {
      const first = lower.indexOf(q[0]);
      if (first < 0) continue;
      end = leftmostEnd(lower, q, first, 1);
      if (end < 0) continue;
      nameEnd = first >= target.nameStart ? end : leftmostEnd(lower, q, target.nameStart - 1, 0);
    }
    ends[count] = end;
    nameEnds[count] = nameEnd;
    matched[count++] = target;
    if (limit > 0 && best.length === limit) {
      const floor = best[limit - 1].score;
      if (target.summarized && bound(target, bits, nameEnd >= 0) <= floor) continue;
      const score = bestPlacement(target, q, nameEnd >= 0);
      if (score <= floor) continue;
      insert(best, result(target, score, q.length), limit);
    } else {
      insert(best, result(target, bestPlacement(target, q, nameEnd >= 0), q.length), limit);
    }
  }
  matched.length = count;
  return { query: q, results: best, matched, ends: ends.subarray(0, count), nameEnds: nameEnds.subarray(0, count) };
}

/** Puts `entry` into the list sorted best first, after the entries that score the same, keeping at most `limit`. */
function insert(best: FuzzyResult[], entry: FuzzyResult, limit: number): void {
  let i = best.length;
  while (i > 0 && best[i - 1].score < entry.score) i--;
  best.splice(i, 0, entry);
  if (best.length > limit) best.pop();
}
