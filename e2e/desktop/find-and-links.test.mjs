// Find in folder, Go to File and links between notes in the real application under Xvfb: a search
// opens its result at the match, a fuzzy query opens a file, links in the preview open notes (and
// scroll to a heading), and a web link goes to the desktop's default program, here a stand-in that
// records the address.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { desktopBinary } from './binary.mjs';
import { xkey } from './x11.mjs';

const binary = desktopBinary();
const EDITOR = 'app-monaco-editor > div';
const PREVIEW = 'app-markdown-preview';
const ENTER = '\uE007';

const filler = Array.from({ length: 80 }, (_, i) => `Filler paragraph ${i}.`).join('\n\n');


/** A program registered as the desktop's web browser and mail client that writes down each address. */
function standInBrowser(fixture) {
  const record = join(fixture.base, 'opened.txt');
  const script = join(fixture.base, 'record-address.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(script, 0o755);
  const apps = join(fixture.data, 'applications');
  mkdirSync(apps, { recursive: true });
  writeFileSync(join(apps, 'ruvo-stand-in-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=${script} %u\nNoDisplay=true\n` +
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/file;\n');
  writeFileSync(join(fixture.env.XDG_CONFIG_HOME, 'mimeapps.list'), '[Default Applications]\n' +
    ['http', 'https', 'mailto', 'file'].map((s) => `x-scheme-handler/${s}=ruvo-stand-in-browser.desktop\n`).join(''));
  return () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
}

describe('find in folder, go to file and links between notes', { skip: binary.skip }, () => {
  const fixture = makeFixture({ viewMode: 'split' });
  const docs = fixture.docs;
  writeFileSync(join(docs, 'notes', 'garden-review.md'), '# Garden review\n\nline three\nline four\nthe word needle is here\n');
  writeFileSync(join(docs, 'long.md'), `# Long\n\n${filler}\n\n## The End\n\nLast words.\n\n${filler}\n`);
  writeFileSync(join(docs, 'links.md'), [
    '# Links', '',
    '[to beta](notes/b.md)', '',
    '[to the end](long.md#the-end)', '',
    '[a web page](https://example.org/page?from=ruvo)', '',
    '[missing](nothere.md)', '',
    '[local file](file:///etc/passwd)', '',
    'A bare address: https://example.net/plain', '',
  ].join('\n'));
  const opened = standInBrowser(fixture);

  let running;
  let app;
  before(async () => {
    running = await launchApp({ env: fixture.env, binary: binary.path, paths: [docs], ready: `return document.querySelector('app-file-tree button[role="treeitem"]')` });
    app = running.app;
  });
  after(() => running?.stop());

  const editorText = () => app.execute(`return document.querySelector('${EDITOR}')?.ruvoEditor?.getValue() ?? null`);
  const selection = () => app.execute(`
    const s = document.querySelector('${EDITOR}')?.ruvoEditor?.getSelection();
    return s ? [s.startLineNumber, s.startColumn, s.endLineNumber, s.endColumn] : null;`);
  // The preview replaces blocks as renders land: a link found a moment ago may be gone, so the
  // click is retried on the link that is there now.
  const clickPreviewLink = (href) =>
    eventually(async () => (await app.find(`${PREVIEW}:not([aria-busy="true"]) a[href="${href}"]`)).click(), { timeout: 30000, message: `clicking ${href} in the preview` });
  const openByPicker = async (query) => {
    xkey('ctrl+e');
    await eventually(async () => assert.ok(await app.execute(`return document.activeElement?.matches('[data-testid="go-to-file-query"]')`)), { message: 'the picker has the focus' });
    await (await app.find('[data-testid="go-to-file-query"]')).type(query);
    return eventually(async () => {
      const rows = await app.execute(`return [...document.querySelectorAll('[data-testid="go-to-file-row"]')].map((r) => r.textContent.trim())`);
      assert.ok(rows.length > 0, 'no rows yet');
      return rows;
    }, { message: `rows for ${query}` });
  };

  it('searches the folder and opens a result at its line with the match selected', async () => {
    xkey('ctrl+shift+f');
    await eventually(async () => assert.ok(await app.execute(`return document.activeElement?.matches('[data-testid="search-query"]')`)), { message: 'the search field has the focus' });
    await (await app.find('[data-testid="search-query"]')).type('needle');
    await eventuallyEqual(
      () => app.execute(`return [...document.querySelectorAll('[data-testid="search-file"]')].map((f) => [...f.children].map((c) => c.textContent.trim()))`),
      [['notes/garden-review.md', '1']],
      'the result group',
      { timeout: 15000 },
    );
    assert.equal(await app.execute(`return document.querySelector('[data-testid="search-match"] mark').textContent`), 'needle');
    await (await app.find('[data-testid="search-match"]')).click();
    await eventuallyEqual(selection, [5, 10, 5, 16], 'the match selected in the editor', { timeout: 30000 });
    assert.match(await editorText(), /^# Garden review/);
  });

  it('says so when nothing matches and when a pattern is bad', async () => {
    const field = await app.find('[data-testid="search-query"]');
    await app.execute(`const f = document.querySelector('[data-testid="search-query"]'); f.value = ''; f.dispatchEvent(new Event('input'))`);
    await field.type('zzz-nowhere');
    await eventuallyEqual(() => app.execute(`return document.querySelector('[data-testid="search-summary"]').textContent.trim()`), 'No results.', 'the empty summary');
    await (await app.find('[data-testid="search-regex"]')).click();
    await app.execute(`const f = document.querySelector('[data-testid="search-query"]'); f.value = ''; f.dispatchEvent(new Event('input'))`);
    await field.type('(a');
    await eventually(async () => assert.match(await app.execute(`return document.querySelector('[data-testid="search-error"]')?.textContent ?? ''`), /^Invalid regular expression: missing \)/), { message: 'the bad pattern' });
  });

  it('opens a file by a fuzzy query in Go to File', async () => {
    const rows = await openByPicker('garrev');
    assert.equal(rows[0], 'notes/garden-review.md');
    await (await app.find('[data-testid="go-to-file-query"]')).type(ENTER);
    await eventually(async () => assert.equal(await app.execute(`return !!document.querySelector('[data-testid="go-to-file"]')`), false), { message: 'the picker closed' });
    await eventually(async () => assert.match(await editorText(), /^# Garden review/), { message: 'the file opened' });
  });

  it('follows a relative link and a #heading link from the preview', async () => {
    assert.equal((await openByPicker('links'))[0], 'links.md');
    await (await app.find('[data-testid="go-to-file-query"]')).type(ENTER);
    await clickPreviewLink('notes/b.md');
    await eventuallyEqual(editorText, '# Beta\n', 'the linked note', { timeout: 30000 });

    await openByPicker('links');
    await (await app.find('[data-testid="go-to-file-query"]')).type(ENTER);
    await clickPreviewLink('long.md#the-end');
    await eventually(async () => assert.match(await editorText(), /^# Long/), { timeout: 30000, message: 'the long note' });
    await eventually(async () => {
      const place = await app.execute(`
        const host = document.querySelector('${PREVIEW}');
        const heading = [...host.querySelectorAll('h2:not(.ruvo-skeleton *)')].find((h) => h.textContent.trim() === 'The End');
        return heading ? { top: heading.getBoundingClientRect().top - host.getBoundingClientRect().top, scrolled: host.scrollTop } : null;`);
      assert.ok(place && place.scrolled > 0 && Math.abs(place.top) < 80, `the heading at ${JSON.stringify(place)}`);
    }, { timeout: 30000, message: 'the heading at the top of the preview' });
  });

  it('follows a link Ctrl+clicked in the editor', async () => {
    await openByPicker('links');
    await (await app.find('[data-testid="go-to-file-query"]')).type(ENTER);
    await eventually(async () => assert.match(await editorText(), /^# Links/), { timeout: 30000, message: 'the note with links' });
    // The editor marks the links of the text a moment after it shows it.
    await eventually(async () => assert.ok(await app.execute(`return document.querySelectorAll('${EDITOR} .detected-link').length > 0`)), { timeout: 30000, message: 'the editor\'s links' });
    // A bare web address is found by the code editor's own services (in the document worker).
    await eventually(
      async () => assert.ok(await app.execute(`return [...document.querySelectorAll('${EDITOR} .detected-link')].some((e) => e.textContent.includes('example.net'))`)),
      { timeout: 30000, message: 'the bare address marked as a link' },
    );
    const [x, y] = await app.execute(`
      const editor = document.querySelector('${EDITOR}').ruvoEditor;
      const at = editor.getScrolledVisiblePosition({ lineNumber: 3, column: 14 });
      const box = editor.getDomNode().getBoundingClientRect();
      return [Math.round(box.left + at.left), Math.round(box.top + at.top + at.height / 2)];`);
    await app.cmd('POST', '/actions', {
      actions: [
        { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: '\uE009' }, { type: 'pause' }, { type: 'pause' }, { type: 'pause' }, { type: 'keyUp', value: '\uE009' }] },
        {
          type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
          actions: [{ type: 'pause' }, { type: 'pointerMove', x, y, origin: 'viewport' }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }, { type: 'pause' }],
        },
      ],
    });
    await eventuallyEqual(editorText, '# Beta\n', 'the note the link leads to', { timeout: 30000 });
  });

  it('hands a web link to the desktop and opens no other scheme', async () => {
    await openByPicker('links');
    await (await app.find('[data-testid="go-to-file-query"]')).type(ENTER);
    await clickPreviewLink('https://example.org/page?from=ruvo');
    await eventuallyEqual(opened, ['https://example.org/page?from=ruvo'], 'the address the stand-in browser got', { timeout: 15000 });

    await clickPreviewLink('nothere.md');
    await eventually(async () => assert.equal(await app.execute(`return document.querySelector('[data-testid="link-notice"]')?.textContent.trim()`), 'Link target not found: nothere.md'), { message: 'the footer notice' });
    // DOMPurify keeps a file: address; the page still never hands it on.
    if (await app.execute(`return !!document.querySelector('${PREVIEW} a[href^="file:"]')`)) {
      await clickPreviewLink('file:///etc/passwd');
      await eventually(async () => assert.match(await app.execute(`return document.querySelector('[data-testid="link-notice"]')?.textContent.trim()`), /^This link is not opened/), { message: 'the refusal' });
    }
    assert.deepEqual(opened(), ['https://example.org/page?from=ruvo']);
  });
});
