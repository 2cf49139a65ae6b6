/** The start of a text, up to `lines` lines, found without splitting the whole of a long document. */
export function leadingLines(text: string, lines: number): string {
  let end = -1;
  for (let i = 0; i < lines; i++) {
    end = text.indexOf('\n', end + 1);
    if (end < 0) return text;
  }
  return text.slice(0, end);
}
