// A cheap command while long ones run, inside `ruvo`'s page (driven through WebKitWebDriver):
// round trips of `app_info` issued one after another while a long command is in flight, for
// each long command in turn (a 50 MiB read_file_binary, list_tree of a folder of 20,000 files).
// Prints the median and 99th percentile per long command, and the same figures with nothing else
// running. RUVO_BINARY picks the program, so two builds can be measured in one run:
//
//   xvfb-run -a node bench/desktop/bridge_busy.mjs
//   RUVO_BINARY=/other/build/src/platform/ruvo xvfb-run -a node bench/desktop/bridge_busy.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { randomBytes } from 'node:crypto';
import { startDriver } from '../../e2e/desktop/webdriver.mjs';

const root = join(import.meta.dirname, '..', '..');
const binary = process.env.RUVO_BINARY ?? join(root, 'build', 'src', 'platform', 'ruvo');
const home = mkdtempSync(join(tmpdir(), 'ruvo-bench-'));
const folder = join(home, 'folder');
for (let d = 0; d < 200; d++) {
  const dir = join(folder, `d${d}`);
  mkdirSync(dir, { recursive: true });
  for (let f = 0; f < 100; f++) writeFileSync(join(dir, `f${f}.md`), '');
}
const file = join(folder, 'big.pdf');
writeFileSync(file, randomBytes(50 * 1024 * 1024));

const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_DATA_HOME: join(home, '.local/share') };
const driver = await startDriver({ env });
const app = await driver.newSession({ binary });
await app.waitFor('return window.__RUVO__ && document.readyState === "complete"');
await app.cmd('POST', '/timeouts', { script: 600000 });

const result = await app.executeAsync(
  `const done = arguments[arguments.length - 1];
   const [folder, file] = arguments;
   (async () => {
     const q = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))];
     const { invoke } = window.__RUVO__;
     await invoke('set_root_dir', { path: folder });
     for (let i = 0; i < 100; i++) await invoke('app_info');
     // Cheap calls back to back until the long call has answered, 'rounds' times over.
     const during = async (start, rounds) => {
       const times = [];
       for (let r = 0; r < rounds; r++) {
         let finished = false;
         const long = start().then(() => { finished = true; });
         while (!finished) { const t = performance.now(); await invoke('app_info'); times.push(performance.now() - t); }
         await long;
       }
       return { calls: times.length, median: q(times, 0.5), p99: q(times, 0.99), max: q(times, 1) };
     };
     const idle = [];
     for (let i = 0; i < 1000; i++) { const t = performance.now(); await invoke('app_info'); idle.push(performance.now() - t); }
     return {
       idle: { median: q(idle, 0.5), p99: q(idle, 0.99) },
       readFileBinary50MiB: await during(() => invoke('read_file_binary', { path: file }), 5),
       listTree20kFiles: await during(() => invoke('list_tree'), 10),
     };
   })().then(done, (e) => done({ error: String(e) }));`,
  folder,
  file,
);
await app.close();
await driver.stop();
if (result.error) throw new Error(result.error);
console.log(JSON.stringify({ binary, load: execFileSync('cat', ['/proc/loadavg']).toString().trim(), ...result }, null, 2));
