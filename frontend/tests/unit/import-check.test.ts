// The import check on small source trees written for each case.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';
import { checkImports } from '../../../scripts/check-imports.mjs';

const script = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../scripts/check-imports.mjs');
const scratch = mkdtempSync(path.join(tmpdir(), 'import-check-'));
let trees = 0;

afterAll(() => rmSync(scratch, { recursive: true, force: true }));

/** Writes a source tree (path → text) into a new folder and returns the folder. */
function writeTree(tree: Record<string, string>): string {
  const root = path.join(scratch, `tree${trees++}`);
  for (const [file, text] of Object.entries(tree)) {
    mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
    writeFileSync(path.join(root, file), text);
  }
  return root;
}

/** Runs the check on a tree and returns its fault lines. */
function check(tree: Record<string, string>): string[] {
  return checkImports(writeTree(tree)).faults;
}

const exporting = 'export const x = 1;\nexport type T = number;\n';

describe('allowed imports', () => {
  it('passes a tree that follows the layers, with packages, style sheets and same-folder imports', () => {
    const faults = check({
      'geometry/math.ts': exporting,
      'geometry/shapes.ts': "import { x } from './math';\nexport const y = x;\n",
      'model/doc.ts': "import type { T } from '../geometry/math';\nexport const d: T = 1;\n",
      'render/draw.ts': "import { d } from '../model/doc';\nimport { y } from '../geometry/shapes.js';\nexport const r = d + y;\n",
      'editor/index.ts': "import { r } from '../render/draw';\nimport { b } from '../base/dom';\nexport const e = r + b;\n",
      'base/dom.ts': 'export const b = 1;\n',
      'host/bridge.ts': 'export const h = 1;\n',
      'hotkey/hotkey.ts': "import { h } from '../host/bridge';\nexport const k = h;\n",
      'settings/store.ts': "import { k } from '../hotkey/hotkey';\nimport { e } from '../editor';\nexport const s = k + e;\n",
      'ui/index.ts': "import { s } from '../settings/store';\nimport { x } from '../geometry/math';\nexport const u = s + x;\n",
      'main.ts': "import '../styles/main.css';\nimport { describe } from 'vitest';\nimport { u } from './ui';\nvoid [u, describe];\n",
      '../styles/main.css': 'body {}\n',
    });
    expect(faults).toEqual([]);
  });

  it('does not count imports written inside comments or strings', () => {
    const faults = check({
      'geometry/math.ts': [
        "// import { e } from '../editor/index';",
        "/* import { e } from '../editor/index'; */",
        "export const text = \"import { e } from '../editor/index'\";",
      ].join('\n'),
      'editor/index.ts': "import { text } from '../geometry/math';\nexport const e = text;\n",
    });
    expect(faults).toEqual([]);
  });
});

describe('imports against the layers', () => {
  // [importing file, its text, imported file, the reason the line must give]
  const cases: Array<[string, string, string, string]> = [
    ['geometry/math.ts', "import { e } from '../editor/index';", 'editor/index.ts', 'geometry may not import editor'],
    ['model/doc.ts', "import { r } from '../render/draw';", 'render/draw.ts', 'model may not import render'],
    ['editor/index.ts', "import { h } from '../host/bridge';", 'host/bridge.ts', 'editor may not import host'],
    ['hotkey/hotkey.ts', "import { s } from '../settings/store';", 'settings/store.ts', 'hotkey may not import settings'],
    ['capture/flow.ts', "import { s } from '../settings/store';", 'settings/store.ts', 'capture may not import settings'],
    ['base/dom.ts', "import { u } from '../ui/index';", 'ui/index.ts', 'base may not import ui'],
    ['ui/index.ts', "import { m } from '../main';", 'main.ts', 'nothing may import the entry'],
    // Every import form counts, not only the plain one.
    ['hotkey/hotkey.ts', "import type { S } from '../settings/store';", 'settings/store.ts', 'hotkey may not import settings'],
    ['hotkey/hotkey.ts', "export { s } from '../settings/store';", 'settings/store.ts', 'hotkey may not import settings'],
    ['hotkey/hotkey.ts', "export * from '../settings/store';", 'settings/store.ts', 'hotkey may not import settings'],
    ['hotkey/hotkey.ts', "export const later = () => import('../settings/store');", 'settings/store.ts', 'hotkey may not import settings'],
    ['hotkey/hotkey.ts', "export type S = import('../settings/store').S;", 'settings/store.ts', 'hotkey may not import settings'],
  ];
  it.each(cases)('%s: %s', (from, text, to, why) => {
    const tree: Record<string, string> = {
      'geometry/math.ts': exporting,
      'model/doc.ts': exporting,
      'render/draw.ts': exporting,
      'editor/index.ts': exporting,
      'host/bridge.ts': exporting,
      'base/dom.ts': exporting,
      'settings/store.ts': exporting,
      'ui/index.ts': exporting,
      'main.ts': exporting,
    };
    tree[from] = `${text}\n${tree[from] ?? ''}`;
    const faults = check(tree);
    expect(faults).toHaveLength(1);
    const [line] = faults;
    expect(line.startsWith(`${from}: imports ${to}: `)).toBe(true);
    expect(line).toContain(why);
  });
});

describe('import circles', () => {
  it('names every file of a circle of three, type-only imports included', () => {
    const faults = check({
      'editor/a.ts': "import { b } from './b';\nexport const a = b;\n",
      'editor/b.ts': "import type { C } from './c';\nexport const b: C = 1;\n",
      'editor/c.ts': "import { a } from './a';\nexport type C = number;\nexport const c = a;\n",
      'editor/free.ts': "import { a } from './a';\nexport const f = a;\n",
    });
    expect(faults).toEqual(['import circle of 3 files: editor/a.ts, editor/b.ts, editor/c.ts']);
  });

  it('reports separate circles apart, across folders too, and a file importing itself', () => {
    const faults = check({
      'editor/a.ts': "export * from './b';\n",
      'editor/b.ts': "export { x } from './a';\nexport const y = 1;\n",
      'ui/index.ts': "import { s } from '../settings/store';\nexport const u = s;\n",
      'settings/store.ts': "export const s = 1;\nexport const late = () => import('../ui/index');\n",
      'base/self.ts': "import * as me from './self';\nexport const z = me;\n",
    });
    expect(faults.sort()).toEqual([
      'import circle of 1 file: base/self.ts',
      'import circle of 2 files: editor/a.ts, editor/b.ts',
      'import circle of 2 files: settings/store.ts, ui/index.ts',
      'settings/store.ts: imports ui/index.ts: settings may not import ui (settings may import geometry, model, picture, render, base, host, editor, hotkey)',
    ]);
  });
});

describe('what the check cannot place', () => {
  it.each([
    ['a relative import that names no file', { 'editor/a.ts': "import { b } from './missing';\n" }, "editor/a.ts: imports './missing': no such file"],
    ['a folder that the layer table does not know', { 'extras/a.ts': 'export const a = 1;\n' }, 'extras/: folder has no place in the layer table'],
  ])('fails on %s', (_name, tree, line) => {
    expect(check(tree)).toEqual([line]);
  });
});

describe('the command line', () => {
  // Loading TypeScript in a new process takes seconds on a busy machine.
  const run = (root: string) => spawnSync(process.execPath, [script, root], { encoding: 'utf8' });

  it('prints each fault on a line of its own, then the summary, and exits with 1', () => {
    const root = writeTree({
      'hotkey/field.ts': "import { s } from '../settings/store';\nexport const f = s;\n",
      'settings/store.ts': "import { f } from '../hotkey/field';\nexport const s = f;\n",
    });
    const result = run(root);
    expect(result.stdout.trim().split('\n')).toEqual([
      'hotkey/field.ts: imports settings/store.ts: hotkey may not import settings (hotkey may import geometry, model, picture, render, base, host, editor)',
      'import circle of 2 files: hotkey/field.ts, settings/store.ts',
      `import check of ${root}: 2 files, 2 relative imports, 2 faults`,
    ]);
    expect(result.status).toBe(1);
  }, 30_000);

  it('exits with 0 on a clean tree and with 2 on a missing folder', () => {
    const root = writeTree({ 'settings/store.ts': "import { k } from '../hotkey/hotkey';\nexport const s = k;\n", 'hotkey/hotkey.ts': 'export const k = 1;\n' });
    const clean = run(root);
    expect(clean.stdout.trim()).toBe(`import check of ${root}: 2 files, 1 relative imports, 0 faults`);
    expect(clean.status).toBe(0);
    const missing = run(path.join(root, 'nowhere'));
    expect(missing.stderr).toContain('import check: no folder');
    expect(missing.status).toBe(2);
  }, 30_000);
});
