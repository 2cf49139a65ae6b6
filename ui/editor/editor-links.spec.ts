import { markdownLinks } from './editor-links';

describe('links in Markdown source', () => {
  it('finds inline links, pictures and autolinks with their offsets', () => {
    const cases: [string, string[]][] = [
      ['see [a](other.md) and [b](<with space.md> "title")', ['other.md', 'with space.md']],
      ['![pic](img/p.png)', ['img/p.png']],
      ['[x](note.md#a-heading) <https://example.org/a> <mailto:me@example.org>', ['note.md#a-heading', 'https://example.org/a', 'mailto:me@example.org']],
      ['no (link) here, [text] (x.md)', []],
    ];
    for (const [text, targets] of cases) {
      const links = markdownLinks(text);
      expect(links.map((l) => l.target), text).toEqual(targets);
      for (const link of links) expect(text.slice(link.start, link.end)).toBe(link.target);
    }
  });
});
