import { imageLink, numberedName, pastedImageName, toBase64 } from './pasted-image-names';
import { MAX_IMAGE_BYTES, PastedImage } from './pasted-images';
import { dirtyFolderSession, setup } from './testing/session-fixture';

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0xff, 0x00]);
const png = (name: string, type = 'image/png'): PastedImage => ({ name, type, bytes: async () => PNG.buffer.slice(0) });

describe('pasted picture names', () => {
  it.each([
    ['photo.JPG', 'image/jpeg', 'photo.JPG'],
    ['', 'image/png', 'image.png'],
    ['image.png', 'image/png', 'image.png'],
    ['', 'image/jpeg', 'image.jpg'],
    ['', 'image/svg+xml', 'image.svg'],
    ['.png', 'image/png', 'image.png'],
    ['shot', 'image/webp', 'image.webp'],
    ['notes.txt', 'text/plain', null],
    ['', 'image/tiff', null],
    ['page.pdf', 'application/pdf', null],
  ])('%j of type %s is offered as %j', (name, type, expected) => {
    expect(pastedImageName(name, type)).toBe(expected);
  });

  it.each([
    ['image.png', 0, 'image.png'],
    ['image.png', 1, 'image-1.png'],
    ['my.photo.jpeg', 12, 'my.photo-12.jpeg'],
  ])('try %s number %i is %s', (name, n, expected) => {
    expect(numberedName(name, n)).toBe(expected);
  });

  it.each([
    ['image.png', '![image](image.png)'],
    ['my photo.png', '![my photo](my%20photo.png)'],
    ['a (1).png', '![a (1)](a%20%281%29.png)'],
    ['[x].gif', '![\\[x\\]](%5Bx%5D.gif)'],
    ['50%#?.png', '![50%#?](50%25%23%3F.png)'],
    ['写真 1.png', '![写真 1](写真%201.png)'],
  ])('the link to %j is %s', (name, link) => {
    expect(imageLink(name)).toBe(link);
  });

  it('encodes bytes as standard base64', () => {
    expect(toBase64(PNG.buffer)).toBe('iVBOR/8A');
    expect(toBase64(new ArrayBuffer(0))).toBe('');
  });
});

describe('pasting a picture into the document', () => {
  it('writes it beside the document under the first free name and answers its link', async () => {
    const s = await setup();
    await dirtyFolderSession(s, '/w/docs/a.md');
    const taken = new Set(['/w/docs/image.png', '/w/docs/image-1.png']);
    s.fake.on('create_image_file', (a) => {
      if (taken.has(a['path'] as string)) throw 'alreadyExists';
      return a['path'];
    });

    expect(await s.coordinator.pasteImage(png(''))).toBe('![image-2](image-2.png)');
    expect(s.fake.callsOf('create_image_file')).toEqual([
      { path: '/w/docs/image.png', data: 'iVBOR/8A' },
      { path: '/w/docs/image-1.png', data: 'iVBOR/8A' },
      { path: '/w/docs/image-2.png', data: 'iVBOR/8A' },
    ]);
  });

  it('reports any other refusal and links nothing', async () => {
    const s = await setup();
    await dirtyFolderSession(s);
    s.fake.on('create_image_file', () => {
      throw 'outside';
    });
    expect(await s.coordinator.pasteImage(png('p.png'))).toBeNull();
    expect(s.fake.callsOf('create_image_file')).toHaveLength(1);
    expect(s.workspace.error()).toBe('The path is outside the authorized scope');
  });

  it('refuses a picture over the size limit without sending it', async () => {
    const s = await setup();
    await dirtyFolderSession(s);
    const big: PastedImage = { name: 'big.png', type: 'image/png', bytes: async () => new ArrayBuffer(MAX_IMAGE_BYTES + 1) };
    expect(await s.coordinator.pasteImage(big)).toBeNull();
    expect(s.fake.callsOf('create_image_file')).toHaveLength(0);
    expect(s.workspace.error()).toBe(`The file is too large (${MAX_IMAGE_BYTES + 1} > ${MAX_IMAGE_BYTES} bytes)`);
  });

  it('an untitled document is saved first; cancelling that keeps nothing', async () => {
    const s = await setup();
    await s.coordinator.newDocument();
    s.fake.on('create_image_file', (a) => a['path']);

    s.fake.on('dialog:save', () => null);
    expect(await s.coordinator.pasteImage(png('p.png'))).toBeNull();
    expect(s.fake.callsOf('create_image_file')).toHaveLength(0);
    expect(s.workspace.isUntitled()).toBe(true);

    s.fake.on('dialog:save', () => '/home/u/notes.md');
    expect(await s.coordinator.pasteImage(png('p.png'))).toBe('![p](p.png)');
    expect(s.fake.callsOf('save_file_as')).toHaveLength(1);
    expect(s.fake.callsOf('create_image_file')).toEqual([{ path: '/home/u/p.png', data: 'iVBOR/8A' }]);
  });

  it.each([
    ['browser mode', false, '/w/a.md', png('p.png')],
    ['a data file', true, '/w/data.json', png('p.png')],
    ['a file that is no picture', true, '/w/a.md', png('notes.txt', 'text/plain')],
  ])('leaves %s to the editor', async (_what, desktop, path, image) => {
    const s = await setup({ desktop });
    await dirtyFolderSession(s, path);
    expect(s.coordinator.acceptsImage(image)).toBe(false);
    expect(await s.coordinator.pasteImage(image)).toBeNull();
    expect(s.fake.callsOf('create_image_file')).toHaveLength(0);
  });
});
