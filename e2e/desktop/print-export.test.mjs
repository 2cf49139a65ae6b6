// Printing and HTML export in the desktop application: Ctrl+P prints the rendered document (not
// the window) through WebKit's print operation, here redirected to a PDF file instead of the
// dialog, and Export as HTML saves one standalone page through the save picker.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { desktopBinary } from './binary.mjs';
import { makeFixture, png } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { answerDialog, typeKeys, xkey } from './x11.mjs';
import { eventually } from '../support/eventually.mjs';

const binary = desktopBinary();

const LONG_CODE = `const values = [${Array.from({ length: 40 }, (_, i) => i * 7).join(', ')}]; // tailmarker`;
const REPORT = [
  '# Quarterly Report',
  '',
  'Figures for the *third* quarter; see [the archive](https://example.org/archive) for more.',
  '',
  '```js',
  LONG_CODE,
  '```',
  '',
  'The area is $\\pi r^2$.',
  '',
  '```mermaid',
  'graph LR',
  '  Start --> Finish',
  '```',
  '',
].join('\n');
// Only the sidebar shows this name: it must not reach the paper.
const SIDEBAR_ONLY = 'sidebaronly-file.md';

let fixture;
let app;
let stop;

/** Waits until the file at `path` is there and `done` with its bytes; the bytes. */
function waitForFile(path, done, message, timeout = 30000) {
  return eventually(() => {
    assert.ok(existsSync(path), 'no file yet');
    const bytes = readFileSync(path);
    assert.ok(done(bytes), `${bytes.length} bytes so far`);
    return bytes;
  }, { message, timeout, interval: 100 });
}

describe('print and export', { skip: binary.skip }, () => {
  before(async () => {
    fixture = makeFixture({ viewMode: 'editor' });
    writeFileSync(join(fixture.docs, 'report.md'), REPORT);
    writeFileSync(join(fixture.docs, SIDEBAR_ONLY), 'x\n');
    ({ app, stop } = await launchApp({
      env: fixture.env,
      binary: binary.path,
      paths: [fixture.docs],
      ready: `return document.querySelectorAll('app-file-tree button[role="treeitem"]').length > 0`,
    }));
    const index = await app.execute(
      `return [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].findIndex((b) => b.textContent.trim() === 'report.md')`,
    );
    await (await app.findAll('app-file-tree button[role="treeitem"]'))[index].click();
    await app.waitFor(`return !!document.querySelector('app-monaco-editor > div')?.ruvoEditor`, { message: 'editor' });
  });

  after(async () => {
    await stop?.();
  });

  it('prints the rendered document, not the window, also from the editor-only view', async () => {
    assert.equal(await app.execute(`return document.querySelector('app-markdown-preview')`), null, 'no preview on the page');
    const pdf = join(fixture.base, 'printed.pdf');
    assert.deepEqual(await app.invoke('print:next_to_file', { path: pdf }), { ok: null });
    xkey('ctrl+p');
    await waitForFile(pdf, (bytes) => bytes.subarray(-1024).includes('%%EOF'), 'the printed PDF');
    // Printing is over once the copy made for it has left the page.
    await app.waitFor(`return !document.querySelector('.ruvo-print-root')`, { message: 'print copy removed' });

    const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    assert.match(text, /Quarterly Report/);
    assert.match(text, /Figures for the third quarter/);
    // External links show their address on paper (the PDF's text may space letters apart).
    assert.ok(text.replace(/\s+/g, '').includes('thearchive(https://example.org/archive)'), 'link address printed');
    // A long code line wraps instead of running off the page: its end is printed.
    assert.match(text, /tailmarker/);
    assert.match(text, /Finish/, 'the diagram is drawn');
    for (const chrome of [SIDEBAR_ONLY, 'Unsaved', 'Saved']) assert.ok(!text.includes(chrome), `the window's ${chrome} is not printed`);
  });

  it('refuses to redirect a print anywhere but an absolute PDF path', async () => {
    for (const path of ['relative.pdf', join(fixture.base, 'out.txt')]) {
      const answer = await app.invoke('print:next_to_file', { path });
      assert.match(answer.error, /^print:next_to_file needs an absolute path ending in \.pdf/);
    }
  });

  it('exports one standalone HTML page beside the document through the save picker', async () => {
    const target = join(fixture.docs, 'report.html');
    xkey('ctrl+shift+e');
    // No window manager here: the dialog is given the focus directly.
    await answerDialog('Export as HTML', () => typeKeys('Return'));
    const page = (await waitForFile(target, (bytes) => bytes.includes('</html>'), 'the exported page')).toString('utf8');
    assert.match(page, /^<!DOCTYPE html>/);
    assert.match(page, /<title>Quarterly Report<\/title>/);
    assert.match(page, /<h1[^>]*>Quarterly Report<\/h1>/);
    assert.ok(!/<script/i.test(page), 'no script');
    assert.ok(!/<link/i.test(page), 'nothing linked');
    assert.match(page, /<svg[^>]*>[\s\S]*Finish[\s\S]*<\/svg>/, 'the diagram as drawn');
    // Math brings KaTeX's stylesheet, with the fonts it uses inline.
    assert.match(page, /class="katex/);
    assert.match(page, /font-family:KaTeX_Main;[^}]*src:url\(data:font\/woff2;base64,/);
    assert.ok(statSync(target).size < 400_000, `exported page of ${statSync(target).size} bytes`);
    // The export opened nothing: the document is still the one in the editor, and saves there.
    assert.match(await app.execute(`return document.querySelector('app-monaco-editor > div').ruvoEditor.getValue()`), /^# Quarterly Report/);
    assert.equal(await app.execute(`return document.querySelector('[data-testid="header-title"]').textContent.trim()`), 'report.md');
  });
});

// What the preview shows must reach paper and the exported page: the document's own pictures,
// both kinds of task box, working in-page links; and the dark window makes no dark export.
const NOTES = [
  '# Field Notes',
  '',
  '![the map](map.png)',
  '',
  '- [ ] unticked task',
  '- [x] ticked task',
  '',
  'A claim.[^1] See [the claim](#field-notes).',
  '',
  '[^1]: The source.',
  '',
].join('\n');

describe('print and export carry what the preview shows', { skip: binary.skip }, () => {
  before(async () => {
    fixture = makeFixture({ viewMode: 'split', theme: 'dark', previewLocalImages: true });
    writeFileSync(join(fixture.docs, 'notes.md'), NOTES);
    writeFileSync(join(fixture.docs, 'map.png'), png(64, [200, 40, 40]));
    ({ app, stop } = await launchApp({
      env: fixture.env,
      binary: binary.path,
      paths: [join(fixture.docs, 'notes.md')],
      ready: `return !!document.querySelector('app-markdown-preview img[alt="the map"]')`,
    }));
  });

  after(async () => {
    await stop?.();
  });

  it('prints the picture and both task boxes, under the document\'s title', async () => {
    const pdf = join(fixture.base, 'notes.pdf');
    assert.deepEqual(await app.invoke('print:next_to_file', { path: pdf }), { ok: null });
    xkey('ctrl+p');
    await waitForFile(pdf, (bytes) => bytes.subarray(-1024).includes('%%EOF'), 'the printed PDF');
    const images = execFileSync('pdfimages', ['-list', pdf], { encoding: 'utf8' }).trim().split('\n').slice(2);
    assert.equal(images.length, 1, `one picture in the PDF:\n${images.join('\n')}`);
    const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    assert.match(text, /\u2610\s*unticked task/);
    assert.match(text, /\u2611\s*ticked task/);
    assert.ok(!text.includes('Image not loaded'), text);
    const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
    assert.match(info, /^Title:\s+Field Notes$/m);
  });

  it('exports the picture inside the page, in-page links that reach their targets, in the light theme', async () => {
    const target = join(fixture.docs, 'notes.html');
    xkey('ctrl+shift+e');
    await answerDialog('Export as HTML', () => typeKeys('Return'));
    const page = (await waitForFile(target, (bytes) => bytes.includes('</html>'), 'the exported page')).toString('utf8');
    assert.match(page, /<img [^>]*src="data:image\/png;base64,/);
    assert.ok(!page.includes('Image not loaded'));
    const ids = new Set(Array.from(page.matchAll(/\sid="([^"]+)"/g), (m) => m[1]));
    const links = Array.from(page.matchAll(/href="#([^"]+)"/g), (m) => m[1]);
    assert.ok(links.length >= 3, `footnote, back reference and heading links: ${links}`);
    for (const link of links) assert.ok(ids.has(link), `#${link} has no target among ${[...ids]}`);
    // The window is dark; the page is not.
    assert.match(page, /--ruvo-surface: #fffcf7;/);
  });

  it('keeps every heading on the page of the text after it', async () => {
    // Sections of uneven length, so that some heading would otherwise fall at a page's foot.
    const sections = Array.from({ length: 40 }, (_, i) => `## Section ${i + 1}\n\n${'A line of the section body that runs on. '.repeat(3 + (i * 7) % 11)}`);
    await app.execute(`const ed = document.querySelector('app-monaco-editor > div').ruvoEditor;
      ed.executeEdits('e2e', [{ range: ed.getModel().getFullModelRange(), text: arguments[0] }]);`, `# Long Notes\n\n${sections.join('\n\n')}\n`);
    const pdf = join(fixture.base, 'long.pdf');
    assert.deepEqual(await app.invoke('print:next_to_file', { path: pdf }), { ok: null });
    xkey('ctrl+p');
    await waitForFile(pdf, (bytes) => bytes.subarray(-1024).includes('%%EOF'), 'the printed PDF');
    const pages = Number(execFileSync('pdfinfo', [pdf], { encoding: 'utf8' }).match(/^Pages:\s+(\d+)/m)[1]);
    assert.ok(pages >= 3, `${pages} pages`);
    for (let page = 1; page <= pages; page++) {
      const lines = execFileSync('pdftotext', ['-f', String(page), '-l', String(page), '-layout', pdf, '-'], { encoding: 'utf8' })
        .split('\n').map((line) => line.trim()).filter(Boolean);
      assert.doesNotMatch(lines.at(-1), /^Section \d+$/, `page ${page} ends with a heading`);
    }
    await app.execute(`const ed = document.querySelector('app-monaco-editor > div').ruvoEditor; ed.trigger('e2e', 'undo', null);`);
  });

  it('exports in the window\'s theme once the user chooses it in Preferences', async () => {
    xkey('ctrl+comma');
    await app.waitFor(`return !!document.querySelector('[data-testid="settings-export-theme"]')`, { message: 'Preferences' });
    await (await app.find('[data-testid="settings-export-theme"]')).click();
    await app.waitFor(`return document.querySelector('[data-testid="settings-export-theme"]').checked`, { message: 'the choice made' });
    await (await app.find('[data-testid="settings-close"]')).click();
    const target = join(fixture.docs, 'notes-dark.html');
    xkey('ctrl+shift+e');
    await answerDialog('Export as HTML', () => typeKeys('ctrl+a', 'n', 'o', 't', 'e', 's', 'minus', 'd', 'a', 'r', 'k', 'period', 'h', 't', 'm', 'l', 'Return'));
    const page = (await waitForFile(target, (bytes) => bytes.includes('</html>'), 'the dark export')).toString('utf8');
    assert.match(page, /--ruvo-surface: #0f1e32;/);
  });
});
