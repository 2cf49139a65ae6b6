import type { ProseBlock } from './spell-regions';
import type { SpellBlockRef } from './spell-messages';

/**
 * Gives each distinct prose text an id that lasts while some block of the document has that text,
 * so only the blocks that changed travel to the page, and only they are checked again. A block that
 * moved (lines added above it) keeps its id: only its line changes.
 */
export class SpellBlockIndex {
  private ids = new Map<string, number>();
  private next = 1;

  refs(blocks: readonly ProseBlock[]): SpellBlockRef[] {
    const kept = new Map<string, number>();
    const refs = blocks.map(({ line, text }): SpellBlockRef => {
      const known = kept.get(text) ?? this.ids.get(text);
      if (known !== undefined) {
        kept.set(text, known);
        return { line, id: known };
      }
      const id = this.next++;
      kept.set(text, id);
      return { line, id, text };
    });
    // Texts no block has any more are forgotten: a text that comes back is sent again.
    this.ids = kept;
    return refs;
  }

  /** After the page lost its results (another language): every text is sent again. */
  reset(): void {
    this.ids.clear();
  }
}
