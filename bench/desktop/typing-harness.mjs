// What the typing benches share: opening a document in the real application through WebDriver,
// real key events, and the page's own timing of each key from keydown to the frame that drew it.
import { launchApp } from '../../e2e/desktop/webdriver.mjs';
import { makeDocument } from '../preview/corpus.mjs';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The value after `name` on the command line, or `fallback`. */
export const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at === -1 ? fallback : process.argv[at + 1];
};

/** Markdown of the bench corpus as close to `bytes` as the editor opens: at most that, cut at a paragraph. */
export function markdownOfSize(bytes) {
  const full = makeDocument(bytes);
  return full.slice(0, full.lastIndexOf('\n\n', bytes - 1) + 2);
}
export const keyboard = (app, actions) => app.cmd('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
/** Ctrl+V as the keyboard sends it, so the page's and the editor's own paste handling runs. */
export const pressPaste = (app) =>
  keyboard(app, [
    { type: 'keyDown', value: '\uE009' },
    { type: 'keyDown', value: 'v' },
    { type: 'keyUp', value: 'v' },
    { type: 'keyUp', value: '\uE009' },
  ]);

export const editorReady = (minLength) =>
  `return (document.querySelector('app-monaco-editor > div')?.ruvoEditor?.getModel()?.getValueLength() ?? 0) >= ${minLength}`;

/** Waits for the preview to finish its render and paint; the time it took, or null after 180 s. */
export async function previewSettled(app) {
  const start = Date.now();
  while (Date.now() - start < 180000) {
    // Without a preview (editor only) there is nothing to wait for. With one, it is not settled
    // until its first render has put blocks on the page: it is idle before that render starts.
    const settled = await app.execute(`
      if (document.querySelector('[data-view-mode]')?.getAttribute('data-view-mode') === 'editor') return true;
      const preview = document.querySelector('app-markdown-preview');
      return !!preview && preview.getAttribute('aria-busy') === 'false' && preview.querySelector('.ruvo-preview')?.childElementCount > 0;`);
    if (settled) return Date.now() - start;
    await sleep(250);
  }
  return null;
}

/** Starts the application on the fixture's folder and opens `name` from the tree. */
export async function openDocument(fixture, binaryPath, name, text) {
  const launched = await launchApp({ env: fixture.env, binary: binaryPath });
  try {
    await (await launched.app.find('[data-testid="recent-folders"] button')).click();
    await launched.app.waitFor(
      `const row = [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].find((b) => b.textContent.trim() === '${name}'); row?.click(); return !!row;`,
      { timeout: 60000 },
    );
    await launched.app.waitFor(editorReady(text.length - 1), { timeout: 120000 });
    return launched;
  } catch (error) {
    await launched.stop();
    throw error;
  }
}

/** Puts the cursor on `line`, focuses the editor and starts the page's key timing. */
export const SETUP = `
  const editor = document.querySelector('app-monaco-editor > div').ruvoEditor;
  editor.updateOptions(args[1]);
  editor.setPosition({ lineNumber: args[0], column: 1 });
  editor.revealLineInCenter(args[0]);
  editor.focus();
  const lines = document.querySelector('app-monaco-editor .view-lines');
  // Keys pressed and not yet drawn; one frame may draw several.
  const state = (window.__typing = { keys: [], open: [] });
  // Messages run in order, each after the task (or frame) that posted it.
  const channel = new MessageChannel();
  const after = [];
  channel.port1.onmessage = () => after.shift()?.();
  const later = (run) => {
    after.push(run);
    channel.port2.postMessage(null);
  };
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'x') return;
    // The event's own time counts any wait before the page could handle it.
    const start = Math.min(event.timeStamp, performance.now());
    const key = { start, task: null, painted: null, frame: null };
    state.open.push(key);
    later(() => (key.task = performance.now() - start)); // runs after the task that handles the key
  }, true);
  new MutationObserver(() => {
    const drawn = state.open.splice(0);
    if (drawn.length === 0) return;
    later(() => {
      const now = performance.now();
      for (const key of drawn) key.painted = now - key.start;
    });
    requestAnimationFrame(() => {
      const now = performance.now();
      for (const key of drawn) {
        key.frame = now - key.start;
        state.keys.push(key);
      }
    });
  }).observe(lines, { subtree: true, childList: true, characterData: true });
`;
