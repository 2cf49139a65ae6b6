// Where the page's main thread goes while typing into a Markdown document (2 MiB unless told): the
// production build in Debian's Chromium (browser mode), the document in a new file, keys typed in the middle,
// and the inspector's CPU profile of the page summed by function (self time), heaviest first. The
// desktop application runs the same UI code in WebKit, which has no profiler reachable from
// outside; this shows which of the UI's own parts a keystroke costs.
//
//   node bench/ui/typing-profile.mjs [keys] [top] [settings JSON, e.g. '{"viewMode":"editor"}'] [bytes]
import { setTimeout as delay } from 'node:timers/promises';
import { setEditorText, startBrowserSession } from '../../e2e/support/browser.mjs';
import { makeDocument } from '../preview/corpus.mjs';

const keys = Number(process.argv[2] ?? 40);
const top = Number(process.argv[3] ?? 30);
const settings = JSON.parse(process.argv[4] ?? '{}');
const bytes = Number(process.argv[5] ?? 2 * 1024 * 1024);
const full = makeDocument(bytes);
const text = full.slice(0, full.lastIndexOf('\n\n', bytes - 1) + 2);

const session = await startBrowserSession();
try {
  let { page } = await session.openPage();
  if (Object.keys(settings).length > 0) {
    // The settings record the page keeps in local storage, then a fresh start with it.
    await page.evaluate((extra) => {
      const record = JSON.parse(localStorage.getItem('ruvo-settings') ?? '{}');
      localStorage.setItem('ruvo-settings', JSON.stringify({ ...record, ...extra }));
    }, settings);
    await page.reload();
  }
  await page.getByTestId('welcome-newFile').click();
  await setEditorText(page, text);
  await delay(15000);
  const middle = Math.floor(text.split('\n').length / 2);
  await page.evaluate((line) => {
    const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
    editor.setPosition({ lineNumber: line, column: 1 });
    editor.revealLineInCenter(line);
    editor.focus();
  }, middle);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  const started = Date.now();
  for (let i = 0; i < keys; i++) {
    await page.keyboard.press('x');
    await delay(125);
  }
  await delay(2000);
  const { profile } = await cdp.send('Profiler.stop');
  const seconds = (Date.now() - started) / 1000;
  const byNode = new Map(profile.nodes.map((n) => [n.id, n]));
  const counts = new Map();
  for (const id of profile.samples) counts.set(id, (counts.get(id) ?? 0) + 1);
  const interval = (profile.endTime - profile.startTime) / profile.samples.length / 1000;
  const self = new Map();
  for (const [id, n] of counts) {
    const { functionName, url, lineNumber } = byNode.get(id).callFrame;
    const key = `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber}`;
    self.set(key, (self.get(key) ?? 0) + n * interval);
  }
  const rows = [...self].sort((a, b) => b[1] - a[1]).slice(0, top);
  const busy = [...self].filter(([k]) => !k.startsWith('(idle)') && !k.startsWith('(program)')).reduce((s, [, v]) => s + v, 0);
  console.log(`${keys} keys over ${seconds.toFixed(1)} s; main thread busy ${busy.toFixed(0)} ms (self time by function):`);
  for (const [key, ms] of rows) console.log(`${ms.toFixed(1).padStart(9)} ms  ${key}`);
  // Who calls the heaviest functions: the three frames above each, by time.
  const parent = new Map();
  for (const n of profile.nodes) for (const child of n.children ?? []) parent.set(child, n.id);
  const name = (id) => {
    const { functionName, url, lineNumber } = byNode.get(id).callFrame;
    return `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber}`;
  };
  for (const [key] of rows.filter(([k]) => !k.startsWith('(')).slice(0, 4)) {
    const chains = new Map();
    for (const [id, n] of counts) {
      if (name(id) !== key) continue;
      const chain = [];
      for (let at = parent.get(id); at !== undefined && chain.length < 4; at = parent.get(at)) chain.push(name(at));
      const text = chain.join(' < ');
      chains.set(text, (chains.get(text) ?? 0) + n * interval);
    }
    console.log(`\n${key} is called from:`);
    for (const [chain, ms] of [...chains].sort((a, b) => b[1] - a[1]).slice(0, 4)) console.log(`${ms.toFixed(1).padStart(9)} ms  < ${chain}`);
  }
} finally {
  await session.close();
}
