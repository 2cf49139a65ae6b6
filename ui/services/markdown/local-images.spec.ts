import { beforeEach, describe, expect, it } from 'vitest';
import { LocalImageFiles, LocalImages, LocalImageState, ObjectUrls, SHOW_IMAGES_ATTRIBUTE, VisibilityWatch } from './local-images';
import { createPreviewSanitizer } from './preview-sanitizer';

const DOC = '/w/notes/doc.md';

/** A disk of named files; a path it lacks fails as the native scope would refuse it. */
class FakeFiles implements LocalImageFiles {
  readonly disk = new Map<string, string>();
  readonly reads: string[] = [];
  readonly stats: string[] = [];
  async fingerprint(path: string): Promise<string> {
    this.stats.push(path);
    const bytes = this.disk.get(path);
    if (bytes === undefined) throw new Error('outside');
    return bytes;
  }
  async read(path: string): Promise<ArrayBuffer> {
    const bytes = this.disk.get(path);
    if (bytes === undefined) throw new Error('outside');
    this.reads.push(path);
    return new TextEncoder().encode(bytes).buffer as ArrayBuffer;
  }
}

class FakeUrls implements ObjectUrls {
  private next = 0;
  readonly live = new Set<string>();
  readonly types: string[] = [];
  create(blob: Blob): string {
    const url = `blob:test/${++this.next}`;
    this.live.add(url);
    this.types.push(blob.type);
    return url;
  }
  revoke(url: string): void {
    expect(this.live.has(url), `revoked twice or never made: ${url}`).toBe(true);
    this.live.delete(url);
  }
}

/** Visibility decided by the test: `show` makes every watched note visible. */
class FakeWatch {
  private watched: Element[] = [];
  private onVisible: (element: Element) => void = () => undefined;
  readonly watch: VisibilityWatch = (_root, onVisible) => {
    this.onVisible = onVisible;
    this.watched = [];
    return { observe: (element) => this.watched.push(element), disconnect: () => (this.watched = []) };
  };
  get count(): number {
    return this.watched.length;
  }
  show(): void {
    const visible = this.watched;
    this.watched = [];
    visible.forEach((element) => this.onVisible(element));
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('LocalImages', () => {
  const sanitizer = createPreviewSanitizer((alt) => `Image not loaded: ${alt}`);
  let files: FakeFiles;
  let urls: FakeUrls;
  let watch: FakeWatch;
  let pictures: LocalImages;
  let content: HTMLElement;

  const on: LocalImageState = { documentPath: DOC, enabled: true, offer: true };
  const off: LocalImageState = { documentPath: DOC, enabled: false, offer: true };

  /** Paints sanitised Markdown-like HTML, as the preview does, and lets the pictures follow. */
  async function paint(html: string, state: LocalImageState): Promise<void> {
    content.replaceChildren(...sanitizer.toNodeGroups([html])[0]);
    await update(state);
  }
  async function update(state: LocalImageState): Promise<void> {
    pictures.update(content, content, state);
    await settle();
    watch.show();
    await settle();
  }
  const sources = () => [...content.querySelectorAll('img')].map((image) => image.getAttribute('src'));
  const notes = () => [...content.querySelectorAll('span.ruvo-blocked-image')];

  beforeEach(() => {
    files = new FakeFiles();
    urls = new FakeUrls();
    watch = new FakeWatch();
    content = document.createElement('div');
    pictures = new LocalImages({ files, urls, watch: watch.watch, showLabel: () => 'Show images from this folder' });
    files.disk.set('/w/notes/fig.png', 'v1');
    files.disk.set('/w/notes/img/b.svg', '<svg/>');
  });

  // What the page shows for each source, with the setting off and on.
  const cases: { name: string; src: string; off: 'offer' | 'note'; on: 'image' | 'note' }[] = [
    { name: 'relative', src: 'fig.png', off: 'offer', on: 'image' },
    { name: 'relative, below', src: 'img/b.svg', off: 'offer', on: 'image' },
    { name: 'absolute inside', src: '/w/notes/fig.png', off: 'offer', on: 'image' },
    { name: 'outside the scope (the native side refuses)', src: '/etc/x.png', off: 'offer', on: 'note' },
    { name: 'above the root', src: '../../../x.png', off: 'note', on: 'note' },
    { name: 'remote', src: 'https://example.com/fig.png', off: 'note', on: 'note' },
    { name: 'not a picture', src: 'notes.md', off: 'note', on: 'note' },
  ];
  it.each(cases)('$name', async ({ src, off: whenOff, on: whenOn }) => {
    await paint(`<p><img src="${src}" alt="pic"></p>`, off);
    expect(content.querySelector('img')).toBeNull();
    expect(notes()).toHaveLength(1);
    expect(notes()[0].querySelector(`button[${SHOW_IMAGES_ATTRIBUTE}]`) !== null).toBe(whenOff === 'offer');
    expect(files.reads).toEqual([]);

    await update(on);
    if (whenOn === 'image') {
      const image = content.querySelector('img')!;
      expect(image.getAttribute('src')).toMatch(/^blob:test\//);
      expect(image.alt).toBe('pic');
      expect(notes()).toHaveLength(0);
    } else {
      expect(content.querySelector('img')).toBeNull();
      expect(notes()[0].querySelector('button')).toBeNull();
    }
  });

  it('offers nothing where there is no file system to read from', async () => {
    await paint('<p><img src="fig.png" alt="a"></p>', { documentPath: DOC, enabled: false, offer: false });
    expect(notes()[0].querySelector('button')).toBeNull();
  });

  it('loads only what comes into view, after the paint', async () => {
    await paint('<p><img src="fig.png" alt="a"></p>', off);
    pictures.update(content, content, on);
    await settle();
    expect(watch.count).toBe(1);
    expect(files.reads).toEqual([]);
    expect(notes()).toHaveLength(1);
    watch.show();
    await settle();
    expect(files.reads).toEqual(['/w/notes/fig.png']);
  });

  it('watches the notes of blocks put in later, with the setting on or off, and reads no shown picture again', async () => {
    await paint('<p><img src="fig.png" alt="a"></p>', on);
    expect(sources()).toEqual(['blob:test/1']);
    const later = () => content.append(...sanitizer.toNodeGroups(['<p><img src="img/b.svg" alt="b"></p>'])[0]);
    files.stats.length = 0;
    later();
    pictures.added();
    pictures.added(); // a second reveal watches nothing twice
    expect(watch.count).toBe(1);
    watch.show();
    await settle();
    expect(sources()).toEqual(['blob:test/1', 'blob:test/2']);
    expect(files.stats).toEqual(['/w/notes/img/b.svg']);

    await paint('<p><img src="fig.png" alt="a"></p>', off);
    later();
    pictures.added();
    expect(notes().map((note) => note.querySelector(`button[${SHOW_IMAGES_ATTRIBUTE}]`) !== null)).toEqual([true, true]);
  });

  it('shares one address between pictures of one file, typed by extension', async () => {
    await paint('<p><img src="fig.png" alt="a"><img src="./fig.png" alt="b"><img src="img/b.svg" alt="c"></p>', on);
    const [a, b, c] = sources();
    expect(a).toBe(b);
    expect(c).not.toBe(a);
    expect(urls.live.size).toBe(2);
    expect(urls.types.sort()).toEqual(['image/png', 'image/svg+xml']);
  });

  it('shows new bytes on the next render and releases the old address', async () => {
    await paint('<p><img src="fig.png" alt="a"></p>', on);
    const [first] = sources();
    await update(on);
    expect(sources()).toEqual([first]);
    expect(files.reads).toHaveLength(1);

    files.disk.set('/w/notes/fig.png', 'v2');
    await update(on);
    const [second] = sources();
    expect(second).not.toBe(first);
    expect(files.reads).toHaveLength(2);
    expect([...urls.live]).toEqual([second]);
  });

  it('puts the note back when the file goes, and when the setting is turned off', async () => {
    await paint('<p><img src="fig.png" alt="a"><img src="img/b.svg" alt="c"></p>', on);
    files.disk.delete('/w/notes/img/b.svg');
    await update(on);
    expect(sources()).toHaveLength(1);
    expect(notes().map((note) => note.textContent)).toEqual(['Image not loaded: c']);

    await update(off);
    expect(sources()).toEqual([]);
    expect(notes()).toHaveLength(2);
    expect(notes().every((note) => note.querySelector(`button[${SHOW_IMAGES_ATTRIBUTE}]`))).toBe(true);
    expect(urls.live.size).toBe(0);
  });

  it('releases the addresses of pictures no longer on the page, and all of them at the end', async () => {
    await paint('<p><img src="fig.png" alt="a"></p>', on);
    await paint('<p><img src="img/b.svg" alt="c"></p>', on);
    expect(urls.live.size).toBe(1);
    pictures.dispose();
    expect(urls.live.size).toBe(0);
  });

  it('drops a load that a newer update overtook', async () => {
    await paint('<p><img src="fig.png" alt="a"></p>', off);
    pictures.update(content, content, on);
    watch.show();
    pictures.update(content, content, off);
    await settle();
    await settle();
    expect(content.querySelector('img')).toBeNull();
    expect(urls.live.size).toBe(0);
  });
});
