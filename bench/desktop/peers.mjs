// Ruvo beside the Markdown editors people compare it with, and beside the floor (a bare WebKitGTK
// page, bare_webview.cpp), side by side in one run.
//
//   node bench/desktop/peers.mjs [runs] [--only=ruvo,floor,...] [--scenes=document,welcome]
//                                [--ruvo=NAME=BINARY ...] [--json]
//
// Every program runs in its own Xvfb and its own D-Bus session with a fresh HOME, opening the same
// document (fixtures/chapter.md, a 24 KB chapter with code fences). Two scenes:
//   document  every editor opens the chapter; the floor shows its one static page;
//   welcome   ruvo starts with no file (its welcome page); the peers open a one-line document.
// Figures per program and scene, medians over runs that alternate the programs:
//   textMs    exec to the screen showing (90% of) the text it settles on, watched from outside by
//             ruvo_screen_ink, the same way for every program;
//   ownMs     ruvo and the floor only: the page's own timestamp (document-shown for ruvo with a
//             document, first-paint otherwise), which needs no screen polling;
//   readyMs   ruvo with a document: the page's timestamp for the code editor holding the text;
//   pssMb     PSS summed over the program's process tree (WebKit's and Qt WebEngine's helper
//             processes are its children) 3 s after the screen settled; D-Bus itself not counted;
//   anonMb    the anonymous part of that PSS (heaps): unlike the libraries' share, it does not
//             fall when other programs on the machine map the same libraries.
// `--ruvo=main=/path/to/ruvo` adds another ruvo binary (e.g. a build of main) to the same run;
// `--ruvo=name=/path/to/ruvo,VAR=value,...` runs it with extra environment (WebKit's knobs).
// The peers (Apostrophe, ghostwriter) are installed with apt-get when missing.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';

const root = join(import.meta.dirname, '..', '..');
const build = process.env.RUVO_BUILD_DIR ?? join(root, 'build');
const chapter = join(import.meta.dirname, 'fixtures', 'chapter.md');
const inkTool = join(build, 'bench', 'ruvo_screen_ink');
const floorBinary = join(build, 'bench', 'ruvo_bare_webview');

const args = process.argv.slice(2);
const runs = Number(args.find((a) => /^\d+$/.test(a)) ?? 3);
const only = args.find((a) => a.startsWith('--only='))?.slice(7).split(',');

/** Each program: how to start it on a scene; `own` names the stderr report it prints, if any. */
const programs = {
  ruvo: {
    start: (doc) => [process.env.RUVO_BINARY ?? join(build, 'src', 'platform', 'ruvo'), doc ? [doc] : []],
    own: (doc) => (doc ? 'document-shown' : 'first-paint'),
    marks: true,
  },
  // Apostrophe imports chardet, which Debian only recommends.
  apostrophe: { start: (doc, tiny) => ['apostrophe', [doc ?? tiny]], apt: ['apostrophe', 'python3-chardet'] },
  ghostwriter: { start: (doc, tiny) => ['ghostwriter', [doc ?? tiny]], apt: ['ghostwriter'] },
  floor: { start: () => [floorBinary, []], own: () => 'first-paint' },
};
for (const extra of args.filter((a) => a.startsWith('--ruvo='))) {
  const [name, binary, ...vars] = extra.slice(7).split(/[=,]/);
  const env = {};
  for (let i = 0; i + 1 < vars.length; i += 2) env[vars[i]] = vars[i + 1];
  // Another build may predate the page's marks: it is timed by the screen alone.
  programs[`ruvo ${name}`] = { ...programs.ruvo, marks: false, env, start: (doc) => [binary, doc ? [doc] : []] };
}
for (const name of Object.keys(programs)) if (only && !only.includes(name)) delete programs[name];

function ensureInstalled() {
  const missing = Object.values(programs)
    .flatMap((p) => p.apt ?? [])
    .filter((pkg) => {
      try {
        return !execFileSync('dpkg-query', ['-W', '-f', '${Status}', pkg], { encoding: 'utf8' }).includes('installed');
      } catch {
        return true;
      }
    });
  if (missing.length === 0) return;
  console.error(`installing ${missing.join(', ')}`);
  execFileSync('apt-get', ['install', '-y', '--no-install-recommends', ...missing], { stdio: 'inherit' });
}

function processTable() {
  const table = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const ppid = Number(stat.slice(close + 2).split(' ')[1]);
      table.set(Number(entry), { ppid, name });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

function tree(pid) {
  const table = processTable();
  const all = [pid];
  for (let i = 0; i < all.length; i++) {
    for (const [child, info] of table) if (info.ppid === all[i]) all.push(child);
  }
  return all.map((p) => ({ pid: p, name: table.get(p)?.name ?? '?' }));
}

/** PSS and its anonymous part (kB). Shared libraries' pages are split among every process on the
 *  machine that maps them, so PSS drops while other WebKit programs run; the anonymous part does not. */
function pssKb(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? 0);
    return { pss: field('Pss'), anon: field('Pss_Anon') };
  } catch {
    return { pss: 0, anon: 0 };
  }
}

function killTree(pids) {
  for (const pid of [...pids].reverse()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

/** An Xvfb of our own on a free display number, which it picks and reports itself. */
async function startXvfb() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), 20000);
    server.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
  });
  return { display, stop: () => server.kill('SIGTERM') };
}

function watchInk(display) {
  const samples = [];
  const watcher = spawn(inkTool, ['40'], { env: { ...process.env, DISPLAY: display }, stdio: ['pipe', 'pipe', 'inherit'] });
  let text = '';
  watcher.stdout.on('data', (d) => {
    text += d;
    let nl;
    while ((nl = text.indexOf('\n')) >= 0) {
      const [at, ink] = text.slice(0, nl).split(' ').map(Number);
      samples.push({ at, ink });
      text = text.slice(nl + 1);
    }
  });
  return { samples, stop: () => watcher.stdin.end() };
}

/**
 * Waits until the screen shows at least `minInk` and no sample moved it by more than 1% for
 * `quietMs`. A loading screen can sit still for seconds on a loaded machine, so a document scene
 * asks for a screenful of text (a splash or an empty window has a few thousand edges at most).
 */
async function settled(samples, startedAt, minInk, quietMs = 5000, limitMs = 90000) {
  for (;;) {
    const now = Date.now();
    if (now - startedAt > limitMs) return false;
    const last = samples.at(-1);
    if (last && last.ink >= minInk) {
      const recent = samples.filter((s) => s.at >= now - quietMs);
      const calm = recent.every((s) => Math.abs(s.ink - last.ink) <= last.ink * 0.01);
      const before = samples.filter((s) => s.at < now - quietMs).at(-1);
      if (calm && before && Math.abs(before.ink - last.ink) <= last.ink * 0.01) return true;
    }
    await delay(100);
  }
}

async function measure(name, scene, files) {
  const program = programs[name];
  const doc = scene === 'document' ? files.chapter : null;
  const [binary, argv] = program.start(doc, files.tiny);
  const home = mkdtempSync(join(tmpdir(), 'ruvo-peers-'));
  const x = await startXvfb();
  const env = {
    PATH: process.env.PATH,
    LANG: 'C.UTF-8',
    DISPLAY: x.display,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_RUNTIME_DIR: home,
    NO_AT_BRIDGE: '1',
    WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    RUVO_REPORT_FIRST_PAINT: '1',
    ...program.env,
  };
  const ink = watchInk(x.display);
  await delay(300); // the watcher's first (empty) sample
  const startedAt = Date.now();
  const session = spawn('dbus-run-session', ['--', binary, ...argv], { env, stdio: ['ignore', 'ignore', 'pipe'], cwd: home });
  let stderr = '';
  session.stderr.on('data', (d) => (stderr += d));
  // A build that marks the editor holding the text is waited for: the welcome page that comes
  // first can sit still for seconds on a loaded machine.
  if (doc && program.marks) {
    const limit = Date.now() + 90000;
    while (!stderr.includes('editor-ready') && Date.now() < limit) await delay(100);
  }
  const ok = await settled(ink.samples, startedAt, doc && name !== 'floor' ? SCREENFUL_OF_TEXT : 500);
  await delay(3000);
  const processes = tree(session.pid).filter((p) => p.pid !== session.pid && p.name !== 'dbus-daemon');
  const byProcess = processes.map((p) => {
    const { pss, anon } = pssKb(p.pid);
    return { name: p.name, pssMb: pss / 1024, anonMb: anon / 1024 };
  });
  const pssMb = byProcess.reduce((sum, p) => sum + p.pssMb, 0);
  const anonMb = byProcess.reduce((sum, p) => sum + p.anonMb, 0);
  ink.stop();
  killTree(tree(session.pid).map((p) => p.pid));
  x.stop();
  rmSync(home, { recursive: true, force: true });
  const final = ink.samples.at(-1)?.ink ?? 0;
  const shown = ink.samples.find((s) => s.at >= startedAt && s.ink >= final * 0.9);
  const report = program.own?.(doc);
  const own = report ? new RegExp(`${report} ([\\d.]+)`).exec(stderr) : null;
  const ready = program.own && doc ? /editor-ready ([\d.]+)/.exec(stderr) : null;
  if (report && !own) console.error(`${name} ${scene}: no ${report} report in: ${stderr.slice(-400)}`);
  if (process.env.PEERS_DEBUG) {
    console.error(name, scene, ink.samples.map((s) => `${s.at - startedAt}:${s.ink}`).join(' '));
  }
  return {
    ok,
    textMs: shown ? shown.at - startedAt : null,
    ownMs: own ? Math.round(Number(own[1]) - startedAt) : null,
    readyMs: ready ? Math.round(Number(ready[1]) - startedAt) : null,
    pssMb,
    anonMb,
    byProcess,
  };
}

/** Edges of a window full of text: the chapter shows 25,000-60,000 in every editor, ruvo's
 *  welcome page about 7,000. */
const SCREENFUL_OF_TEXT = 15000;

const median = (xs) => {
  const known = xs.filter((x) => x !== null && x !== undefined);
  return known.length ? [...known].sort((a, b) => a - b)[Math.floor(known.length / 2)] : null;
};

ensureInstalled();
const files = { chapter, tiny: join(mkdtempSync(join(tmpdir(), 'ruvo-peers-doc-')), 'note.md') };
writeFileSync(files.tiny, '# Note\n\nA short note.\n');
const scenes = args.find((a) => a.startsWith('--scenes='))?.slice(9).split(',') ?? ['document', 'welcome'];
const results = {};
for (let i = 0; i < runs; i++) {
  const names = Object.keys(programs);
  for (const name of i % 2 ? names.reverse() : names) {
    for (const scene of scenes) {
      if (name === 'floor' && scene === 'welcome') continue; // the floor has one page
      const result = await measure(name, scene, files);
      ((results[name] ??= {})[scene] ??= []).push(result);
      console.error(`${name} ${scene} run ${i + 1}: ${JSON.stringify({ ...result, byProcess: undefined })}`);
    }
  }
}

const summary = {};
for (const [name, byScene] of Object.entries(results)) {
  for (const [scene, list] of Object.entries(byScene)) {
    const names = [...new Set(list.flatMap((r) => r.byProcess.map((p) => p.name)))];
    (summary[name] ??= {})[scene] = {
      textMs: median(list.map((r) => r.textMs)),
      ownMs: median(list.map((r) => r.ownMs)),
      readyMs: median(list.map((r) => r.readyMs)),
      pssMb: Math.round(median(list.map((r) => r.pssMb))),
      anonMb: Math.round(median(list.map((r) => r.anonMb))),
      processes: Object.fromEntries(
        names.map((n) => [
          n,
          Math.round(median(list.map((r) => r.byProcess.filter((p) => p.name === n).reduce((s, p) => s + p.pssMb, 0)))),
        ]),
      ),
      settled: list.filter((r) => r.ok).length,
    };
  }
}
const load = readFileSync('/proc/loadavg', 'utf8').trim();
if (args.includes('--json')) {
  console.log(JSON.stringify({ runs, load, summary }, null, 2));
} else {
  console.log(`runs ${runs}, load ${load}`);
  console.log('| program | scene | text on screen (ms) | own timestamp (ms) | editor ready (ms) | PSS (MB) | of it anonymous (MB) | PSS by process (MB) |');
  console.log('|---|---|---|---|---|---|---|---|');
  for (const [name, byScene] of Object.entries(summary)) {
    for (const [scene, s] of Object.entries(byScene)) {
      const parts = Object.entries(s.processes).map(([n, mb]) => `${n} ${mb}`).join(', ');
      console.log(`| ${name} | ${scene} | ${s.textMs ?? '-'} | ${s.ownMs ?? '-'} | ${s.readyMs ?? '-'} | ${s.pssMb} | ${s.anonMb} | ${parts} |`);
    }
  }
}
