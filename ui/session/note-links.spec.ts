import { TestBed } from '@angular/core/testing';
import { NoteLinks, linkTarget } from './note-links';
import { setup } from './testing/session-fixture';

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

describe('following a link', () => {
  beforeEach(() => TestBed.resetTestingModule());

  it('opens a note of the folder, and says so when the file is not in the folder', async () => {
    const s = await setup();
    s.fake.on('dialog:open', () => '/w');
    await s.coordinator.openFolder();
    await s.coordinator.selectTreeFile('/w/a.md');
    const links = TestBed.inject(NoteLinks);
    const shown: string[] = [];
    await links.follow('docs/a.md#part-two', '/w/a.md', (f) => shown.push(f));
    expect(s.workspace.activePath()).toBe('/w/docs/a.md');
    expect(links.pendingFragment()).toEqual({ path: '/w/docs/a.md', fragment: 'part-two' });
    await links.follow('#intro', '/w/docs/a.md', (f) => shown.push(f));
    expect(shown).toEqual(['intro']);
    await links.follow('../gone.md', '/w/docs/a.md', () => undefined);
    expect(links.notice()).toEqual({ key: 'links.missing', name: 'gone.md' });
    expect(s.workspace.activePath()).toBe('/w/docs/a.md');
  });

  it('opens a Markdown file beside a single document as a single document', async () => {
    const s = await setup();
    await s.coordinator.openRequestedPath('/d/a.md');
    const links = TestBed.inject(NoteLinks);
    await links.follow('b.md', '/d/a.md', () => undefined);
    expect(s.fake.callsOf('open_file').map((a) => a['path'])).toEqual(['/d/a.md', '/d/b.md']);
    expect(s.workspace.activePath()).toBe('/d/b.md');
    await links.follow('pic.png', '/d/b.md', () => undefined);
    expect(links.notice()).toEqual({ key: 'links.notFollowed', name: 'pic.png' });
  });

  it('hands web links to the desktop and nothing else', async () => {
    const s = await setup();
    s.fake.on('opener:open_url', () => null);
    await s.coordinator.openRequestedPath('/d/a.md');
    const links = TestBed.inject(NoteLinks);
    for (const href of ['https://example.org/', 'javascript:alert(1)', 'file:///etc/passwd', 'mailto:me@example.org']) {
      await links.follow(href, '/d/a.md', () => undefined);
    }
    expect(s.fake.callsOf('opener:open_url').map((a) => a['url'])).toEqual(['https://example.org/', 'mailto:me@example.org']);
  });
});
