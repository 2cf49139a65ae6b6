// The layer check itself: it must see every kind of import and rank folders by the longest prefix.
import { strict as assert } from 'node:assert';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, describe, it } from 'node:test';
import { findViolations, layerOf } from './check.mjs';

describe('layerOf', () => {
  for (const [path, layer] of [
    ['app/app.component.ts', 'pages'],
    ['main.ts', 'pages'],
    ['services/menu/menu-model.ts', 'services'],
    ['services/settings/settings-store.ts', 'settings'],
    ['services/settings-like.ts', 'services'],
    ['session/names.ts', 'session'],
    ['bridge/ipc.ts', 'bridge'],
    ['sessions/x.ts', null],
  ]) {
    it(`${path} is in ${layer ?? 'no layer'}`, () => {
      assert.equal(layerOf(path)?.name ?? null, layer);
    });
  }
});

describe('findViolations', () => {
  const root = mkdtempSync(join(tmpdir(), 'ui-layers-'));
  after(() => rmSync(root, { recursive: true, force: true }));

  /** A UI folder holding one importing file beside empty targets. */
  function ui(name, files) {
    const dir = join(root, name);
    for (const [path, text] of Object.entries(files)) {
      mkdirSync(dirname(join(dir, path)), { recursive: true });
      writeFileSync(join(dir, path), text);
    }
    return dir;
  }

  for (const [label, source, expected] of [
    ['a named import of the session', "import { A } from '../../session/a';", 1],
    ['a type-only import over two lines', "import type {\n  A,\n} from '../../session/a';", 1],
    ['a re-export', "export { A } from '../../session/a';", 1],
    ['a dynamic import', "const a = () => import('../../session/a');", 1],
    ['a worker address', "new Worker(new URL('../../session/a', import.meta.url));", 1],
    ['an import downwards', "import { B } from './b';\nimport { I } from '../../bridge/ipc';", 0],
    ['a package import', "import { Injectable } from '@angular/core';", 0],
  ]) {
    it(`${label} in the settings layer: ${expected} problem(s)`, () => {
      const dir = ui(label.replace(/\W+/g, '-'), {
        'services/settings/x.ts': source,
        'services/settings/b.ts': '',
        'session/a.ts': '',
        'bridge/ipc.ts': '',
      });
      assert.equal(findViolations(dir).length, expected);
    });
  }

  it('names a file outside every layer and an import that leaves the UI', () => {
    const dir = ui('outside', { 'extras/x.ts': '', 'bridge/y.ts': "import '../../elsewhere';" });
    const problems = findViolations(dir);
    assert.equal(problems.length, 2);
    assert.match(problems.join('\n'), /extras\/x\.ts: in no layer/);
    assert.match(problems.join('\n'), /outside the UI's layers/);
  });
});
