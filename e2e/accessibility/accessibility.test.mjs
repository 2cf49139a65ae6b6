// The desktop application's accessibility tree, read over AT-SPI as a screen reader reads it, on
// the pages a writer goes through: the welcome page, a folder with a document in split view, the
// settings dialog and the tree's context menu. Every control must have a name, every tree item
// its level, and a modal dialog must keep Tab inside itself.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { desktopBinary } from '../desktop/binary.mjs';
import { makeFixture } from '../desktop/fixtures.mjs';
import { launchApp } from '../desktop/webdriver.mjs';
import { eventually } from '../support/eventually.mjs';
import { pageNodes, problems, startProbe, subtree } from './atspi.mjs';

const binary = desktopBinary();
const skip = binary.skip || (!process.env.DBUS_SESSION_BUS_ADDRESS && 'no private D-Bus session (run under dbus-run-session)');

let fixture;
let app;
let stop;
let probe;

const has = (role, name) => (nodes) => nodes.some((n) => n.role === role && (name === undefined || n.name === name));

/** The focused object's description and its ancestors, once `holds(focus)` (bounded wait). */
const focusWhere = (holds, message) =>
  eventually(
    async () => {
      const focus = await probe.focus();
      assert.ok(focus.focused && holds(focus), `focus is on ${JSON.stringify(focus.focused)}`);
      return focus;
    },
    { timeout: 10000, interval: 50, message },
  );

/** A key chord to the window through the X server: the menu's accelerators are GTK's, not the page's. */
function xkey(chord) {
  const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', 'Ruvo'], { encoding: 'utf8' }).trim().split('\n');
  execFileSync('xdotool', ['windowfocus', '--sync', ids[0]]);
  execFileSync('xdotool', ['key', '--clearmodifiers', chord]);
}

describe('accessibility tree', { skip }, () => {
  before(async () => {
    fixture = makeFixture();
    // Long enough that its last blocks wait as stand-ins while the top is in view.
    // A link back to the top in the middle, far from the top and from the far blocks at the end.
    const paragraphs = Array.from({ length: 600 }, (_, i) =>
      i === 300 ? 'Middle text with [back to the top](#top) in it.' : `Paragraph ${i} with [a link](#p${i}) in it.`,
    ).join('\n\n');
    const far = [
      '## Far heading',
      'Far text & more, with [the far link](#p1) in it.',
      '```js\nconst far = 1;\n```',
      '- [x] Far task done\n- [ ] Far task open',
      'The end.',
    ].join('\n\n');
    writeFileSync(join(fixture.docs, 'long.md'), `# Top\n\n${paragraphs}\n\n${far}\n`);
    ({ app, stop } = await launchApp({ env: fixture.env, binary: binary.path }));
    probe = startProbe();
  });

  after(async () => {
    probe?.stop();
    await stop?.();
  });

  it('names every control of the welcome page', async () => {
    const nodes = pageNodes(await probe.tree(has('push button', 'Open Folder Ctrl+Shift+O'), 'the welcome page'));
    assert.deepEqual(problems(nodes), []);
  });

  it('names and places every control of a folder with a document in split view', async () => {
    await (await app.find('[data-testid="recent-folders"] button')).click();
    await app.waitFor(`return document.querySelector('app-file-tree [role="treeitem"]')`, { message: 'the tree' });
    // The nested folder open, so the tree has two levels; then a document in split view.
    await (await app.find('app-file-tree [data-path$="/notes"]')).click();
    await app.waitFor(`return document.querySelector('app-file-tree [data-path$="/notes/b.md"]')`, { message: 'the nested file' });
    await (await app.find('app-file-tree [data-path$="/a.md"]')).click();
    await app.waitFor(`return document.querySelector('app-markdown-preview h1')`, { message: 'the preview' });

    const nodes = pageNodes(
      await probe.tree((n) => has('tree item', 'b.md')(n) && n.some((x) => x.role === 'heading' && x.name === 'Alpha'), 'the split view'),
    );
    assert.deepEqual(problems(nodes), []);
    const items = nodes.filter((n) => n.role === 'tree item');
    assert.deepEqual(
      items.map((n) => [n.name, n.attributes.level, n.attributes.posinset ?? null, n.attributes.setsize ?? null]),
      items.map((n) => [n.name, n.name === 'b.md' ? '2' : '1', n.attributes.posinset ?? null, n.attributes.setsize ?? null]),
      'levels',
    );
    assert.ok(items.find((n) => n.name === 'notes').states.includes('expanded'), 'the open folder says so');
    assert.ok(items.find((n) => n.name === 'a.md').states.includes('selected'), 'the open document is the selected row');
    assert.ok(nodes.some((n) => n.name === 'Preview' && n.attributes['xml-roles'] === 'region'), 'the preview is a named region');
    assert.ok(nodes.some((n) => n.name === 'Dark theme' && n.attributes['xml-roles'] === 'switch'), 'the theme switch');
  });

  it("shows Find's toggles with their states", async () => {
    xkey('ctrl+f');
    const matchCase = (nodes) => nodes.find((n) => n.role === 'check box' && n.name.startsWith('Match Case'));
    const before = matchCase(await probe.tree((n) => matchCase(n) !== undefined, 'the find widget'));
    assert.ok(!before.states.includes('checked'), 'Match Case starts off');
    const nodes = pageNodes(await probe.tree());
    for (const name of ['Match Whole Word', 'Use Regular Expression']) {
      assert.ok(nodes.some((n) => n.role === 'check box' && n.name.startsWith(name)), `${name} is a check box`);
    }
    await app.execute(`document.querySelector('.find-widget .monaco-custom-toggle[aria-label^="Match Case"]').click()`);
    await probe.tree((n) => matchCase(n)?.states.includes('checked'), 'Match Case reads as checked');
    await app.keys('Escape');
    await probe.tree((n) => matchCase(n) === undefined || !matchCase(n).states.includes('showing'), 'the find widget closed');
  });

  it("keeps a row being named in the tree, its field labelled", async () => {
    await (await app.find('[data-testid="new-file"]')).click();
    const nodes = pageNodes(await probe.tree(has('entry', 'File name (.md)'), 'the name field'));
    const row = subtree(nodes, (n) => n.role === 'tree item' && n.name === 'File name (.md)');
    assert.ok(row.length > 0, 'the row being named is a tree item');
    assert.equal(row[0].attributes.level, '1');
    assert.ok(row.some((n) => n.role === 'entry' && n.name === 'File name (.md)'), 'its field is inside it');
    await app.keys('Escape');
    await probe.tree((n) => !has('entry', 'File name (.md)')(n), 'the name field closed');
  });

  it('keeps Tab inside the settings dialog, names its controls and closes it with Escape', async () => {
    await (await app.find('[data-testid="open-settings"]')).click();
    const nodes = subtree(
      await probe.tree(has('dialog', 'Settings'), 'the settings dialog'),
      (n) => n.role === 'dialog' && n.name === 'Settings',
    );
    assert.deepEqual(problems(nodes), []);
    // Round the dialog's stops and past the last: every focus stays inside it.
    const stops = await app.execute(`return document.querySelectorAll('.ruvo-modal-box :is(button, select, input):not([disabled])').length`);
    let previous = (await focusWhere((f) => f.ancestors.some((a) => a.role === 'dialog'), 'focus in the dialog')).focused;
    for (let i = 0; i < stops + 2; i++) {
      await app.keys('Tab');
      const focus = await focusWhere((f) => JSON.stringify(f.focused) !== JSON.stringify(previous) || stops === 1, `Tab ${i + 1} moved`);
      assert.ok(focus.ancestors.some((a) => a.role === 'dialog' && a.name === 'Settings'), `Tab ${i + 1} left the dialog for ${JSON.stringify(focus.focused)}`);
      previous = focus.focused;
    }
    await app.keys('Escape');
    await probe.tree((n) => !has('dialog', 'Settings')(n), 'the settings dialog closed');
  });

  it("opens the tree's context menu from the keyboard with named items and the focus on the first", async () => {
    await app.execute(`document.querySelector('app-file-tree [data-path$="/a.md"]').focus()`);
    await focusWhere((f) => f.focused.role === 'tree item' && f.focused.name === 'a.md', 'the row focused');
    await app.keys(['Shift', 'F10']);
    const focus = await focusWhere((f) => f.focused.role === 'menu item', 'the menu focused');
    assert.equal(focus.focused.name, 'Rename');
    const nodes = subtree(await probe.tree(has('menu', 'a.md'), 'the context menu'), (n) => n.role === 'menu' && n.name === 'a.md');
    assert.deepEqual(problems(nodes), []);
    assert.deepEqual(
      nodes.filter((n) => n.role === 'menu item').map((n) => n.name),
      ['Rename', 'Copy', 'Cut', 'Paste', 'Copy path', 'Delete'],
    );
    await app.keys('Escape');
    await focusWhere((f) => f.focused.role === 'tree item' && f.focused.name === 'a.md', 'the focus back on the row');
  });

  it('reads the blocks far down a long document while they still stand in, and acts on their controls', async () => {
    await (await app.find('app-file-tree [data-path$="/long.md"]')).click();
    await app.waitFor(`return document.querySelector('app-markdown-preview h1')?.textContent === 'Top'`, { message: 'the long preview' });
    // Whether the far blocks are still stand-ins: their skeletons hold the far heading and the copy button.
    const standsIn = () =>
      app.execute(`return [...document.querySelectorAll('app-markdown-preview .ruvo-deferred .ruvo-skeleton')].filter((s) => /Far heading|Copy|Far task|back to the top/.test(s.textContent)).length`);
    // Their skeletons come in idle time after the paint.
    await eventually(async () => assert.equal(await standsIn(), 4), { timeout: 20000, interval: 100, message: 'the far heading, code, task list and middle link stand in' });

    const farBlocks = (n) =>
      has('heading', 'Far heading')(n) && has('push button', 'Copy the js code')(n) && has('link', 'the far link')(n) && has('link', 'back to the top')(n) && has('check box', 'Far task open')(n);
    const nodes = pageNodes(await probe.tree(farBlocks, 'the far blocks'));
    assert.equal(nodes.find((n) => n.role === 'heading' && n.name === 'Far heading').attributes.level, '2');
    const boxes = nodes.filter((n) => n.role === 'check box' && n.name.startsWith('Far task'));
    assert.deepEqual(
      boxes.map((n) => [n.name, n.states.includes('checked')]),
      [['Far task done', true], ['Far task open', false]],
    );
    const texts = nodes.filter((n) => n.role === 'paragraph').map((n) => n.text ?? '');
    assert.ok(texts.some((t) => t.startsWith('Far text & more, with ')), `the far paragraph's text is read: ${JSON.stringify(texts.slice(-4))}`);
    assert.ok(texts.includes('The end.'), 'the last paragraph is read');
    // Every link of the document is named, those of the blocks on the page below the view too.
    assert.deepEqual(problems(nodes), []);
    assert.deepEqual(nodes.filter((n) => n.role === 'paragraph' && !n.text).length, 0, 'every paragraph is read');
    assert.equal(await standsIn(), 4, 'read while they still stand in');

    // The stand-in's link does what the real one does when a screen reader activates it (WebKit's
    // "jump" focuses a link): the focus lands on the real link, in view; Enter then follows it.
    await probe.press('link', 'back to the top');
    await app.waitFor(
      `const a = document.activeElement;
       const host = document.querySelector('app-markdown-preview').getBoundingClientRect();
       const at = a?.getBoundingClientRect();
       return a?.matches('app-markdown-preview a[href="#top"]') && !a.closest('.ruvo-deferred') && at.top >= host.top && at.bottom <= host.bottom`,
      { message: 'the focus on the real link, in view' },
    );
    await app.keys('Enter');
    await app.waitFor(`return document.querySelector('app-markdown-preview').scrollTop < 50`, { message: 'the link followed to the top' });
    // Activating the stand-in's copy button copies through the real one, which takes the focus.
    assert.equal(await app.execute(`return !!document.querySelector('app-markdown-preview .ruvo-deferred .ruvo-skeleton button')`), true, 'the copy button still stands in');
    await probe.press('push button', 'Copy the js code');
    await app.waitFor(
      `const b = document.activeElement;
       return b?.matches('app-markdown-preview button[data-ruvo-copy]') && !b.closest('.ruvo-deferred') && b.closest('.ruvo-code-block').textContent.includes('const far')`,
      { message: 'the focus on the real copy button' },
    );
  });
});
