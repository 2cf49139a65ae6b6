import { describe, expect, it } from 'vitest';
import { BlockPainter, FLAT_BLOCKS_MOST, RUN_CLASS } from './block-patch';
import { Band, DEFERRED_CLASS, DeferredBlocks, DeferredViewport, estimateHeight, SkeletonMaker, Skeletons, standInHeading } from './deferred-blocks';

/**
 * A page without a layout engine: the container's blocks stack top to
 * bottom, a stand-in as tall as its style says and every real element
 * `realHeight` tall, a run of blocks as tall as its blocks; the view is
 * `screen` pixels from `scrollTop`.
 */
function fakeLayout(container: HTMLElement, { screen = 100, estimate = 50, realHeight = 50 } = {}) {
  const state = { scrollTop: 0, laidOut: true };
  const offsets = () => {
    const map = new Map<Element, Band>();
    let y = 0;
    const stack = (parent: Element) => {
      for (const child of Array.from(parent.children)) {
        const top = y;
        if (child.classList.contains(RUN_CLASS)) stack(child);
        else y += child.classList.contains(DEFERRED_CLASS) ? parseFloat((child as HTMLElement).style.height) : realHeight;
        map.set(child, { top: top - state.scrollTop, bottom: y - state.scrollTop });
      }
    };
    stack(container);
    return map;
  };
  const viewport: DeferredViewport = {
    visible: () => (state.laidOut ? { top: 0, bottom: screen } : null),
    bounds: (element) => offsets().get(element) ?? { top: 0, bottom: 0 },
    scrollBy: (delta) => (state.scrollTop += delta),
    estimator: () => () => estimate,
  };
  return { state, viewport, top: (element: Element) => viewport.bounds(element).top };
}

/** A deferring painter over a fresh container; records every sanitiser call. */
function setup(layout: Parameters<typeof fakeLayout>[1] = {}, skeletons?: Skeletons) {
  const container = document.createElement('div');
  const sanitised: string[] = [];
  const sanitise = (htmls: readonly string[]) =>
    htmls.map((html) => {
      sanitised.push(html);
      const template = document.createElement('template');
      // Stands in for the real sanitiser: it marks what it returned.
      template.innerHTML = html.replace('<p>', '<p data-clean="">');
      return Array.from(template.content.childNodes);
    });
  const fake = fakeLayout(container, layout);
  const deferred = new DeferredBlocks(container, sanitise, fake.viewport, skeletons);
  const painter = new BlockPainter(container, deferred.toNodes, {
    sliceMs: 1e9,
    batchChars: 1e9,
    yieldTask: () => Promise.resolve(),
    now: () => 0,
    afterSlice: () => deferred.reveal(),
  });
  return { container, deferred, painter, sanitised, ...fake };
}

const blocks = (...names: string[]) => names.map((name, line) => ({ key: name, html: `<p>${name}</p>`, line, endLine: line + 1 }));
const realTexts = (container: Element) => Array.from(container.querySelectorAll('[data-clean]'), (p) => p.textContent);

describe('DeferredBlocks', () => {
  it('sanitises only the blocks within a screen of the view; the rest hold none of their markup', async () => {
    // Screen 100 px, blocks 50 px: the view (0-100) and a screen below it (to 200) touch blocks 0 to 4.
    const { container, deferred, painter, sanitised } = setup();
    const names = Array.from({ length: 12 }, (_, i) => `b${i}`);
    await painter.paint(blocks(...names), () => true);

    expect(realTexts(container)).toEqual(['b0', 'b1', 'b2', 'b3', 'b4']);
    expect(sanitised).toEqual(['b0', 'b1', 'b2', 'b3', 'b4'].map((name) => `<p>${name}</p>`));
    expect(deferred.pending).toBe(7);
    expect(container.querySelectorAll(`.${DEFERRED_CLASS}`).length).toBe(7);
    expect(Array.from(container.querySelectorAll(`.${DEFERRED_CLASS}`)).every((el) => el.childNodes.length === 0)).toBe(true);
    // The painter sees the real nodes of the revealed blocks.
    expect((painter.shown[0].nodes[0] as Element).hasAttribute('data-clean')).toBe(true);
  });

  it('reveals more as the view scrolls, and never a block twice', async () => {
    const { container, deferred, painter, sanitised, state } = setup();
    await painter.paint(blocks(...Array.from({ length: 12 }, (_, i) => `b${i}`)), () => true);
    state.scrollTop = 300;
    deferred.reveal();
    // View 300-400 with a screen either side (200-500): blocks 4 to 10, b10 starting at its edge.
    expect(realTexts(container)).toEqual(['b0', 'b1', 'b2', 'b3', 'b4', 'b5', 'b6', 'b7', 'b8', 'b9', 'b10']);
    expect(new Set(sanitised).size).toBe(sanitised.length);
    expect(deferred.reveal()).toBe(0);
  });

  it('keeps revealing while real blocks turn out shorter than their estimate', async () => {
    // Estimated 100 px, real 10 px: each round pulls more stand-ins within reach.
    const { container, deferred, painter } = setup({ estimate: 100, realHeight: 10 });
    await painter.paint(blocks(...Array.from({ length: 40 }, (_, i) => `b${i}`)), () => true);
    const real = realTexts(container).length;
    // 200 px of reach over 10 px blocks needs at least 20 of them real.
    expect(real).toBeGreaterThanOrEqual(20);
    expect(deferred.pending).toBe(40 - real);
  });

  it.each([
    { name: 'side by side', runs: 0 },
    { name: 'in runs, the block above the view ending one', runs: 20 },
  ])('keeps the text in view where it is when blocks above it change height ($name)', async ({ runs }) => {
    // Estimated 100 px, real 10 px; the reader has scrolled to the 20th block with nothing revealed above.
    const { container, deferred, state, top } = setup({ estimate: 100, realHeight: 10 });
    const stubs = deferred.toNodes(Array.from({ length: 30 }, (_, i) => `<p>b${i}</p>`));
    const run = container.ownerDocument.createElement('div');
    run.className = RUN_CLASS;
    stubs.forEach((group, i) => (i < runs ? run : container).append(...group));
    if (runs > 0) container.prepend(run);
    state.scrollTop = 2000;
    const watched = stubs[20][0] as Element;
    deferred.reveal();
    const real = stubs[20][0] as Element;
    expect(real).not.toBe(watched);
    expect(real.textContent).toBe('b20');
    // Block 20 was at the top of the view and still is.
    expect(top(real)).toBe(0);
  });

  it('a painter replacing a revealed block removes its real nodes, and a kept stand-in stays one', async () => {
    const { container, painter, deferred } = setup();
    const names = Array.from({ length: 8 }, (_, i) => `b${i}`);
    await painter.paint(blocks(...names), () => true);
    const edited = [...names];
    edited[1] = 'B1';
    edited[7] = 'B7';
    await painter.paint(blocks(...edited), () => true);
    expect(container.textContent).toBe('b0B1b2b3b4');
    expect(deferred.pending).toBe(3);
    deferred.revealAll();
    expect(container.textContent).toBe(edited.join(''));
    expect(painter.shown.map((block) => block.nodes[0].textContent)).toEqual(edited);
  });

  it.each([
    { name: 'a block whose markup matches', matches: (html: string) => html.includes('b9'), real: ['b9'] },
    { name: 'no block', matches: () => false, real: [] },
  ])('revealWhere sanitises $name', ({ matches, real }) => {
    const { container, deferred, state } = setup();
    state.laidOut = false;
    for (const group of deferred.toNodes(blocks('b0', 'b9', 'b2').map((block) => block.html))) container.append(...group);
    expect(deferred.revealWhere(matches)).toBe(real.length);
    expect(realTexts(container)).toEqual(real);
  });

  it('reveals nothing while the view is not laid out, and empty blocks need no stand-in', () => {
    const { container, deferred, state, sanitised } = setup();
    state.laidOut = false;
    const groups = deferred.toNodes(['<p>a</p>', '']);
    for (const group of groups) container.append(...group);
    expect(groups[1]).toEqual([]);
    expect(deferred.reveal()).toBe(0);
    expect(sanitised).toEqual([]);
    state.laidOut = true;
    expect(deferred.reveal()).toBe(1);
  });
});

describe('estimateHeight', () => {
  // 600 px at 8 px a character: 75 characters a line; lines of 20 px.
  const height = (html: string) => estimateHeight(html, 600, 20, 8);
  it.each([
    { name: 'a short paragraph: a line and a margin', html: '<p>short</p>', expected: 40 },
    { name: 'a long paragraph wraps; tags are not text', html: `<p><em>${'x'.repeat(150)}</em></p>`, expected: 60 },
    { name: 'a list: a line per item', html: '<ul><li>a</li><li>b</li><li>c</li></ul>', expected: 100 },
    { name: 'code keeps its lines', html: '<div><pre><code>a\nb\nc\n</code></pre></div>', expected: 5 * 20 * 0.85 },
    { name: 'a heading is set larger', html: '<h2 id="t">Title</h2>', expected: 50 },
  ])('$name', ({ html, expected }) => {
    expect(height(html)).toBeCloseTo(expected);
  });
});

describe('standInHeading', () => {
  it.each([
    { html: '<h2 id="x">Part <em>two</em></h2>', expected: { text: 'Part two', level: 2 } },
    { html: '<h1>Fish &amp; chips &lt;b&gt; &#x27;q&#39; &quot;</h1>', expected: { text: 'Fish & chips <b> \'q\' "', level: 1 } },
    // A reference the renderer never writes stays as it is.
    { html: '<h6>&bogus; &#0;</h6>', expected: { text: '&bogus; &#0;', level: 6 } },
    { html: '<p>See <a href="#n">the notes</a></p>', expected: null },
    { html: '<hr>', expected: null },
  ])('$html', ({ html, expected }) => {
    expect(standInHeading(html)).toEqual(expected);
  });
});

describe('stand-in skeletons', () => {
  /** A skeleton that says which block it stands for. */
  const make: SkeletonMaker = (html) => {
    const element = document.createElement('div');
    element.className = 'skeleton';
    element.textContent = `of ${html}`;
    return element;
  };
  /** Idle slices run by hand, each allowed `budget` stand-ins looked at. */
  function slices() {
    const queued: ((timeLeft: () => number) => void)[] = [];
    const skeletons: Skeletons = { make, idle: (run) => queued.push(run) };
    const runSlice = (budget: number) => {
      let left = budget;
      queued.shift()!(() => left--);
    };
    return { skeletons, queued, runSlice };
  }
  const twelve = blocks(...Array.from({ length: 12 }, (_, i) => `b${i}`));
  const skeletonTexts = (container: Element) => Array.from(container.querySelectorAll(`.${DEFERRED_CLASS}`), (standIn) => standIn.textContent);

  it('gives stand-ins their skeletons in idle slices after the paint, top first, and asks for slices until done', async () => {
    const { skeletons, queued, runSlice } = slices();
    const { container, deferred, painter } = setup({}, skeletons);
    await painter.paint(twelve, () => true);
    // The paint itself builds none.
    expect(skeletonTexts(container)).toEqual(['', '', '', '', '', '', '']);
    expect([queued.length, deferred.unskeletoned]).toEqual([1, 7]);
    // b0 to b4 are on the page: looked at and passed over.
    runSlice(8);
    expect(skeletonTexts(container)).toEqual(['of <p>b5</p>', 'of <p>b6</p>', 'of <p>b7</p>', '', '', '', '']);
    expect([queued.length, deferred.unskeletoned]).toEqual([1, 4]);
    runSlice(10);
    expect(deferred.unskeletoned).toBe(0);
    expect(queued.length).toBe(0);
    expect(container.querySelectorAll('.skeleton').length).toBe(7);
  });

  it('gives the stand-ins of a document in runs of blocks their skeletons too', async () => {
    const { skeletons, runSlice } = slices();
    const { container, deferred, painter } = setup({}, skeletons);
    const many = blocks(...Array.from({ length: FLAT_BLOCKS_MOST + 8 }, (_, i) => `b${i}`));
    await painter.paint(many, () => true);
    expect(container.querySelector(`.${RUN_CLASS} > .${DEFERRED_CLASS}`)).not.toBeNull();
    const waiting = deferred.unskeletoned;
    expect(waiting).toBe(container.querySelectorAll(`.${DEFERRED_CLASS}`).length);
    runSlice(many.length);
    expect(deferred.unskeletoned).toBe(0);
    expect(container.querySelectorAll('.skeleton').length).toBe(waiting);
  });

  it('passes over stand-ins that came onto the page meanwhile, and a heading keeps its name until its skeleton comes', async () => {
    const { skeletons, runSlice } = slices();
    const { container, deferred, painter, state } = setup({}, skeletons);
    await painter.paint([...twelve, { key: 'h', html: '<h3>Far <code>away</code></h3>', line: 12, endLine: 13 }], () => true);
    const heading = container.lastElementChild!;
    expect([heading.getAttribute('role'), heading.getAttribute('aria-level'), heading.getAttribute('aria-label')]).toEqual(['heading', '3', 'Far away']);
    state.scrollTop = 300;
    deferred.reveal();
    // b5 to b10 are on the page now: only b11 and the heading are left.
    expect(deferred.unskeletoned).toBe(2);
    runSlice(100);
    expect(skeletonTexts(container)).toEqual(['of <p>b11</p>', 'of <h3>Far <code>away</code></h3>']);
    expect(['role', 'aria-level', 'aria-label'].map((name) => heading.hasAttribute(name))).toEqual([false, false, false]);
    // A real block holds no skeleton.
    expect(Array.from(container.querySelectorAll('.skeleton'), (skeleton) => skeleton.parentElement!.classList.contains(DEFERRED_CLASS))).toEqual([true, true]);
  });

  it('a document too long for skeletons gets none: its stand-ins keep their headings named', async () => {
    const { skeletons, queued } = slices();
    let wanted = false;
    const { container, deferred, painter } = setup({}, { ...skeletons, wanted: () => wanted });
    await painter.paint([...twelve, { key: 'h', html: '<h3>Far</h3>', line: 12, endLine: 13 }], () => true);
    expect([queued.length, deferred.unskeletoned]).toEqual([0, 0]);
    const heading = container.lastElementChild!;
    expect([heading.getAttribute('role'), heading.getAttribute('aria-label')]).toEqual(['heading', 'Far']);
    // Short enough again: the stand-ins made from then on get theirs.
    wanted = true;
    await painter.paint([...twelve, { key: 'h2', html: '<h3>Near</h3>', line: 12, endLine: 13 }], () => true);
    expect(deferred.unskeletoned).toBe(1);
  });

  it('reveals one stand-in out of order and hands back its nodes; a block on the page has none to give', async () => {
    const { container, deferred, painter } = setup();
    await painter.paint(twelve, () => true);
    const far = container.lastElementChild!;
    const nodes = deferred.revealStandIn(far);
    expect(nodes.map((node) => (node as Element).outerHTML)).toEqual(['<p data-clean="">b11</p>']);
    expect(container.lastElementChild).toBe(nodes[0]);
    expect(painter.shown[11].nodes).toEqual(nodes);
    expect(deferred.pending).toBe(6);
    expect(deferred.revealStandIn(far)).toEqual([]);
    expect(deferred.revealStandIn(container.firstElementChild!)).toEqual([]);
  });
});
