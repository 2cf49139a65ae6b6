import { describe, expect, it } from 'vitest';
import { localImagePath } from './local-image-path';

describe('localImagePath', () => {
  const doc = '/home/u/notes/chapter/one.md';
  const cases: { name: string; src: string; document?: string | null; path: string | null }[] = [
    { name: 'relative, beside the document', src: 'fig.png', path: '/home/u/notes/chapter/fig.png' },
    { name: 'relative, below it', src: './img/a.JPG', path: '/home/u/notes/chapter/img/a.JPG' },
    { name: 'relative, up but still a path', src: '../shared/logo.svg', path: '/home/u/notes/shared/logo.svg' },
    { name: 'absolute', src: '/home/u/notes/pics/b.webp', path: '/home/u/notes/pics/b.webp' },
    // Whether a folder may be read is the native scope's answer; the path is only named here.
    { name: 'absolute, anywhere', src: '/etc/secret.png', path: '/etc/secret.png' },
    { name: 'above the file system root', src: '../../../../../x.png', path: null },
    { name: 'escaped by the parser', src: 'my%20figure.gif', path: '/home/u/notes/chapter/my figure.gif' },
    { name: 'an escaped slash separates, as a slash would', src: 'a%2Fb.png', path: '/home/u/notes/chapter/a/b.png' },
    { name: 'query and fragment dropped', src: 'fig.png?raw=1#top', path: '/home/u/notes/chapter/fig.png' },
    { name: 'malformed escape', src: 'bad%E0.png', path: null },
    { name: 'escaped NUL', src: 'a%00.png', path: null },
    { name: 'web address', src: 'https://example.com/a.png', path: null },
    { name: 'protocol-relative address', src: '//example.com/a.png', path: null },
    { name: 'file address', src: 'file:///home/u/notes/a.png', path: null },
    { name: 'blob address', src: 'blob:ruvo://localhost/1234', path: null },
    { name: 'not a picture', src: 'notes.md', path: null },
    { name: 'a PDF is not a picture', src: 'paper.pdf', path: null },
    { name: 'no extension', src: 'figure', path: null },
    { name: 'empty', src: '', path: null },
    { name: 'relative in an untitled document', src: 'fig.png', document: null, path: null },
    { name: 'absolute in an untitled document', src: '/home/u/fig.png', document: null, path: '/home/u/fig.png' },
  ];
  it.each(cases)('$name', ({ src, document, path }) => {
    expect(localImagePath(src, document === undefined ? doc : document)).toBe(path);
  });
});
