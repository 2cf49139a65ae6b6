import { decodeEntities } from './accessible-skeleton';

/**
 * Whether the text of a block of the renderer's HTML may hold `needle` (lower-cased): true for
 * every block that does, and for a few that only hold it in their markup. The text's `&`, `<`,
 * `>` and quotes are written as character references, which are read back only when the needle
 * has one of those characters.
 */
export function htmlMayHold(html: string, needle: string): boolean {
  const text = /[&<>"']/.test(needle) ? decodeEntities(html) : html;
  return text.toLocaleLowerCase().includes(needle);
}

/**
 * Every place `query` occurs in the text under `root`, case-insensitively, as ranges in document
 * order. The text nodes are read as one text, so a match may run across inline markup
 * ("**bo**ld"); it never runs across a block, whose text nodes are not adjacent in the layout.
 * Text inside elements of the class `skip` is not searched.
 */
export function findTextRanges(root: Node, query: string, skip?: string): Range[] {
  const needle = query.toLocaleLowerCase();
  if (needle.length === 0) return [];
  const document = root.ownerDocument ?? (root as Document);
  const filter =
    skip === undefined
      ? null
      : (node: Node) =>
          node.nodeType !== Node.ELEMENT_NODE
            ? NodeFilter.FILTER_ACCEPT
            : (node as Element).classList.contains(skip)
              ? NodeFilter.FILTER_REJECT
              : NodeFilter.FILTER_SKIP;
  const walker = filter
    ? document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT, filter)
    : document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const nodes: Text[] = [];
  const starts: number[] = [];
  let text = '';
  for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
    nodes.push(node as Text);
    starts.push(text.length);
    text += (node as Text).data;
  }
  // Lower-casing keeps lengths for the scripts a document is written in; where it would not, the
  // text is searched as it is.
  const lower = text.toLocaleLowerCase();
  const haystack = lower.length === text.length ? lower : text;
  const ranges: Range[] = [];
  let node = 0;
  const locate = (offset: number, end: boolean): [Text, number] => {
    while (node + 1 < nodes.length && (end ? starts[node + 1] < offset : starts[node + 1] <= offset)) node++;
    return [nodes[node], offset - starts[node]];
  };
  for (let at = haystack.indexOf(needle); at !== -1; at = haystack.indexOf(needle, at + needle.length)) {
    const range = document.createRange();
    const [startNode, startOffset] = locate(at, false);
    const first = node;
    const [endNode, endOffset] = locate(at + needle.length, true);
    range.setStart(startNode, startOffset);
    range.setEnd(endNode, endOffset);
    node = first;
    ranges.push(range);
  }
  return ranges;
}
