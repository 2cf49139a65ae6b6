// UI benchmarks in Chromium against the production build:
//   - keystroke to footer update (the cursor position) with a 2 MiB document open (median, p99),
//     and from the last keystroke of a burst to the word count shown (counted in a worker);
//   - first paint of a 20,000-entry tree after set_root_dir answers, and
//     expanding a folder of 5,000 entries (stand-in shell, so the native walk is not counted).
// Usage: node bench/ui/run.mjs   (after npm run build)
import { setEditorText, startBrowserSession } from '../../e2e/support/browser.mjs';

const percentile = (xs, p) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const f = (ms) => `${ms.toFixed(1)} ms`;

function bigTree() {
  const files = {};
  for (let i = 0; i < 15000; i++) files[`/big/dir-${String(Math.floor(i / 100)).padStart(3, '0')}/note-${i}.md`] = '';
  for (let i = 0; i < 5000; i++) files[`/big/huge/entry-${String(i).padStart(4, '0')}.md`] = '';
  return files;
}

const session = await startBrowserSession();
try {
  // Keystrokes.
  {
    const { page, context } = await session.openPage();
    await page.getByTestId('welcome-newFile').click();
    const line = 'Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.\n';
    await setEditorText(page, line.repeat(Math.ceil((2 * 1024 * 1024) / line.length)));
    await page.getByTestId('counts').filter({ hasText: '26' }).waitFor({ timeout: 60000 });
    await page.locator('app-monaco-editor .view-lines').click();
    await page.evaluate(() => {
      window.__samples = [];
      const counts = document.querySelector('[data-testid="cursor"]');
      let start = 0;
      document.addEventListener('keydown', () => (start = performance.now()), true);
      new MutationObserver(() => {
        if (start) window.__samples.push(performance.now() - start);
        start = 0;
      }).observe(counts, { characterData: true, childList: true, subtree: true });
    });
    for (let i = 0; i < 60; i++) {
      await page.keyboard.press('x');
      await page.waitForTimeout(30);
    }
    const samples = (await page.evaluate(() => window.__samples)).slice(10);
    console.log(`keystroke -> footer, 2 MiB document (${samples.length} keys): median ${f(percentile(samples, 50))}, p99 ${f(percentile(samples, 99))}`);
    const before = await page.getByTestId('counts').textContent();
    const counted = page.evaluate(
      (old) =>
        new Promise((resolve) => {
          const start = performance.now();
          const check = () => {
            if (document.querySelector('[data-testid="counts"]').textContent !== old) resolve(performance.now() - start);
            else setTimeout(check, 2);
          };
          check();
        }),
      before,
    );
    await page.keyboard.press('y');
    console.log(`last keystroke -> word count shown, 2 MiB document: ${f(await counted)} (includes the pause it waits for)`);
    await context.close();
  }

  // Tree.
  {
    const files = bigTree();
    const { page, context } = await session.openPage({ shell: { files, dialogAnswers: ['/big'] } });
    page.on('crash', () => console.log('page crashed'));
    page.on('console', (message) => message.type() === 'error' && console.log(message.text()));
    // Time from the moment set_root_dir has answered (the stand-in answers at once).
    await page.evaluate(() => {
      const shell = window.__RUVO__;
      const invoke = shell.invoke;
      shell.invoke = async (cmd, args) => {
        const result = await invoke(cmd, args);
        if (cmd === 'set_root_dir') window.__answered = performance.now();
        return result;
      };
    });
    const painted = page.evaluate(
      () =>
        new Promise((resolve) => {
          const check = () => {
            if (document.querySelector('app-file-tree button')) {
              requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - window.__answered), 0));
            } else requestAnimationFrame(check);
          };
          check();
        }),
    );
    await page.getByTestId('welcome-openFolder').click();
    const firstPaint = await painted;
    const rows = await page.locator('app-file-tree button').count();
    console.log(`tree of 20,000 entries: first paint ${f(firstPaint)} after set_root_dir answered (${rows} rows drawn)`);

    const expand = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const row = [...document.querySelectorAll('app-file-tree button')].find((b) => b.textContent.trim() === 'huge');
          row.scrollIntoView();
          const start = performance.now();
          row.click();
          const check = () => {
            const tree = document.querySelector('app-file-tree');
            const expanded = row.getAttribute('aria-expanded') === 'true' && tree.scrollHeight > 5000 * 24;
            if (expanded) {
              requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
            } else requestAnimationFrame(check);
          };
          check();
        }),
    );
    const drawn = await page.locator('app-file-tree button').count();
    console.log(`expanding a folder of 5,000 entries: ${f(expand)} to the next painted frame (${drawn} rows drawn)`);
    await context.close();
  }
} finally {
  await session.close();
}
