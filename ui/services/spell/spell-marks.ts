import type { SpellBlockRef } from './spell-messages';

/** A misspelling as the native check answers it: UTF-16 offsets into the text it was given. */
export interface Misspelling {
  readonly start: number;
  readonly end: number;
  readonly word: string;
  readonly suggestions: readonly string[];
}

/** A misspelling inside a block: its line from the block's first line, and its columns (zero-based). */
export interface BlockMark {
  readonly line: number;
  readonly start: number;
  readonly end: number;
  readonly word: string;
}

/** A misspelling in the document: zero-based line, columns in UTF-16 units. */
export interface DocumentMark extends BlockMark {}

/** Zero-based lines, both ends included. */
export interface LineWindow {
  readonly from: number;
  readonly to: number;
}

/** Offsets into a block's text turned into lines and columns within the block. */
export function blockMarks(text: string, found: readonly Misspelling[]): BlockMark[] {
  const lineStarts = [0];
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) lineStarts.push(i + 1);
  let line = 0;
  return [...found]
    .sort((a, b) => a.start - b.start)
    .map((miss) => {
      while (line + 1 < lineStarts.length && lineStarts[line + 1] <= miss.start) line++;
      const from = lineStarts[line];
      return { line, start: miss.start - from, end: miss.end - from, word: miss.word };
    });
}

/** Texts checked in one native call, each found again by its offset in the joined text. */
export interface Batch {
  readonly ids: readonly number[];
  readonly text: string;
  /** Offset of each text in `text`, in the order of `ids`. */
  readonly starts: readonly number[];
}

/** Joins texts into batches of about `limit` UTF-16 units, so no one native call runs long. */
export function batches(texts: ReadonlyMap<number, string>, limit: number): Batch[] {
  const out: Batch[] = [];
  let ids: number[] = [];
  let parts: string[] = [];
  let starts: number[] = [];
  let length = 0;
  const flush = (): void => {
    if (ids.length > 0) out.push({ ids, text: parts.join('\n\n'), starts });
    ids = [];
    parts = [];
    starts = [];
    length = 0;
  };
  for (const [id, text] of texts) {
    if (length > 0 && length + text.length > limit) flush();
    ids.push(id);
    starts.push(length);
    parts.push(text);
    length += text.length + 2;
  }
  flush();
  return out;
}

/** The misspellings of a batch handed back to its texts, offsets made relative to each text. */
export function splitBatch(batch: Batch, found: readonly Misspelling[]): Map<number, Misspelling[]> {
  const byId = new Map<number, Misspelling[]>(batch.ids.map((id) => [id, []]));
  for (const miss of found) {
    let n = batch.starts.length - 1;
    while (n > 0 && batch.starts[n] > miss.start) n--;
    const start = batch.starts[n];
    byId.get(batch.ids[n])!.push({ ...miss, start: miss.start - start, end: miss.end - start });
  }
  return byId;
}

/**
 * The results of every block the page has checked, by block id. Placing them follows the blocks
 * where they are now: a block that moved takes its marks along without being checked again.
 */
export class SpellMarkCache {
  private readonly marks = new Map<number, readonly BlockMark[]>();

  has(id: number): boolean {
    return this.marks.has(id);
  }

  set(id: number, marks: readonly BlockMark[]): void {
    this.marks.set(id, marks);
  }

  /** Keeps the results of these blocks only. */
  retain(blocks: readonly SpellBlockRef[]): void {
    const live = new Set(blocks.map((b) => b.id));
    for (const id of this.marks.keys()) if (!live.has(id)) this.marks.delete(id);
  }

  clear(): void {
    this.marks.clear();
  }

  /**
   * The marks of `blocks` at their current lines, leaving out ignored words; blocks without results
   * add none. With `lines`, only marks on the zero-based lines `from` to `to` (both included).
   */
  place(blocks: readonly SpellBlockRef[], ignored: ReadonlySet<string>, lines?: LineWindow): DocumentMark[] {
    const out: DocumentMark[] = [];
    const from = lines?.from ?? 0;
    const to = lines?.to ?? Infinity;
    for (const block of blocks) {
      if (block.line > to) continue;
      for (const mark of this.marks.get(block.id) ?? []) {
        const line = block.line + mark.line;
        if (line >= from && line <= to && !ignored.has(mark.word)) out.push({ ...mark, line });
      }
    }
    return out;
  }
}
