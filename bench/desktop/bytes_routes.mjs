// read_file_binary of 50 MiB by two routes inside `ruvo`'s page: the script message reply
// ({base64} text, decoded with Uint8Array.fromBase64) and the scheme answer read by fetch, three
// times each, alternating; wall time and the CPU time of the whole process tree for each.
//
//   RUVO_BINARY=build/src/platform/ruvo xvfb-run -a node bench/desktop/bytes_routes.mjs
import { startDriver } from '../../e2e/desktop/webdriver.mjs';
import { writeFileSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
const home = mkdtempSync(join(tmpdir(), 'ruvo-bench-'));
writeFileSync(home + `/x.pdf`, randomBytes(50 * 1024 * 1024));
const binary = resolve(process.env.RUVO_BINARY ?? 'build/src/platform/ruvo');
const driver = await startDriver({ env: { ...process.env, HOME: home } });
const app = await driver.newSession({ binary: binary });
await app.waitFor('return window.__RUVO__ && document.readyState === "complete"');
await app.cmd('POST', '/timeouts', { script: 600000 });
const ui = execFileSync('pgrep', ['-f', '-n', binary]).toString().trim().split('\n').pop();
const kids = () => execFileSync('pgrep', ['-P', ui]).toString().trim().split('\n');
const cpu = () => [ui, ...kids()].reduce((sum, pid) => { try { const f = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' '); return sum + Number(f[11]) + Number(f[12]); } catch { return sum; } }, 0) * 10;
await app.executeAsync(`const [dir, done] = arguments; window.__RUVO__.invoke('set_root_dir', { path: dir }).then(done)`, home);
const routes = {
  message: `const a = await window.webkit.messageHandlers.ruvo.postMessage({cmd: 'read_file_binary', args: JSON.stringify({path: dir + '/x.pdf'})}); return Uint8Array.fromBase64(a.base64).length;`,
  scheme: `const r = await fetch('ruvo://localhost/__ipc/read_file_binary', { method: 'POST', body: JSON.stringify({ path: dir + '/x.pdf' }) }); return (await r.arrayBuffer()).byteLength;`,
};
const out = { message: [], scheme: [] };
for (let i = 0; i < 3; i++) for (const [name, body] of Object.entries(routes)) {
  const c0 = cpu(); const t0 = Date.now();
  const n = await app.executeAsync(`const [dir, done] = arguments; (async () => { ${body} })().then(done, e => done('err ' + e))`, home);
  out[name].push({ wallMs: Date.now() - t0, cpuMs: cpu() - c0, n });
}
console.log(JSON.stringify(out), readFileSync('/proc/loadavg', 'utf8'));
await app.close(); await driver.stop();
