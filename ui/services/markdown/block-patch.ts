import type { PreviewBlock } from './markdown-render-engine';

/** A block on screen with the nodes it put there. */
export interface ShownBlock {
  readonly key: string;
  readonly nodes: Node[];
}

/**
 * Brings `container` from the blocks in `shown` to `blocks`, replacing only the
 * run between the unchanged start and the unchanged end of the document.
 * Returns what is shown afterwards.
 */
/** How many blocks at the start and at the end of the document are already shown as they are. */
export function unchangedEnds(shown: readonly ShownBlock[], blocks: readonly PreviewBlock[]): { head: number; tail: number } {
  let head = 0;
  while (head < shown.length && head < blocks.length && shown[head].key === blocks[head].key) head++;
  let tail = 0;
  while (
    tail < shown.length - head &&
    tail < blocks.length - head &&
    shown[shown.length - 1 - tail].key === blocks[blocks.length - 1 - tail].key
  ) {
    tail++;
  }
  return { head, tail };
}

/**
 * The targets that bring the page to `blocks` in steps of at most `step` new
 * blocks each, top first: every step is a complete, consistent document of
 * blocks, so a newer render can take over after any of them.
 */
export function progressiveTargets(
  shown: readonly ShownBlock[],
  blocks: readonly PreviewBlock[],
  step: number,
): PreviewBlock[][] {
  const { head, tail } = unchangedEnds(shown, blocks);
  const end = blocks.length - tail;
  const kept = blocks.slice(end);
  const targets: PreviewBlock[][] = [];
  for (let upTo = Math.min(end, head + step); ; upTo = Math.min(end, upTo + step)) {
    targets.push([...blocks.slice(0, upTo), ...kept]);
    if (upTo >= end) break;
  }
  return targets;
}

export function patchBlocks(
  container: Element,
  shown: readonly ShownBlock[],
  blocks: readonly PreviewBlock[],
  toNodes: (htmls: readonly string[]) => Node[][],
): ShownBlock[] {
  const { head, tail } = unchangedEnds(shown, blocks);
  for (const block of shown.slice(head, shown.length - tail)) {
    for (const node of block.nodes) node.parentNode?.removeChild(node);
  }
  const fresh = blocks.slice(head, blocks.length - tail);
  const groups = toNodes(fresh.map((block) => block.html));
  const kept = shown.slice(shown.length - tail);
  const anchor = kept.find((block) => block.nodes.length > 0)?.nodes[0] ?? null;
  const fragment = container.ownerDocument.createDocumentFragment();
  for (const group of groups) for (const node of group) fragment.appendChild(node);
  container.insertBefore(fragment, anchor);
  return [...shown.slice(0, head), ...fresh.map((block, index) => ({ key: block.key, nodes: groups[index] })), ...kept];
}
