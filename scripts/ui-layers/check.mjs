#!/usr/bin/env node
// Keeps the UI's folders pointing one way: a file may import from its own layer and the layers
// below it, never from one above. Run from the repository root, or give the UI folder:
//   node scripts/ui-layers/check.mjs [ui-dir]
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

/**
 * The layers from the top down. A folder belongs to the row with the longest matching prefix, so
 * `services/settings` sits below the other services.
 */
export const LAYERS = [
  { name: 'pages', folders: ['main.ts', 'app', 'workspace', 'editor', 'start'] },
  { name: 'services', folders: ['services', 'terminal'] },
  { name: 'session', folders: ['session'] },
  { name: 'settings', folders: ['services/settings'] },
  { name: 'bridge', folders: ['bridge', 'testing', 'i18n'] },
];

/** The layer of a path relative to the UI folder, or null for a folder no row names. */
export function layerOf(path) {
  const posix = path.split(sep).join('/');
  let best = null;
  LAYERS.forEach((layer, index) => {
    for (const folder of layer.folders) {
      const inside = posix === folder || posix.startsWith(`${folder}/`);
      if (inside && (best === null || folder.length > best.folder.length)) {
        best = { folder, name: layer.name, depth: index };
      }
    }
  });
  return best;
}

const SPECIFIERS = [
  /\b(?:import|export)\s[^;]*?\bfrom\s*['"]([^'"]+)['"]/g,
  /\bimport\s*['"]([^'"]+)['"]/g,
  /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g,
  /\bnew\s+URL\(\s*['"]([^'"]+)['"]\s*,\s*import\.meta\.url/g,
];

/** The relative module specifiers a source file names. */
export function relativeImports(source) {
  const found = [];
  for (const pattern of SPECIFIERS) {
    for (const match of source.matchAll(pattern)) {
      if (match[1].startsWith('.')) {
        found.push(match[1]);
      }
    }
  }
  return found;
}

function sourceFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) {
      return sourceFiles(path);
    }
    return /\.(ts|mjs|js)$/.test(name) ? [path] : [];
  });
}

/** Every import under `uiDir` that points up a layer or leaves the named layers, as text lines. */
export function findViolations(uiDir) {
  const problems = [];
  for (const file of sourceFiles(uiDir)) {
    const from = relative(uiDir, file);
    const own = layerOf(from);
    if (own === null) {
      problems.push(`${from}: in no layer; add its folder to the table in scripts/ui-layers/check.mjs`);
      continue;
    }
    for (const spec of relativeImports(readFileSync(file, 'utf8'))) {
      const to = relative(uiDir, resolve(dirname(file), spec));
      const target = to.startsWith('..') ? null : layerOf(to);
      if (target === null) {
        problems.push(`${from}: imports ${spec}, which is outside the UI's layers`);
      } else if (target.depth < own.depth) {
        problems.push(`${from} (${own.name}) imports ${spec} from the ${target.name} layer above it`);
      }
    }
  }
  return problems;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const uiDir = resolve(process.argv[2] ?? 'ui');
  const problems = findViolations(uiDir);
  for (const problem of problems) {
    console.error(problem);
  }
  if (problems.length > 0) {
    console.error(`UI layers: ${problems.length} import(s) point the wrong way`);
    process.exit(1);
  }
}
