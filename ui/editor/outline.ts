import type { OutlineHeading } from '../services/markdown/markdown-render-engine';

/**
 * How deep each heading sits: the number of headings above it that are still
 * open, that is of a higher rank. A skipped level nests once, not twice, so
 * an h3 under an h1 is one step in.
 */
export function outlineDepths(headings: readonly OutlineHeading[]): number[] {
  const open: number[] = [];
  return headings.map((heading) => {
    while (open.length > 0 && open[open.length - 1] >= heading.level) open.pop();
    open.push(heading.level);
    return open.length - 1;
  });
}

/** The index of the heading whose section holds a zero-based source line; -1 above the first heading. */
export function headingAt(headings: readonly OutlineHeading[], line: number): number {
  let low = 0;
  let high = headings.length - 1;
  let found = -1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (headings[mid].line <= line) {
      found = mid;
      low = mid + 1;
    } else high = mid - 1;
  }
  return found;
}

/** Whether two outlines list the same headings; a render that changed none leaves the panel alone. */
export function sameOutline(a: readonly OutlineHeading[], b: readonly OutlineHeading[]): boolean {
  return (
    a.length === b.length &&
    a.every((h, i) => h.level === b[i].level && h.line === b[i].line && h.text === b[i].text && h.id === b[i].id)
  );
}
