import { describe, expect, it } from 'vitest';
import { BlockPainter, FLAT_BLOCKS_MOST, matchBlocks, PainterOptions, PaintQueue, RUN_BLOCKS, RUN_CLASS, ShownBlock } from './block-patch';
import { yieldToEventLoop } from './yield';

const blocks = (...names: string[]) =>
  names.map((name, line) => ({ key: name, html: name ? `<p>${name}</p>` : '', line, endLine: line + 1 }));
const markup = (names: readonly string[]) => names.map((name) => (name ? `<p>${name}</p>` : '')).join('');

/** A painter over a fresh container that records what it was asked to sanitise. */
function setup(options: Partial<PainterOptions> = {}) {
  const container = document.createElement('div');
  const sanitised: string[][] = [];
  const painter = new BlockPainter(
    container,
    (htmls) => {
      sanitised.push([...htmls]);
      return htmls.map((html) => {
        const template = document.createElement('template');
        template.innerHTML = html;
        return Array.from(template.content.childNodes);
      });
    },
    { sliceMs: 1e9, batchChars: 1e9, yieldTask: yieldToEventLoop, now: () => 0, ...options },
  );
  return { container, painter, sanitised };
}

const keys = (shown: readonly ShownBlock[]) => shown.map((block) => block.key);

describe('matchBlocks', () => {
  it.each([
    { name: 'nothing shown', from: [], to: ['a', 'b'], match: [-1, -1] },
    { name: 'edit in the middle', from: ['a', 'b', 'c'], to: ['a', 'B', 'c'], match: [0, -1, 2] },
    { name: 'scattered edits keep the blocks between them', from: ['a', 'b', 'c', 'd', 'e'], to: ['A', 'b', 'C', 'd', 'E'], match: [-1, 1, -1, 3, -1] },
    { name: 'insert and remove', from: ['a', 'b', 'c'], to: ['x', 'a', 'c'], match: [-1, 0, 2] },
    { name: 'repeated keys taken in order', from: ['a', 'a', 'a'], to: ['a', 'b', 'a'], match: [0, -1, 1] },
    { name: 'a moved block is not taken out of order', from: ['a', 'b', 'c'], to: ['c', 'a', 'b'], match: [2, -1, -1] },
  ])('$name', ({ from, to, match }) => {
    expect(matchBlocks(blocks(...from).map((b) => ({ ...b, nodes: [] })), blocks(...to))).toEqual(match);
  });
});

describe('BlockPainter', () => {
  it.each([
    { name: 'edit in the middle', from: ['a', 'b', 'c'], to: ['a', 'B', 'c'], fresh: ['B'] },
    { name: 'scattered edits', from: ['a', 'b', 'c', 'd'], to: ['A', 'b', 'C', 'd'], fresh: ['A', 'C'] },
    { name: 'insert at the start', from: ['a', 'b'], to: ['x', 'a', 'b'], fresh: ['x'] },
    { name: 'append', from: ['a', 'b'], to: ['a', 'b', 'c'], fresh: ['c'] },
    { name: 'remove at the end', from: ['a', 'b', 'c'], to: ['a'], fresh: [] },
    { name: 'repeated keys', from: ['a', 'a', 'a'], to: ['a', 'a'], fresh: [] },
    { name: 'new block before an empty one', from: ['a', '', 'c'], to: ['a', 'x', '', 'c'], fresh: ['x'] },
    { name: 'new block after empty ones at the end', from: ['a', '', ''], to: ['', 'b', ''], fresh: ['b'] },
    { name: 'everything replaced', from: ['a', 'b'], to: ['c'], fresh: ['c'] },
    { name: 'reordered', from: ['a', 'b', 'c'], to: ['c', 'b', 'a'], fresh: ['b', 'a'] },
  ])('$name: sanitises only the new blocks and keeps the others', async ({ from, to, fresh }) => {
    const { container, painter, sanitised } = setup();
    await painter.paint(blocks(...from), () => true);
    const before = new Map(painter.shown.filter((b) => b.nodes.length > 0).map((b) => [b.nodes[0], b.key]));
    sanitised.length = 0;

    expect(await painter.paint(blocks(...to), () => true)).toBe(true);

    expect(container.innerHTML).toBe(markup(to));
    expect(keys(painter.shown)).toEqual(to);
    expect(sanitised.flat()).toEqual(fresh.map((name) => `<p>${name}</p>`));
    const reused = painter.shown.filter((b) => b.nodes.length > 0 && before.has(b.nodes[0]));
    expect(reused.length).toBe(to.filter((name) => name !== '').length - fresh.length);
  });

  describe('a document of many blocks', () => {
    const count = FLAT_BLOCKS_MOST + 3 * RUN_BLOCKS + 5;
    const names = (edit: (list: string[]) => void = () => undefined) => {
      const list = Array.from({ length: count }, (_, i) => `b${i}`);
      edit(list);
      return list;
    };
    const runs = (container: Element) => Array.from(container.querySelectorAll(`.${RUN_CLASS}`));

    it.each([
      { name: 'the same blocks again', edit: () => undefined, fresh: 0 },
      { name: 'edit in the middle of a run', edit: (l: string[]) => l.splice(300, 1, 'B300'), fresh: 1 },
      { name: 'a run taken out whole', edit: (l: string[]) => l.splice(RUN_BLOCKS, RUN_BLOCKS), fresh: 0 },
      { name: 'blocks pasted in the middle', edit: (l: string[]) => l.splice(200, 0, ...Array.from({ length: 3 * RUN_BLOCKS }, (_, i) => `p${i}`)), fresh: 3 * RUN_BLOCKS },
      { name: 'one block added at the end', edit: (l: string[]) => l.push('end'), fresh: 1 },
      { name: 'everything removed but one', edit: (l: string[]) => l.splice(1), fresh: 0 },
    ])('$name: blocks in page order, in runs of at most RUN_BLOCKS, no run left empty', async ({ edit, fresh }) => {
      const { container, painter, sanitised } = setup();
      await painter.paint(blocks(...names()), () => true);
      const first = new Map(painter.shown.map((b) => [b.key, b.nodes[0]]));
      sanitised.length = 0;
      const target = names(edit);

      await painter.paint(blocks(...target), () => true);

      expect(container.textContent).toBe(target.join(''));
      expect(keys(painter.shown)).toEqual(target);
      expect(sanitised.flat()).toHaveLength(fresh);
      // Blocks that stayed kept their nodes, wherever their run is.
      for (const block of painter.shown) if (first.has(block.key) && !block.key.startsWith('B')) expect(block.nodes[0]).toBe(first.get(block.key));
      for (const run of runs(container)) {
        expect(run.childElementCount).toBeGreaterThan(0);
        expect(Array.from(run.children).filter((child) => !child.classList.contains(RUN_CLASS)).length).toBeLessThanOrEqual(RUN_BLOCKS);
      }
      if (target.length > FLAT_BLOCKS_MOST) expect(container.childElementCount).toBeLessThan(target.length / 8);
    });

    it('puts the top of a long document painted before the rest into runs once the rest comes', async () => {
      const { container, painter } = setup();
      const all = names();
      await painter.paint(blocks(...all.slice(0, 300)), () => true);
      const top = painter.shown[10].nodes[0];
      expect(container.childElementCount).toBe(300);
      await painter.paint(blocks(...all), () => true);
      expect(container.textContent).toBe(all.join(''));
      expect(painter.shown[10].nodes[0]).toBe(top);
      expect(container.childElementCount).toBeLessThan(all.length / 8);
    });

    it('keeps a short document side by side, as every block was', async () => {
      const { container, painter } = setup();
      await painter.paint(blocks(...Array.from({ length: FLAT_BLOCKS_MOST }, (_, i) => `s${i}`)), () => true);
      expect(runs(container)).toHaveLength(0);
      expect(container.childElementCount).toBe(FLAT_BLOCKS_MOST);
    });
  });

  it('paints a long document in slices, each a consistent page, top first', async () => {
    let clock = 0;
    const { container, painter, sanitised } = setup({ sliceMs: 10, batchChars: 1, now: () => (clock += 4) });
    await painter.paint(blocks('a', 'y', 'z'), () => true);
    const pages: string[] = [];
    const target = ['a', '1', '2', '3', '4', '5', 'y', 'z'];
    sanitised.length = 0;
    await painter.paint(blocks(...target), () => true, () => {
      pages.push(container.textContent ?? '');
      expect(keys(painter.shown).join('')).toBe(container.textContent);
    });
    expect(pages.length).toBeGreaterThan(1);
    expect(pages.at(-1)).toBe(target.join(''));
    for (const page of pages) {
      // Every slice shows the new blocks so far, in order, followed by the kept end.
      expect(page).toMatch(/^a1[0-9]*yz$/);
    }
    expect(sanitised.every((batch) => batch.length === 1)).toBe(true);
  });

  it('stops at a slice boundary when a newer paint takes over, leaving a page the newer one can patch', async () => {
    let clock = 0;
    const { container, painter } = setup({ sliceMs: 1, batchChars: 1, now: () => (clock += 2) });
    let current = true;
    const first = painter.paint(blocks('1', '2', '3', '4'), () => current, (slice) => {
      if (slice === 0) current = false;
    });
    expect(await first).toBe(false);
    expect(container.textContent).toBe(keys(painter.shown).join(''));
    expect(await painter.paint(blocks('1', 'x'), () => true)).toBe(true);
    expect(container.innerHTML).toBe(markup(['1', 'x']));
  });
});

describe('PaintQueue', () => {
  function queued() {
    let clock = 0;
    const { container, painter, sanitised } = setup({ sliceMs: 1, batchChars: 1, now: () => (clock += 2) });
    const calls: string[] = [];
    const paint = painter.paint.bind(painter);
    painter.paint = (blocks, current, onSlice) => {
      calls.push(blocks.map((b) => b.key).join(''));
      return paint(blocks, current, onSlice);
    };
    return { container, queue: new PaintQueue(painter), calls, sanitised };
  }

  it('shows the top of a streamed render until the view is full, then waits for the whole', async () => {
    const { queue, calls } = queued();
    let full = false;
    const onRun = queue.streamTop(() => true, () => full)!;
    onRun(blocks('a'));
    await queue.paint([], () => false);
    full = true;
    onRun(blocks('b'));
    await queue.paint([], () => false);
    expect(calls).toEqual(['a']);
    // A page that shows something already takes no stream: the whole render replaces it.
    expect(queue.streamTop(() => true)).toBeUndefined();
  });

  it('starts a paint only once the one before has finished', async () => {
    const { container, queue, calls } = queued();
    const seen: string[] = [];
    const first = queue.paint(blocks('1', '2', '3'), () => true, () => seen.push(container.textContent ?? ''));
    const second = queue.paint(blocks('1', '2', '3', '4'), () => true);
    expect(await first).toBe(true);
    expect(calls).toEqual(['123']);
    expect(await second).toBe(true);
    expect(calls).toEqual(['123', '1234']);
    // The first paint's slices were never interleaved with the second's.
    expect(seen.every((page) => '123'.startsWith(page))).toBe(true);
    expect(container.innerHTML).toBe(markup(['1', '2', '3', '4']));
  });

  it('shows only the latest top of a document that arrived while a paint was running', async () => {
    const { container, queue, calls } = queued();
    const running = queue.paint(blocks('a', 'b'), () => true);
    queue.showTop(blocks('1'), () => true);
    queue.showTop(blocks('1', '2'), () => true);
    queue.showTop(blocks('1', '2', '3'), () => true);
    await running;
    await queue.paint(blocks('1', '2', '3', '4'), () => true);
    expect(calls).toEqual(['ab', '123', '1234']);
    expect(container.innerHTML).toBe(markup(['1', '2', '3', '4']));
  });

  it('skips paints of a render that is no longer current', async () => {
    const { queue, calls } = queued();
    let current = true;
    // A newer render starts while the first paint is between slices.
    const running = queue.paint(blocks('a', 'b', 'c'), () => current, (slice) => slice === 0 && (current = false));
    queue.showTop(blocks('x'), () => current);
    const stale = queue.paint(blocks('y'), () => current);
    expect(await running).toBe(false);
    expect(await stale).toBe(false);
    expect(calls).toEqual(['abc']);
    expect(queue.empty).toBe(false);
  });
});
