// The terminal panel under a flood of output, in the real application under Xvfb:
//
//   xvfb-run -a node bench/desktop/terminal-panel.mjs [--megabytes 200] [--runs 3]
//
// Each run opens the panel on a real bash in the fixture folder, runs `yes | head -c NM` and times
// it from the key press to the end-of-command mark that follows the last byte drawn, while a
// requestAnimationFrame monitor in the page records the longest time the window went without a
// frame. Beside it, in the same run: the same command on a pseudo-terminal that nothing draws
// (`script` relaying it to /dev/null), which is what the shell and the terminal layer cost alone.
import { execFileSync, spawnSync } from 'node:child_process';
import { makeFixture } from '../../e2e/desktop/fixtures.mjs';
import { desktopBinary } from '../../e2e/desktop/binary.mjs';
import { launchApp } from '../../e2e/desktop/webdriver.mjs';

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : fallback;
};
const megabytes = Number(option('--megabytes', 200));
const runs = Number(option('--runs', 3));
const binary = desktopBinary();
if (binary.skip) throw new Error(`no desktop binary: ${binary.skip}`);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const command = `yes | head -c ${megabytes}M`;

function undrawn() {
  const start = process.hrtime.bigint();
  const done = spawnSync('script', ['-qec', command, '/dev/null'], { stdio: ['ignore', 'ignore', 'inherit'] });
  if (done.status !== 0) throw new Error(`script exited with ${done.status}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function panel() {
  const fixture = makeFixture();
  const { app, stop } = await launchApp({
    env: { ...fixture.env, SHELL: '/bin/bash', XDG_RUNTIME_DIR: '' },
    binary: binary.path,
    paths: [fixture.docs],
    ready: `return document.querySelector('app-file-tree button[role="treeitem"]')`,
  });
  try {
    const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Ruvo'], { encoding: 'utf8' }).trim().split('\n');
    execFileSync('xdotool', ['windowfocus', '--sync', ids[0]]);
    execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+grave']);
    const marks = `document.querySelectorAll('[data-testid="terminal-screen"] .ruvo-prompt-mark')`;
    await app.waitFor(`return ${marks}.length >= 1`, { timeout: 30000, message: 'the first prompt' });
    await app.execute(`
      window.__gaps = { longest: 0, last: performance.now(), on: true };
      const tick = (now) => {
        const g = window.__gaps;
        if (!g.on) return;
        g.longest = Math.max(g.longest, now - g.last);
        g.last = now;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);`);
    const start = Date.now();
    execFileSync('xdotool', ['type', '--delay', '5', `${command}\n`]);
    // The command's mark may have scrolled out of the buffer by then; the session's marks keep it.
    const session = `document.querySelector('[data-testid="terminal-screen"] .ruvo-terminal-screen').ruvoTerminal`;
    await app.waitFor(`return ${session}.marks.marks.some((m) => m.state === 'done' && m.command.startsWith('yes'))`, {
      timeout: 30 * 60 * 1000,
      message: 'the end of the command',
    });
    const elapsed = Date.now() - start;
    const longest = await app.execute(`window.__gaps.on = false; return window.__gaps.longest`);
    return { elapsed, longest };
  } finally {
    await stop();
  }
}

const drawn = [];
const gaps = [];
const bare = [];
for (let i = 0; i < runs; i++) {
  bare.push(undrawn());
  const { elapsed, longest } = await panel();
  drawn.push(elapsed);
  gaps.push(longest);
  console.log(`run ${i + 1}: panel ${(elapsed / 1000).toFixed(2)} s (longest frame gap ${longest.toFixed(0)} ms), undrawn pty ${(bare.at(-1) / 1000).toFixed(2)} s`);
}
console.log(
  `${command}: panel median ${(median(drawn) / 1000).toFixed(2)} s, undrawn pseudo-terminal median ${(median(bare) / 1000).toFixed(2)} s ` +
    `(${(median(drawn) / median(bare)).toFixed(1)}x); longest frame gap median ${median(gaps).toFixed(0)} ms, worst ${Math.max(...gaps).toFixed(0)} ms`,
);
