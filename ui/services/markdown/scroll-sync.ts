/** A source line to bring to the top; a new object each time, so the same line can be asked for twice. */
export interface LineTarget {
  /** Zero-based, fractional: 12.5 is halfway through the thirteenth line. */
  readonly line: number;
  /** The pane asking is at its very start or end: the other goes to its own start or end, whatever the line. */
  readonly edge?: 'start' | 'end';
}

/** A painted block: the source lines it shows and where it sits in the scroll container. */
export interface LineAnchor {
  readonly line: number;
  readonly endLine: number;
  top(): number;
  bottom(): number;
}

/** The last anchor for which `before` holds, by binary search (anchors are in document order); -1 when none. */
function lastWhere(anchors: readonly LineAnchor[], before: (anchor: LineAnchor) => boolean): number {
  let low = 0;
  let high = anchors.length - 1;
  let found = -1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (before(anchors[mid])) {
      found = mid;
      low = mid + 1;
    } else high = mid - 1;
  }
  return found;
}

const between = (from: number, to: number, fraction: number) => from + (to - from) * Math.min(1, Math.max(0, fraction));

/**
 * The scroll offset that shows a (fractional, zero-based) source line at the
 * top: inside a block, in proportion to the lines it spans; between blocks,
 * in proportion across the gap. Above the first block the document's top
 * (line 0 at offset 0) is the anchor.
 */
export function offsetForLine(anchors: readonly LineAnchor[], line: number): number {
  const at = lastWhere(anchors, (anchor) => anchor.line <= line);
  if (at === -1) {
    if (anchors.length === 0) return 0;
    const first = anchors[0];
    return first.line > 0 ? between(0, first.top(), line / first.line) : 0;
  }
  const anchor = anchors[at];
  if (line < anchor.endLine) {
    return between(anchor.top(), anchor.bottom(), (line - anchor.line) / (anchor.endLine - anchor.line));
  }
  const next = anchors[at + 1];
  if (!next) return anchor.bottom();
  return between(anchor.bottom(), next.top(), (line - anchor.endLine) / Math.max(1, next.line - anchor.endLine));
}

/** The (fractional, zero-based) source line shown at a scroll offset; the inverse of `offsetForLine`. */
export function lineForOffset(anchors: readonly LineAnchor[], offset: number): number {
  const at = lastWhere(anchors, (anchor) => anchor.top() <= offset);
  if (at === -1) {
    if (anchors.length === 0) return 0;
    const first = anchors[0];
    const top = first.top();
    return top > 0 ? between(0, first.line, offset / top) : first.line;
  }
  const anchor = anchors[at];
  const top = anchor.top();
  const bottom = anchor.bottom();
  if (offset < bottom) return between(anchor.line, anchor.endLine, (offset - top) / (bottom - top));
  const next = anchors[at + 1];
  if (!next) return anchor.endLine;
  const nextTop = next.top();
  return nextTop > bottom ? between(anchor.endLine, next.line, (offset - bottom) / (nextTop - bottom)) : next.line;
}
