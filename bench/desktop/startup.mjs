// Cold start and idle memory of `ruvo` against the floor (bare_webview.cpp: a bare WebKitGTK page
// from a custom scheme), side by side in one run under one X server.
//
//   xvfb-run -a node bench/desktop/startup.mjs [runs]
//
// First paint: from just before exec to the page's first contentful paint (both programs report
// the page's own timestamp). Memory: summed PSS of the process and its descendants (WebKit's web
// and network processes) after 3 s idle. Medians over the runs; runs alternate the two programs.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { processTree } from './process-tree.mjs';

const root = join(import.meta.dirname, '..', '..');
const build = process.env.RUVO_BUILD_DIR ?? join(root, 'build');
const floor = process.env.RUVO_FLOOR ?? join(build, 'bench', 'ruvo_bare_webview');
// Each program: [binary, args, extra environment]. `--knobs` adds the floor's variants.
const programs = {
  floor: [floor, [], {}],
  ruvo: [process.env.RUVO_BINARY ?? join(build, 'src', 'platform', 'ruvo'), [], {}],
};
if (process.argv.includes('--knobs')) {
  programs['floor, DMA-BUF renderer on'] = [floor, [], { WEBKIT_DISABLE_DMABUF_RENDERER: '0' }];
  programs['floor, never composite'] = [floor, ['--never-composite'], {}];
  programs['floor, document-viewer cache'] = [floor, ['--document-viewer'], {}];
}
const runs = Number(process.argv.find((a) => /^\d+$/.test(a)) ?? 5);



function pssKb(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
  } catch {
    return 0;
  }
}

async function measure([binary, args, extraEnv]) {
  const home = mkdtempSync(join(tmpdir(), 'ruvo-bench-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    RUVO_REPORT_FIRST_PAINT: '1',
    ...extraEnv,
  };
  const started = Date.now();
  const child = spawn(binary, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  const painted = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`${binary}: no first paint in 30 s: ${text}`)), 30000);
    child.stderr.on('data', (d) => {
      text += d;
      const m = /first-paint ([\d.]+)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
  });
  await delay(3000);
  const pids = processTree(child.pid);
  const pss = pids.reduce((sum, pid) => sum + pssKb(pid), 0);
  for (const pid of pids.reverse()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  return { firstPaintMs: painted - started, pssMb: pss / 1024, processes: pids.length };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = Object.fromEntries(Object.keys(programs).map((name) => [name, []]));
for (let i = 0; i < runs; i++) {
  const names = Object.keys(programs);
  for (const name of i % 2 ? names.reverse() : names) results[name].push(await measure(programs[name]));
}
const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = {
    firstPaintMs: Math.round(median(list.map((r) => r.firstPaintMs))),
    pssMb: Math.round(median(list.map((r) => r.pssMb))),
    processes: median(list.map((r) => r.processes)),
  };
}
summary.ratio = {
  firstPaint: +(summary.ruvo.firstPaintMs / summary.floor.firstPaintMs).toFixed(2),
  memory: +(summary.ruvo.pssMb / summary.floor.pssMb).toFixed(2),
};
console.log(JSON.stringify({ runs, load: readFileSync('/proc/loadavg', 'utf8').trim(), summary, results }, null, 2));
