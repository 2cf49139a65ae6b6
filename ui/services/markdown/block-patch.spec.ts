import { describe, expect, it } from 'vitest';
import { patchBlocks, progressiveTargets, ShownBlock } from './block-patch';

function toNodes(htmls: readonly string[]): Node[][] {
  return htmls.map((html) => {
    const template = document.createElement('template');
    template.innerHTML = html;
    return Array.from(template.content.childNodes);
  });
}

const blocks = (...names: string[]) => names.map((name) => ({ key: name, html: name ? `<p>${name}</p>` : '' }));

describe('patchBlocks', () => {
  const cases: { name: string; from: string[]; to: string[] }[] = [
    { name: 'first render', from: [], to: ['a', 'b', 'c'] },
    { name: 'edit in the middle', from: ['a', 'b', 'c'], to: ['a', 'B', 'c'] },
    { name: 'insert at the start', from: ['a', 'b'], to: ['x', 'a', 'b'] },
    { name: 'append', from: ['a', 'b'], to: ['a', 'b', 'c'] },
    { name: 'remove at the end', from: ['a', 'b', 'c'], to: ['a'] },
    { name: 'repeated keys', from: ['a', 'a', 'a'], to: ['a', 'a'] },
    { name: 'empty block before the tail', from: ['a', '', 'c'], to: ['a', 'x', '', 'c'] },
    { name: 'everything replaced', from: ['a', 'b'], to: ['c'] },
  ];
  it.each(cases)('$name', ({ from, to }) => {
    const container = document.createElement('div');
    let shown: ShownBlock[] = patchBlocks(container, [], blocks(...from), toNodes);
    const before = new Map(shown.map((block, i) => [`${i}:${block.key}`, block.nodes[0]]));
    shown = patchBlocks(container, shown, blocks(...to), toNodes);
    expect(container.innerHTML).toBe(to.map((name) => (name ? `<p>${name}</p>` : '')).join(''));
    expect(shown.map((block) => block.key)).toEqual(to);
    // The untouched start keeps its nodes.
    if (from[0] && from[0] === to[0]) expect(shown[0].nodes[0]).toBe(before.get(`0:${from[0]}`));
  });
});

describe('progressiveTargets', () => {
  it('reaches the document in steps that each keep the unchanged start and end', () => {
    const container = document.createElement('div');
    let shown = patchBlocks(container, [], blocks('a', 'b', 'y', 'z'), toNodes);
    const target = blocks('a', 'b', '1', '2', '3', '4', '5', 'y', 'z');
    const steps = progressiveTargets(shown, target, 2);
    expect(steps.map((step) => step.map((b) => b.key).join(''))).toEqual(['ab12yz', 'ab1234yz', 'ab12345yz']);
    for (const step of steps) {
      shown = patchBlocks(container, shown, step, toNodes);
      expect(container.textContent).toBe(step.map((b) => b.key).join(''));
    }
  });

  it('is one step when nothing new is shown', () => {
    const shown = [{ key: 'a', nodes: [] }];
    expect(progressiveTargets(shown, blocks('a'), 10)).toEqual([blocks('a')]);
    expect(progressiveTargets(shown, [], 10)).toEqual([[]]);
  });
});
