// The command bridge of `ruvo`, measured inside its page (driven through WebKitWebDriver):
// round trips of a small command, and read_file_binary of a 50 MiB file into an ArrayBuffer
// against `cat` of the same file: whole through the web-process extension (what the page does
// when the extension is loaded), and in pieces through the scheme (what it does without it),
// taking turns.
//
//   xvfb-run -a node bench/desktop/bridge.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { startDriver } from '../../e2e/desktop/webdriver.mjs';

const root = join(import.meta.dirname, '..', '..');
const binary = process.env.RUVO_BINARY ?? join(root, 'build', 'src', 'platform', 'ruvo');
const home = mkdtempSync(join(tmpdir(), 'ruvo-bench-'));
const file = join(home, 'big.pdf');
const size = 50 * 1024 * 1024;
writeFileSync(file, randomBytes(size));

const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share') };
const driver = await startDriver({ env });
const app = await driver.newSession({ binary });
await app.waitFor('return window.__RUVO__ && document.readyState === "complete"');
await app.cmd('POST', '/timeouts', { script: 600000 });

const inPage = (body, ...args) =>
  app.executeAsync(
    `const done = arguments[arguments.length - 1];
     (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ error: String(e) }));`,
    ...args,
  );

const stats = `const q = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];`;
const roundTrip = await inPage(
  `${stats}
   const { invoke } = window.__RUVO__;
   for (let i = 0; i < 100; i++) await invoke('app_info');
   const times = [];
   for (let i = 0; i < 2000; i++) { const t = performance.now(); await invoke('app_info'); times.push(performance.now() - t); }
   const asset = [];
   for (let i = 0; i < 2000; i++) { const t = performance.now(); await (await fetch('ruvo://localhost/index.html')).text(); asset.push(performance.now() - t); }
   return { median: q(times, 0.5), p99: q(times, 0.99), assetMedian: q(asset, 0.5), assetP99: q(asset, 0.99) };`,
);

const read = await inPage(
  `const { invoke } = window.__RUVO__;
   const take = window.__ruvoTakeBytes;
   const routes = { whole: [], pieces: [] };
   if (typeof take !== 'function') routes.whole = null;
   await invoke('open_file_binary', { path: args[0] });
   for (let i = 0; i < 5; i++) {
     for (const route of Object.keys(routes)) {
       if (!routes[route]) continue;
       // Without the extension's function the bridge takes big answers in pieces.
       if (route === 'pieces') delete window.__ruvoTakeBytes;
       const t = performance.now();
       const buffer = await invoke('read_file_binary', { path: args[0] });
       routes[route].push({ ms: performance.now() - t, bytes: buffer.byteLength });
       if (route === 'pieces' && take) Object.defineProperty(window, '__ruvoTakeBytes', { value: take, configurable: true });
     }
   }
   return routes;`,
  file,
);
await app.close();
await driver.stop();

const cat = [];
for (let i = 0; i < 5; i++) {
  const t = process.hrtime.bigint();
  execFileSync('sh', ['-c', `cat '${file}' > /dev/null`]);
  cat.push(Number(process.hrtime.bigint() - t) / 1e6);
}
// The same bytes read into fresh memory by one process: every page of the new buffer is faulted
// in, which `cat` (one small buffer, used again) never pays; no route into the page's fresh
// ArrayBuffer can be faster.
const fresh = [];
for (let i = 0; i < 5; i++) {
  const t = process.hrtime.bigint();
  readFileSync(file);
  fresh.push(Number(process.hrtime.bigint() - t) / 1e6);
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
if (read.error) throw new Error(read.error);
const mb = size / 1e6;
const catMs = median(cat);
const route = (runs) => {
  if (!runs) return 'no web-process extension loaded';
  const ms = median(runs.map((r) => r.ms));
  return { bytes: runs[0].bytes, medianMs: Math.round(ms), mbPerS: Math.round(mb / (ms / 1000)), againstCat: +(catMs / ms).toFixed(3) };
};
console.log(
  JSON.stringify(
    {
      load: execFileSync('cat', ['/proc/loadavg']).toString().trim(),
      roundTripMs: roundTrip,
      readFileBinaryWhole: route(read.whole),
      readFileBinaryPieces: route(read.pieces),
      cat: { medianMs: Math.round(catMs), mbPerS: Math.round(mb / (catMs / 1000)) },
      readIntoFreshMemory: { medianMs: Math.round(median(fresh)), againstCat: +(catMs / median(fresh)).toFixed(3) },
    },
    null,
    2,
  ),
);
