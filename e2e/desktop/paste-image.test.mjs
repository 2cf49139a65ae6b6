// Pictures pasted or dropped into the editor of the real application under Xvfb: each is kept
// beside the document under a free name, linked where it landed as one undoable edit, and shown by
// the preview.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { makeFixture, png } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { desktopBinary } from './binary.mjs';

const binary = desktopBinary();
const EDITOR = 'app-monaco-editor > div';
const PREVIEW = 'app-markdown-preview';

/** Dispatches a paste or a drop of one file on the editor, as WebKit hands it to the page. */
function transfer(kind, name, bytes) {
  return `
    const bytes = Uint8Array.from(atob('${bytes.toString('base64')}'), (c) => c.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], ${JSON.stringify(name)}, { type: 'image/png' }));
    const host = document.querySelector('${EDITOR}');
    if (${JSON.stringify(kind)} === 'paste') {
      host.querySelector('textarea').dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    } else {
      const lines = host.querySelector('.view-lines').getBoundingClientRect();
      host.querySelector('.view-lines').dispatchEvent(new DragEvent('drop', {
        dataTransfer: data, bubbles: true, cancelable: true, clientX: lines.left + 2, clientY: lines.top + 2 }));
    }`;
}

describe('pasting and dropping pictures into the editor', { skip: binary.skip }, () => {
  const fixture = makeFixture({ viewMode: 'split', previewLocalImages: true });
  const doc = join(fixture.docs, 'drop.md');
  writeFileSync(doc, '# Drop\n\nText.\n');

  let running;
  let app;
  after(() => running?.stop());
  const waitFor = (script, message, timeout = 30000) => app.waitFor(script, { message, timeout });
  const text = () => app.execute(`return document.querySelector('${EDITOR}').ruvoEditor.getValue()`);
  const shown = (alt, width) =>
    waitFor(
      `const image = [...document.querySelectorAll('${PREVIEW} img')].find((i) => i.alt === ${JSON.stringify(alt)});
       return !!image && image.complete && image.naturalWidth === ${width};`,
      `the picture ${alt} in the preview`,
    );

  it('pastes a picture whose name is taken under the next free name, at the cursor', async () => {
    running = await launchApp({ env: fixture.env, binary: binary.path, paths: [doc], ready: 'return true' });
    app = running.app;
    await waitFor(`return !!document.querySelector('${EDITOR}')?.ruvoEditor && !!document.querySelector('${PREVIEW} h1')`,
      'the document', 120000);
    await app.execute(`const editor = document.querySelector('${EDITOR}').ruvoEditor;
      editor.setPosition({ lineNumber: 4, column: 1 }); editor.focus();`);
    const before = readFileSync(join(fixture.docs, 'pic.png'));
    const bytes = png(20, [10, 200, 10]);
    await app.execute(transfer('paste', 'pic.png', bytes));

    await waitFor(`return document.querySelector('${EDITOR}').ruvoEditor.getValue().includes('![pic-1](pic-1.png)')`,
      'the link in the text');
    assert.equal(await text(), '# Drop\n\nText.\n![pic-1](pic-1.png)');
    assert.deepEqual(readFileSync(join(fixture.docs, 'pic-1.png')), bytes);
    assert.deepEqual(readFileSync(join(fixture.docs, 'pic.png')), before);
    await shown('pic-1', 20);
  });

  it('drops a picture with a space in its name where it fell, and one undo takes the link back', async () => {
    const bytes = png(16);
    await app.execute(transfer('drop', 'my shot.png', bytes));
    await waitFor(`return document.querySelector('${EDITOR}').ruvoEditor.getValue().startsWith('![my shot](my%20shot.png)')`,
      'the link at the top');
    assert.deepEqual(readFileSync(join(fixture.docs, 'my shot.png')), bytes);
    await shown('my shot', 16);

    await app.execute(`document.querySelector('${EDITOR}').ruvoEditor.trigger('e2e', 'undo', null)`);
    assert.equal(await text(), '# Drop\n\nText.\n![pic-1](pic-1.png)');
    // The file stays: undoing the text does not delete what was written.
    assert.ok(existsSync(join(fixture.docs, 'my shot.png')));
  });
});
