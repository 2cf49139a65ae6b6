// The application's accessibility tree as a screen reader sees it: a long-lived Python process
// (atspi_probe.py, on pyatspi) answers one command a line over the session's accessibility bus.
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually } from '../support/eventually.mjs';

const PROBE = join(dirname(fileURLToPath(import.meta.url)), 'atspi_probe.py');

/** Roles a user acts on; each must have a name. */
export const NAMED_ROLES = new Set([
  'push button',
  'toggle button',
  'menu item',
  'check menu item',
  'radio menu item',
  'tree item',
  'check box',
  'switch',
  'radio button',
  'link',
  'entry',
  'password text',
  'combo box',
  'spin button',
]);

export function startProbe() {
  const child = spawn('/usr/bin/python3', [PROBE], { stdio: ['pipe', 'pipe', 'pipe'] });
  let buffer = '';
  let stderr = '';
  const waiting = [];
  child.stdout.on('data', (chunk) => {
    buffer += chunk;
    let newline;
    while ((newline = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, newline);
      buffer = buffer.slice(newline + 1);
      waiting.shift()?.(JSON.parse(line));
    }
  });
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const ask = (command) =>
    new Promise((resolve, reject) => {
      if (child.exitCode !== null) return reject(new Error(`the AT-SPI probe exited: ${stderr}`));
      waiting.push(resolve);
      child.stdin.write(command + '\n');
    });
  const answer = async (command) => {
    const result = await ask(command);
    if (result.error) throw new Error(result.error);
    return result;
  };
  return {
    /** Every object of the application's windows, once `ready(nodes)` holds (bounded wait). */
    tree: (ready = () => true, message = 'the accessibility tree') =>
      eventually(
        async () => {
          const { nodes } = await answer('tree');
          if (!ready(nodes)) throw new Error(`not there yet (${nodes.length} objects)`);
          return nodes;
        },
        { timeout: 20000, interval: 100, message },
      ),
    /** The focused object and its ancestors, innermost first. */
    focus: () => answer('focus'),
    /** The first object of `role` named `name` does its first action, as a screen reader's "activate" does. */
    press: (role, name) => answer(`press ${role}|${name}`),
    stop: () => {
      child.stdin.end();
      child.kill();
    },
  };
}

/** The web page's objects: those below the document frame. */
export function pageNodes(nodes) {
  const start = nodes.findIndex((n) => n.role === 'document web');
  if (start < 0) return [];
  const out = [];
  for (let i = start + 1; i < nodes.length && nodes[i].depth > nodes[start].depth; i++) out.push(nodes[i]);
  return out;
}

/** The objects below the first one that `match`es, with it. */
export function subtree(nodes, match) {
  const start = nodes.findIndex(match);
  if (start < 0) return [];
  const out = [nodes[start]];
  for (let i = start + 1; i < nodes.length && nodes[i].depth > nodes[start].depth; i++) out.push(nodes[i]);
  return out;
}

/** What a screen reader could not name or place: unnamed controls and tree items without a level. */
export function problems(nodes) {
  const found = [];
  for (const n of nodes) {
    if (NAMED_ROLES.has(n.role) && n.name.trim() === '') found.push(`unnamed ${n.role} (${n.attributes.tag ?? n.attributes.toolkit ?? '?'})`);
    if (n.role === 'tree item' && !n.attributes.level) found.push(`tree item "${n.name}" without a level`);
  }
  return found;
}
