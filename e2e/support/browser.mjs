// Launches Debian's Chromium through playwright-core against the production build.
import { existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { installFakeShell } from './fake-shell.mjs';
import { startStaticServer } from './static-server.mjs';

export const REPO = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const DIST = join(REPO, 'dist', 'ruvo', 'browser');
export const CHROMIUM = process.env.RUVO_CHROMIUM ?? '/usr/bin/chromium';

const ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

/** One browser and one server for a test file; each test opens its own context. */
export async function startBrowserSession() {
  if (!existsSync(join(DIST, 'index.html'))) {
    throw new Error(`no production build at ${DIST}; run "npm run build" first`);
  }
  const server = await startStaticServer(DIST);
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: ARGS, headless: true });
  return {
    server,
    browser,
    /** A fresh page on the welcome route, with an empty local storage unless `settings` is given.
     *  `errors` collects page errors and the console's policy violations; `violations()` reads the
     *  policy violations the page was told of. */
    /** `shell` installs the stand-in desktop shell with that folder, answers and settings. */
    async openPage({ settings, permissions = [], shell } = {}) {
      const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
      if (permissions.length) await context.grantPermissions(permissions, { origin: server.url });
      if (settings) {
        await context.addInitScript((value) => {
          if (!sessionStorage.getItem('ruvo-e2e-seeded')) {
            localStorage.setItem('ruvo-settings', value);
            sessionStorage.setItem('ruvo-e2e-seeded', '1');
          }
        }, JSON.stringify(settings));
      }
      if (shell) await context.addInitScript(installFakeShell, shell);
      // Content Security Policy violations, from the first byte: "<directive> <blocked URI>".
      await context.addInitScript(() => {
        window.__ruvoViolations = [];
        document.addEventListener('securitypolicyviolation', (e) =>
          window.__ruvoViolations.push(`${e.effectiveDirective} ${e.blockedURI}`),
        );
      });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error));
      page.on('console', (message) => {
        if (/Content Security Policy/i.test(message.text())) errors.push(new Error(message.text()));
      });
      await page.goto(server.url);
      await page.locator('app-welcome').waitFor();
      const violations = () => page.evaluate(() => window.__ruvoViolations);
      return { page, context, errors, violations };
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

/** Sets the whole text of the live Monaco editor, as a paste would. */
export async function setEditorText(page, text) {
  await page.locator('app-monaco-editor .monaco-editor').waitFor();
  await page.evaluate((value) => {
    const host = document.querySelector('app-monaco-editor > div');
    const editor = host.ruvoEditor;
    editor.executeEdits('e2e', [{ range: editor.getModel().getFullModelRange(), text: value }]);
  }, text);
}

/** Resolves once the page has drawn `count` more frames and run the tasks they queued: the positive
 *  sign a test waits for before it checks that something did not happen. */
export function afterFrames(page, count = 2) {
  return page.evaluate(
    (n) =>
      new Promise((resolve) => {
        let left = n;
        const next = () => (--left > 0 ? requestAnimationFrame(next) : setTimeout(resolve, 0));
        requestAnimationFrame(next);
      }),
    count,
  );
}

/** Records, from the window after every handler of the page has run, whether each `type` event
 *  was handled (its default prevented); `handled()` lists them in order. */
export async function recordHandled(page, type) {
  await page.evaluate((t) => {
    window.__ruvoHandled ??= {};
    window.__ruvoHandled[t] = [];
    window.addEventListener(t, (event) => window.__ruvoHandled[t].push(event.defaultPrevented));
  }, type);
  return { handled: () => page.evaluate((t) => window.__ruvoHandled[t], type) };
}
