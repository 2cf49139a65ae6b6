import { documentKind, editorLanguage, fileExtension, isPreviewable, mimeType, typeLabel } from './file-types';

describe('path classification', () => {
  // path, extension, kind, language, label, previewable, media type
  const rows: [string | null, string, string, string, string, boolean, string][] = [
    ['/w/notes.md', 'md', 'text', 'markdown', 'Markdown', true, 'application/octet-stream'],
    ['/w/book.MARKDOWN', 'markdown', 'text', 'markdown', 'Markdown', true, 'application/octet-stream'],
    ['/w/notes.TXT', 'txt', 'text', 'markdown', 'Plain Text', true, 'application/octet-stream'],
    ['/w/data.json', 'json', 'text', 'json', 'JSON', false, 'application/octet-stream'],
    ['/w/Cargo.toml', 'toml', 'text', 'ini', 'TOML', false, 'application/octet-stream'],
    ['/w/ci.yml', 'yml', 'text', 'yaml', 'YAML', false, 'application/octet-stream'],
    ['/w/photo.JPEG', 'jpeg', 'image', 'markdown', 'Image', false, 'image/jpeg'],
    ['/w/logo.svg', 'svg', 'image', 'markdown', 'Image', false, 'image/svg+xml'],
    ['/w/doc.pdf', 'pdf', 'pdf', 'markdown', 'PDF', false, 'application/pdf'],
    ['/w/.env', '', 'text', 'markdown', 'Markdown', false, 'application/octet-stream'],
    ['/w/.env.md', 'md', 'text', 'markdown', 'Markdown', true, 'application/octet-stream'],
    ['/w/README', '', 'text', 'markdown', 'Markdown', false, 'application/octet-stream'],
    ['/w/page.html', 'html', 'text', 'markdown', 'Markdown', false, 'application/octet-stream'],
    ['C:\\docs\\a.Png\\', 'png', 'image', 'markdown', 'Image', false, 'image/png'],
    ['/w.d/plain', '', 'text', 'markdown', 'Markdown', false, 'application/octet-stream'],
  ];

  it.each(rows)('%s', (path, ext, kind, language, label, previewable, mime) => {
    if (path !== null) {
      expect(fileExtension(path)).toBe(ext);
      expect(mimeType(path)).toBe(mime);
    }
    expect(documentKind(path)).toBe(kind);
    expect(editorLanguage(path)).toBe(language);
    expect(typeLabel(path)).toBe(label);
    expect(isPreviewable(path) && documentKind(path) === 'text').toBe(previewable);
  });

  it('treats an untitled document as previewable Markdown text', () => {
    expect(documentKind(null)).toBe('text');
    expect(editorLanguage(null)).toBe('markdown');
    expect(typeLabel(null)).toBe('Markdown');
    expect(isPreviewable(null)).toBe(true);
  });
});
