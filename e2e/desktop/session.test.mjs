// The session around the documents in the desktop application: the place a restored session
// comes back to, Open Recent after a rename, and a new document from Preview view.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { eventually, eventuallyEqual } from '../support/eventually.mjs';
import { desktopBinary } from './binary.mjs';
import { makeFixture } from './fixtures.mjs';
import { launchApp } from './webdriver.mjs';
import { xkey } from './x11.mjs';
import { chooseFromRowMenu } from './tree-rows.mjs';

const binary = desktopBinary();
const EDITOR = `document.querySelector('app-monaco-editor > div')?.ruvoEditor`;
// Paragraphs long enough to wrap: the editor's height is known only once it has laid them out.
const LONG = Array.from({ length: 400 }, (_, i) => `Line ${i + 1} of a long note. ${'Words that wrap in the editor. '.repeat(i % 3 === 0 ? 12 : 1)}`).join('\n') + '\n';

let fixture;
let app;
let stop;

/** The Open Recent submenu's texts as the shell holds them. */
async function openRecent() {
  const menu = (await app.invoke('menu:get_app_menu')).ok;
  const file = menu.items.find((e) => e.text === 'File');
  return file.items.find((e) => e.text === 'Open Recent').items.map((e) => e.text);
}

describe('the session around the documents', { skip: binary.skip }, () => {
  before(async () => {
    fixture = makeFixture({ viewMode: 'split', spellLanguage: 'off' });
    const long = join(fixture.docs, 'long.md');
    writeFileSync(long, LONG);
    // The last session ended in the folder with long.md open, its cursor on line 200, scrolled halfway.
    const settings = join(fixture.data, 'dev.ruvo.Ruvo', 'settings.json');
    const stored = JSON.parse(execFileSync('cat', [settings], { encoding: 'utf8' }));
    Object.assign(stored['ruvo-settings'], {
      restoreSession: true,
      lastSession: { folder: fixture.docs, file: long, line: 200, column: 3, scrollProgress: 0.5 },
      recentFiles: [long, join(fixture.docs, 'a.md')],
    });
    writeFileSync(settings, JSON.stringify(stored));
    ({ app, stop } = await launchApp({ env: fixture.env, binary: binary.path, ready: `return !!${EDITOR}` }));
  });

  after(async () => {
    await stop?.();
  });

  it('brings back the cursor and the scroll of the last session', async () => {
    await eventually(async () => {
      const place = await app.execute(`const ed = ${EDITOR};
        return { line: ed.getPosition().lineNumber, column: ed.getPosition().column, top: ed.getScrollTop(),
          range: ed.getContentHeight() - ed.getLayoutInfo().height };`);
      assert.deepEqual([place.line, place.column], [200, 3]);
      assert.ok(place.range > 0 && Math.abs(place.top - place.range / 2) <= 20, `scrolled to ${place.top} of ${place.range}`);
    }, { timeout: 20000, message: 'the restored place' });
  });

  it('keeps the scroll the user left at quit, and brings it back at the next start', async () => {
    const range = await app.execute(`const ed = ${EDITOR}; const range = ed.getContentHeight() - ed.getLayoutInfo().height;
      ed.setPosition({ lineNumber: 60, column: 1 }); ed.setScrollTop(Math.round(range / 4)); return range;`);
    // Quit at once, as a user does: the place must not wait for a timer.
    xkey('ctrl+q');
    await eventually(() => assert.throws(() => execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Ruvo'])), {
      timeout: 20000,
      message: 'the window gone',
    });
    await stop();
    ({ app, stop } = await launchApp({ env: fixture.env, binary: binary.path, ready: `return !!${EDITOR}` }));
    await eventually(async () => {
      const place = await app.execute(`const ed = ${EDITOR};
        return { line: ed.getPosition().lineNumber, top: ed.getScrollTop(), range: ed.getContentHeight() - ed.getLayoutInfo().height };`);
      assert.equal(place.line, 60);
      assert.ok(Math.abs(place.top - place.range / 4) <= 20, `scrolled to ${place.top} of ${place.range} (was ${range})`);
    }, { timeout: 20000, message: 'the place after the restart' });
  });

  it('Open Recent shows a file under the name the sidebar gave it', async () => {
    await eventually(async () => assert.ok((await openRecent()).includes('long.md')), { message: 'long.md in Open Recent' });
    await chooseFromRowMenu(app, 'long.md', 'Rename');
    await app.waitFor(`return document.activeElement?.matches('app-tree-name-input input')`, { message: 'rename input' });
    await app.execute(
      `const input = document.activeElement; input.value = 'longer.md'; input.dispatchEvent(new Event('input', { bubbles: true }));
       input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));`,
    );
    await eventually(async () => {
      const recent = await openRecent();
      assert.ok(recent.includes('longer.md') && !recent.includes('long.md'), JSON.stringify(recent));
    }, { message: 'Open Recent after the rename' });
  });

  it('a new document from Preview view opens in split view, with its editor', async () => {
    xkey('ctrl+3');
    await app.waitFor(`return document.querySelector('[data-view-mode]')?.dataset.viewMode === 'preview'`, { message: 'Preview view' });
    xkey('ctrl+n');
    await app.waitFor(`return document.querySelector('[data-testid="header-title"]')?.textContent.trim() === 'Untitled'`, {
      message: 'the new document',
    });
    await eventuallyEqual(() => app.execute(`return document.querySelector('[data-view-mode]')?.dataset.viewMode`), 'split', 'split view');
    await app.waitFor(`return !!${EDITOR}`, { message: 'its editor' });
  });
});
