// Where the page's JavaScript memory goes, by owner: the page itself (Angular, the code editor,
// the preview's DOM side) and each of its workers (the preview's renderer with its highlighter
// and grammars, the code editor's workers, counts, drafts). WebKit offers no per-worker heap
// figure from outside, so this runs the production build in Debian's Chromium (browser mode) and
// asks its inspector for each target's JS heap after a full GC. The engines differ; the split
// between owners is what this is for.
//
//   node bench/desktop/heap-owners.mjs [--kinds]
//
// With --kinds, each owner's heap snapshot is summed by kind after the document step: compiled
// code, strings, closures, arrays, and objects by constructor (self sizes, the largest first).
//
// Steps: welcome page; New File with the chapter (fixtures/chapter.md) in split view, 3 s idle.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { setEditorText, startBrowserSession } from '../../e2e/support/browser.mjs';

const chapter = readFileSync(join(import.meta.dirname, 'fixtures', 'chapter.md'), 'utf8');

/** JS heap (used, total) of every page and worker target, after a collection in each. */
async function heaps(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const pending = new Map();
  let nextId = 1;
  let chunks = [];
  cdp.on('Target.receivedMessageFromTarget', ({ message }) => {
    const reply = JSON.parse(message);
    if (reply.method === 'HeapProfiler.addHeapSnapshotChunk') chunks.push(reply.params.chunk);
    else pending.get(reply.id)?.(reply.result ?? {});
  });
  const ask = (sessionId, method, params = {}) =>
    new Promise((resolve) => {
      const id = nextId++;
      pending.set(id, resolve);
      void cdp.send('Target.sendMessageToTarget', { sessionId, message: JSON.stringify({ id, method, params }) });
    });
  const { targetInfos } = await cdp.send('Target.getTargets');
  const rows = [];
  for (const target of targetInfos) {
    if (!['page', 'worker'].includes(target.type) || target.url.startsWith('about:')) continue;
    const { sessionId } = await cdp.send('Target.attachToTarget', { targetId: target.targetId, flatten: false });
    await ask(sessionId, 'HeapProfiler.collectGarbage');
    const usage = await ask(sessionId, 'Runtime.getHeapUsage');
    const name = target.type === 'page' ? 'page' : target.title || target.url.split('/').pop();
    const row = { owner: name, usedMb: +(usage.usedSize / 2 ** 20).toFixed(1), totalMb: +(usage.totalSize / 2 ** 20).toFixed(1) };
    if (kinds) {
      chunks = [];
      await ask(sessionId, 'HeapProfiler.takeHeapSnapshot', { reportProgress: false });
      row.kinds = byKind(JSON.parse(chunks.join('')));
    }
    rows.push(row);
    await cdp.send('Target.detachFromTarget', { sessionId });
  }
  await cdp.detach();
  return rows;
}

/** A V8 heap snapshot's self sizes summed by kind, the largest first (MB). */
function byKind(snapshot) {
  const fields = snapshot.snapshot.meta.node_fields;
  const types = snapshot.snapshot.meta.node_types[0];
  const at = (name) => fields.indexOf(name);
  const [typeAt, nameAt, sizeAt] = [at('type'), at('name'), at('self_size')];
  const sums = new Map();
  const nodes = snapshot.nodes;
  for (let i = 0; i < nodes.length; i += fields.length) {
    const type = types[nodes[i + typeAt]];
    const kind = type === 'object' || type === 'native' ? `${type} ${snapshot.strings[nodes[i + nameAt]]}` : type;
    sums.set(kind, (sums.get(kind) ?? 0) + nodes[i + sizeAt]);
  }
  return Object.fromEntries([...sums].sort((a, b) => b[1] - a[1]).slice(0, 15).map(([kind, bytes]) => [kind, +(bytes / 2 ** 20).toFixed(2)]));
}

const kinds = process.argv.includes('--kinds');
const session = await startBrowserSession();
try {
  const { page } = await session.openPage();
  await delay(3000);
  const welcome = await heaps(session.browser);
  await page.getByTestId('welcome-newFile').click();
  await setEditorText(page, chapter);
  await page.locator('app-markdown-preview .ruvo-preview pre.shiki').first().waitFor({ timeout: 30000 });
  await delay(3000);
  const document = await heaps(session.browser);
  console.log(JSON.stringify({ welcome, document }, null, 2));
} finally {
  await session.close();
}
