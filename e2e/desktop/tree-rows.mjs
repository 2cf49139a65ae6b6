// The sidebar tree's rows and their context menu, as the desktop tests reach them.
import { Element } from './webdriver.mjs';

/** The tree row named `name`, as an element of the session `app`. */
export async function treeRow(app, name) {
  const found = await app.execute(
    `return [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].find((b) => b.textContent.trim() === arguments[0]) ?? null`,
    name,
  );
  if (!found) throw new Error(`no tree row named ${name}`);
  return new Element(app, Object.values(found)[0]);
}

/** Opens the context menu of the row named `name` (a right click on it) and chooses `item`. */
export async function chooseFromRowMenu(app, name, item) {
  await app.execute(
    `const row = [...document.querySelectorAll('app-file-tree button[role="treeitem"]')].find((b) => b.textContent.trim() === arguments[0]);
     const r = row.getBoundingClientRect();
     row.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: r.left + 20, clientY: r.top + 10, button: 2 }));`,
    name,
  );
  await app.waitFor(`return document.querySelector('[data-testid="node-menu"]')`, { message: 'node menu' });
  const found = await app.execute(
    `return [...document.querySelectorAll('[data-testid="node-menu"] [role="menuitem"]')].find((b) => b.textContent.trim() === arguments[0]) ?? null`,
    item,
  );
  if (!found) throw new Error(`no menu item ${item}`);
  await new Element(app, Object.values(found)[0]).click();
}
