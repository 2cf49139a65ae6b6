// A big image and a big PDF on screen in `ruvo` (driven through WebKitWebDriver): a folder with a
// 20 MiB PNG and a 50 MiB PDF is opened from the recent folders list, then each file's tree row is
// clicked and timed, inside the page, until the viewer shows it: the image decoded and drawn (two
// animation frames after it completed), the PDF's <embed> given its bytes (it fires no load
// event, so WebKit's own drawing of the PDF is not in the figure). A Markdown file is opened
// between rounds so every round starts from the editor. Medians of the rounds. RUVO_BINARY picks
// the program, so two builds can be measured in one run:
//
//   xvfb-run -a node bench/desktop/viewers.mjs [rounds]
//   RUVO_BINARY=/other/build/src/platform/ruvo xvfb-run -a node bench/desktop/viewers.mjs
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { crc32, deflateSync } from 'node:zlib';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { startDriver } from '../../e2e/desktop/webdriver.mjs';

const rounds = Number(process.argv[2] ?? 5);
const root = join(import.meta.dirname, '..', '..');
const binary = process.env.RUVO_BINARY ?? join(root, 'build', 'src', 'platform', 'ruvo');
const fixture = makeFixture();
const folder = fixture.docs;

/** An RGBA PNG of noise, stored without compression: about 4 bytes a pixel on disk. */
function png(width, height) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const row = width * 4 + 1;
  const raw = randomBytes(row * height);
  for (let y = 0; y < height; y++) raw[y * row] = 0;  // filter type None
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 0 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A one-page PDF with a line of text, carrying `padding` bytes in an unreferenced stream. */
function pdf(padding) {
  const parts = [Buffer.from('%PDF-1.4\n%\xe2\xe3\xcf\xd3\n', 'latin1')];
  const offsets = [];
  let at = parts[0].length;
  const object = (n, body) => {
    offsets[n] = at;
    const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body, 'latin1');
    parts.push(bytes);
    at += bytes.length;
  };
  const text = 'BT /F1 24 Tf 72 720 Td (A big PDF) Tj ET';
  object(1, '1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n');
  object(2, '2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n');
  object(3, '3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >> endobj\n');
  object(4, `4 0 obj << /Length ${text.length} >> stream\n${text}\nendstream endobj\n`);
  object(5, '5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n');
  object(6, Buffer.concat([
    Buffer.from(`6 0 obj << /Length ${padding} >> stream\n`, 'latin1'),
    randomBytes(padding),
    Buffer.from('\nendstream endobj\n', 'latin1'),
  ]));
  const xref = [`xref\n0 7\n0000000000 65535 f \n`, ...offsets.slice(1).map((o) => `${String(o).padStart(10, '0')} 00000 n \n`)].join('');
  parts.push(Buffer.from(`${xref}trailer << /Size 7 /Root 1 0 R >>\nstartxref\n${at}\n%%EOF\n`, 'latin1'));
  return Buffer.concat(parts);
}

const image = png(2560, 2048);  // 20 MiB
const paper = pdf(50 * 1024 * 1024 - 1024);
writeFileSync(join(folder, 'big.png'), image);
writeFileSync(join(folder, 'big.pdf'), paper);

const driver = await startDriver({ env: fixture.env });
const app = await driver.newSession({ binary });
await app.waitFor(`return !!document.querySelector('[data-testid="recent-folders"] button')`, { timeout: 60000 });
await app.execute(`document.querySelector('[data-testid="recent-folders"] button').click()`);
await app.waitFor(`return document.querySelectorAll('app-file-tree button[role="treeitem"]').length === 6`, { timeout: 60000 });
await app.cmd('POST', '/timeouts', { script: 600000 });

const result = await app.executeAsync(
  `const [rounds, done] = arguments;
   (async () => {
     const row = (name) => [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].find((b) => b.textContent.trim() === name);
     const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
     const until = async (test, timeoutMs = 60000) => {
       const t = performance.now();
       while (!test()) {
         if (performance.now() - t > timeoutMs) throw new Error('timed out');
         await frame();
       }
     };
     const shown = {
       'big.png': async () => {
         await until(() => { const img = document.querySelector('app-image-viewer img'); return img && img.complete && img.naturalWidth > 0; });
         await frame();
         await frame();
       },
       // The <embed> fires no load event for a PDF, so this stops when its blob is in place.
       'big.pdf': async () => {
         await until(() => document.querySelector('app-pdf-viewer embed')?.getAttribute('src')?.startsWith('blob:'));
         await frame();
         await frame();
       },
     };
     const times = { 'big.png': [], 'big.pdf': [] };
     for (let r = 0; r < rounds; r++) {
       for (const name of Object.keys(times)) {
         row('a.md').click();
         await until(() => location.hash === '#/editor' && !document.querySelector('app-image-viewer img, app-pdf-viewer embed'));
         const t = performance.now();
         row(name).click();
         await shown[name]();
         times[name].push(Math.round(performance.now() - t));
       }
     }
     return times;
   })().then(done, (e) => done({ error: String(e) }));`,
  rounds,
);
await app.close();
await driver.stop();
if (result.error) throw new Error(result.error);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(
  JSON.stringify(
    {
      binary,
      load: execFileSync('cat', ['/proc/loadavg']).toString().trim(),
      imageBytes: image.length,
      pdfBytes: paper.length,
      imageOnScreenMs: { median: median(result['big.png']), runs: result['big.png'] },
      pdfEmbeddedMs: { median: median(result['big.pdf']), runs: result['big.pdf'] },
    },
    null,
    2,
  ),
);
