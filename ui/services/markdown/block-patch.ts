import type { OnBlockRun, PreviewBlock } from './markdown-render-engine';

/**
 * The class of an element that only groups blocks. A long document's blocks sit in runs of at most
 * `RUN_BLOCKS` rather than side by side: a change to one block then lays out its run and the runs
 * beside it, where thousands of siblings each cost the page a layout step on every change. A run has
 * no box of its own (no margin, padding or border), so the blocks' margins collapse as they would
 * side by side.
 */
export const RUN_CLASS = 'ruvo-run';
/** Blocks per run. */
export const RUN_BLOCKS = 64;
/** Up to this many blocks, a document's blocks stay side by side in the container. */
export const FLAT_BLOCKS_MOST = 512;

/** A block on screen with the nodes it put there and the source lines it shows. */
export interface ShownBlock {
  readonly key: string;
  readonly nodes: Node[];
  readonly line: number;
  readonly endLine: number;
}

/**
 * Sanitised nodes for each of several pieces of HTML. A group may start as a
 * stand-in that its maker later swaps, in the page and in the array itself,
 * for the real nodes; the painter only ever reads a group's current contents.
 */
export type ToNodes = (htmls: readonly string[]) => Node[][];

export interface PainterOptions {
  /** Main-thread time one task may spend putting blocks on the page before it yields. */
  readonly sliceMs: number;
  /** HTML characters sanitised in one call; bounds how far a slice can overrun. */
  readonly batchChars: number;
  /** Gives the event loop a turn; resolves when the painter may go on. */
  readonly yieldTask: () => Promise<void>;
  readonly now: () => number;
  /** Runs after every slice of every paint, before the task yields: what the view shows must be complete. */
  readonly afterSlice?: () => void;
}

/**
 * For each new block, the index of the shown block it keeps, or -1 when it
 * needs fresh nodes. Matches keys in order, greedily: each new block takes the
 * first unused shown block with its key after the last one taken, so editing,
 * inserting or removing blocks anywhere keeps every other block's nodes.
 */
export function matchBlocks(shown: readonly ShownBlock[], blocks: readonly PreviewBlock[]): number[] {
  const positions = new Map<string, number[]>();
  shown.forEach((block, index) => {
    const list = positions.get(block.key);
    if (list) list.push(index);
    else positions.set(block.key, [index]);
  });
  const cursors = new Map<string, number>();
  let last = -1;
  return blocks.map((block) => {
    const list = positions.get(block.key);
    if (!list) return -1;
    let cursor = cursors.get(block.key) ?? 0;
    while (cursor < list.length && list[cursor] <= last) cursor++;
    if (cursor === list.length) return -1;
    cursors.set(block.key, cursor + 1);
    return (last = list[cursor]);
  });
}

/**
 * Keeps a container's children equal to a list of blocks, touching only the
 * blocks whose keys changed. New blocks go onto the page in slices of bounded
 * main-thread time, top first; between slices the page is always a consistent
 * document (the new blocks so far, then the kept old blocks still to come), so
 * a newer paint can take over after any slice.
 */
export class BlockPainter {
  private shownBlocks: ShownBlock[] = [];

  constructor(
    private readonly container: Element,
    private readonly toNodes: ToNodes,
    private readonly options: PainterOptions,
  ) {}

  get shown(): readonly ShownBlock[] {
    return this.shownBlocks;
  }

  /**
   * Puts blocks left side by side in the container into runs: the top of a long document shown
   * before its render had ended was painted as a short one. Moving them changes nothing on screen.
   */
  private gatherLoose(): void {
    const loose: Node[] = [];
    const flush = (before: Node | null) => {
      const focused = this.container.ownerDocument.activeElement;
      // Moving an element takes the keyboard focus from it.
      if (loose.length > 1 && !loose.some((node) => focused !== null && node.contains(focused))) {
        for (let at = 0; at < loose.length; at += RUN_BLOCKS) {
          const run = this.container.ownerDocument.createElement('div');
          run.className = RUN_CLASS;
          run.append(...loose.slice(at, at + RUN_BLOCKS));
          this.container.insertBefore(run, before);
        }
      }
      loose.length = 0;
    };
    for (let node: Node | null = this.container.firstChild; node !== null; ) {
      const next: Node | null = node.nextSibling;
      if (node instanceof Element && node.classList.contains(RUN_CLASS)) flush(node);
      else loose.push(node);
      node = next;
    }
    flush(null);
  }

  /** Takes a block's node off the page, and the runs it leaves empty. */
  private remove(node: Node): void {
    let parent: Node | null = node.parentNode;
    parent?.removeChild(node);
    while (parent instanceof Element && parent !== this.container && parent.classList.contains(RUN_CLASS) && parent.firstChild === null) {
      const above: Node | null = parent.parentNode;
      parent.remove();
      parent = above;
    }
  }

  /**
   * Brings the page to `blocks`. `onSlice` runs after each slice (the first
   * one shows the top of the document). Resolves false when `current` turned
   * false at a yield: a newer paint owns the page then.
   */
  async paint(
    blocks: readonly PreviewBlock[],
    current: () => boolean,
    onSlice?: (index: number) => void,
  ): Promise<boolean> {
    const { sliceMs, batchChars, yieldTask, now, afterSlice } = this.options;
    const old = this.shownBlocks;
    const match = matchBlocks(old, blocks);
    const kept = new Set(match);
    for (let i = 0; i < old.length; i++) {
      if (!kept.has(i)) for (const node of old[i].nodes) this.remove(node);
    }
    const grouped = blocks.length > FLAT_BLOCKS_MOST;
    // Old blocks still ahead of the cursor, in page order.
    const ahead = old.filter((_, i) => kept.has(i));
    let aheadAt = 0;
    const done: ShownBlock[] = [];
    const sync = () => (this.shownBlocks = [...done, ...ahead.slice(aheadAt)]);
    sync();

    let sliceStart = now();
    let slice = 0;
    let next = 0;
    while (next < blocks.length) {
      if (match[next] !== -1) {
        // An edit above moves a kept block's lines.
        const { line, endLine } = blocks[next];
        done.push({ ...ahead[aheadAt++], line, endLine });
        next++;
        continue;
      }
      // A run of new blocks, sanitised in batches of bounded size.
      let end = next;
      let chars = 0;
      while (end < blocks.length && match[end] === -1 && (end === next || chars < batchChars)) {
        chars += blocks[end].html.length;
        end++;
      }
      const fresh = blocks.slice(next, end);
      const groups = this.toNodes(fresh.map((block) => block.html));
      const anchor = firstNode(ahead, aheadAt);
      const fragment = this.container.ownerDocument.createDocumentFragment();
      if (grouped && groups.length > 1) {
        for (let at = 0; at < groups.length; at += RUN_BLOCKS) {
          const run = this.container.ownerDocument.createElement('div');
          run.className = RUN_CLASS;
          for (const group of groups.slice(at, at + RUN_BLOCKS)) for (const node of group) run.appendChild(node);
          fragment.appendChild(run);
        }
      } else {
        for (const group of groups) for (const node of group) fragment.appendChild(node);
      }
      // The block after the new ones may sit in a run: they go beside it there.
      (anchor?.parentNode ?? this.container).insertBefore(fragment, anchor);
      fresh.forEach(({ key, line, endLine }, index) => done.push({ key, nodes: groups[index], line, endLine }));
      next = end;
      if (next < blocks.length && now() - sliceStart >= sliceMs) {
        sync();
        afterSlice?.();
        onSlice?.(slice++);
        await yieldTask();
        if (!current()) return false;
        sliceStart = now();
      }
    }
    this.shownBlocks = done;
    if (grouped) this.gatherLoose();
    afterSlice?.();
    onSlice?.(slice);
    return true;
  }
}

/**
 * Runs the paints of a `BlockPainter` one after the other: a paint starts
 * only once the one before has finished or stopped. The top of a document
 * still being rendered can be shown ahead of the whole (`showTop`).
 */
export class PaintQueue {
  private tail: Promise<unknown> = Promise.resolve();
  private top: { blocks: readonly PreviewBlock[]; current: () => boolean } | null = null;

  constructor(readonly painter: BlockPainter) {}

  /** Whether nothing is on the page: only then is showing a document's top ahead of the rest worth it. */
  get empty(): boolean {
    return this.painter.shown.length === 0;
  }

  /** Paints `blocks` after the paints before it; false when `current` turned false first. */
  paint(blocks: readonly PreviewBlock[], current: () => boolean, onSlice?: (index: number) => void): Promise<boolean> {
    return this.enqueue(() => (current() ? this.painter.paint(blocks, current, onSlice) : Promise.resolve(false)));
  }

  /**
   * On an empty page, a receiver for the runs of a render still in progress
   * that shows the document's top as it grows; nothing otherwise, where
   * painting a part would take down blocks that stay. Once `full` says the
   * view has all it can show, later runs wait for the whole render: painting
   * them now would only take time from the render.
   */
  streamTop(current: () => boolean, full: () => boolean = () => false): OnBlockRun | undefined {
    if (!this.empty) return undefined;
    const top: PreviewBlock[] = [];
    return (run) => {
      if (top.length > 0 && full()) return;
      for (const block of run) top.push(block);
      this.showTop([...top], current);
    };
  }

  /** Shows the first blocks of a document; calls made while one waits only replace what it will show. */
  showTop(blocks: readonly PreviewBlock[], current: () => boolean): void {
    const queued = this.top !== null;
    this.top = { blocks, current };
    if (queued) return;
    void this.enqueue(() => {
      const top = this.top!;
      this.top = null;
      return top.current() ? this.painter.paint(top.blocks, top.current) : Promise.resolve(false);
    });
  }

  private enqueue(run: () => Promise<boolean>): Promise<boolean> {
    const next = this.tail.then(run);
    this.tail = next.catch(() => undefined);
    return next;
  }
}

function firstNode(blocks: readonly ShownBlock[], from: number): Node | null {
  for (let i = from; i < blocks.length; i++) if (blocks[i].nodes.length > 0) return blocks[i].nodes[0];
  return null;
}
