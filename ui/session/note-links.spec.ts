import { linkTarget } from './note-links';

describe('where a link of a document leads', () => {
  it('reads each kind of address against the document', () => {
    const doc = '/w/notes/today.md';
    const cases: [string, string | null, ReturnType<typeof linkTarget>][] = [
      ['other.md', doc, { kind: 'file', path: '/w/notes/other.md', fragment: '' }],
      ['./sub/x.md#a-heading', doc, { kind: 'file', path: '/w/notes/sub/x.md', fragment: 'a-heading' }],
      ['../top.md', doc, { kind: 'file', path: '/w/top.md', fragment: '' }],
      ['my%20note.md?x=1', doc, { kind: 'file', path: '/w/notes/my note.md', fragment: '' }],
      ['#intro', doc, { kind: 'fragment', fragment: 'intro' }],
      ['today.md#intro', doc, { kind: 'file', path: '/w/notes/today.md', fragment: 'intro' }],
      ['https://example.org/a', doc, { kind: 'web', url: 'https://example.org/a' }],
      ['mailto:me@example.org', doc, { kind: 'web', url: 'mailto:me@example.org' }],
      ['file:///etc/passwd', doc, { kind: 'none' }],
      ['javascript:alert(1)', doc, { kind: 'none' }],
      ['JavaScript:alert(1)', doc, { kind: 'none' }],
      ['data:text/html,x', doc, { kind: 'none' }],
      ['/etc/passwd', doc, { kind: 'none' }],
      ['../../../../etc/passwd', doc, { kind: 'none' }],
      ['bad%zz.md', doc, { kind: 'none' }],
      ['other.md', null, { kind: 'none' }],
      ['', doc, { kind: 'none' }],
    ];
    for (const [href, from, want] of cases) expect(linkTarget(href, from), href).toEqual(want);
  });
});
