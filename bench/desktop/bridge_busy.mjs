// A cheap command and a save while long ones run, inside `ruvo`'s page (driven through
// WebKitWebDriver): round trips of `app_info` and of `write_file` (a small document), taking
// turns, while a long command is in flight, for each long command in turn (a 50 MiB
// read_file_binary, list_tree of a folder of 20,000 files, a recursive watch_start of it, a
// search_folder of it to its final message).
// Prints the median, 99th percentile and maximum per long command, and the same figures with
// nothing else running. RUVO_BINARY picks the program, so two builds can be measured in one run:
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
writeFileSync(join(folder, 'note.md'), '');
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
     const note = folder + '/note.md';
     const figures = (times) => ({ calls: times.length, median: q(times, 0.5), p99: q(times, 0.99), max: q(times, 1) });
     // Cheap calls back to back until the long call has answered, 'rounds' times over: app_info
     // and a save of a small document, taking turns.
     const during = async (start, rounds) => {
       const cheap = [];
       const saves = [];
       for (let r = 0; r < rounds; r++) {
         let finished = false;
         const long = start().then(() => { finished = true; });
         for (let i = 0; !finished; i++) {
           const t = performance.now();
           if (i % 2) await invoke('write_file', { path: note, content: 'note ' + i });
           else await invoke('app_info');
           (i % 2 ? saves : cheap).push(performance.now() - t);
         }
         await long;
       }
       return { appInfo: figures(cheap), save: figures(saves) };
     };
     const idle = [];
     for (let i = 0; i < 1000; i++) { const t = performance.now(); await invoke('app_info'); idle.push(performance.now() - t); }
     const idleSaves = [];
     for (let i = 0; i < 200; i++) { const t = performance.now(); await invoke('write_file', { path: note, content: 'idle ' + i }); idleSaves.push(performance.now() - t); }
     return {
       idle: { appInfo: figures(idle), save: figures(idleSaves) },
       readFileBinary50MiB: await during(() => invoke('read_file_binary', { path: file }), 3),
       listTree20kFiles: await during(() => invoke('list_tree'), 10),
       watchStart20kFiles: await during(async () => {
         const id = await invoke('watch_start', { path: folder, recursive: true, onEvent: new window.__RUVO__.Channel(() => {}) });
         await invoke('watch_stop', { id });
       }, 10),
       searchFolder20kFiles: await during(() => new Promise((resolve, reject) => {
         const onEvent = new window.__RUVO__.Channel((message) => { if (message.done) resolve(); });
         invoke('search_folder', { query: 'needle', onEvent }).catch(reject);
       }), 10),
     };
   })().then(done, (e) => done({ error: String(e) }));`,
  folder,
  file,
);
await app.close();
await driver.stop();
if (result.error) throw new Error(result.error);
console.log(JSON.stringify({ binary, load: execFileSync('cat', ['/proc/loadavg']).toString().trim(), ...result }, null, 2));
