// A throw-away home for one application run: XDG folders, a seeded settings
// file and a small folder of documents, an image and a PDF.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';

const APP_ID = 'dev.ruvo.Ruvo';

function crc32(buffer) {
  let crc = ~0;
  for (const byte of buffer) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** A `size` × `size` PNG in one colour. */
export function png(size = 48, [r, g, b] = [49, 95, 140]) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  const row = Buffer.concat([Buffer.from([0]), Buffer.alloc(size * 3).map((_, i) => [r, g, b][i % 3])]);
  const pixels = Buffer.concat(Array.from({ length: size }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(pixels)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A one-page PDF showing `text`. */
export function pdf(text = 'Ruvo PDF') {
  const stream = `BT /F1 24 Tf 72 720 Td (${text}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) out += `${String(offset).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

/**
 * Creates the home and the documents folder. `settings` is stored as the
 * application's settings record before it starts.
 */
export function makeFixture(settings = {}) {
  const base = mkdtempSync(join(tmpdir(), 'ruvo-e2e-'));
  const home = join(base, 'home');
  const data = join(home, '.local', 'share');
  const config = join(home, '.config');
  const docs = join(home, 'docs');
  for (const dir of [data, config, join(home, '.cache'), join(docs, 'notes'), join(data, APP_ID)]) {
    mkdirSync(dir, { recursive: true });
  }
  writeFileSync(join(docs, 'a.md'), '# Alpha\n\nFirst document.\n');
  writeFileSync(join(docs, 'notes', 'b.md'), '# Beta\n');
  writeFileSync(join(docs, 'pic.png'), png());
  writeFileSync(join(docs, 'doc.pdf'), pdf());
  const record = {
    theme: 'light',
    viewMode: 'split',
    sidebarVisible: true,
    sidebarWidth: 240,
    language: 'en',
    checkUpdatesEnabled: false,
    recentFiles: [],
    recentFolders: [docs],
    ...settings,
  };
  writeFileSync(join(data, APP_ID, 'settings.json'), JSON.stringify({ 'ruvo-settings': record }));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: data,
    XDG_CONFIG_HOME: config,
    XDG_CACHE_HOME: join(home, '.cache'),
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
  };
  return { base, home, data, docs, env, trash: join(data, 'Trash', 'files') };
}
