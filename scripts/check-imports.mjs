// Checks the page's import graph: every relative import in frontend/src (static, type-only,
// `export … from` and dynamic `import()`) must follow the layer table below, and no set of
// files may import each other in a circle. Prints one line per fault and exits with 1 when
// there is any.
//
//   node scripts/check-imports.mjs [folder]      (default: frontend/src beside this script)
//
// Imports are read with TypeScript's own pre-processor (already installed for the page), so
// imports inside comments and strings do not count and every import form is seen.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const ts = createRequire(path.join(repo, 'frontend', 'package.json'))('typescript');

/** The files directly in the checked folder (main.ts) form this layer. */
const ENTRY = 'entry';
const FEATURE_DEPS = ['geometry', 'model', 'picture', 'render', 'base', 'host', 'editor'];

/**
 * Folder → the other folders its files may import. Imports inside one folder are always
 * allowed. `null` means every folder except the entry.
 */
export const LAYERS = {
  geometry: [],
  model: ['geometry'],
  picture: ['geometry'],
  render: ['geometry', 'model', 'picture'],
  base: [],
  host: [],
  editor: ['geometry', 'model', 'picture', 'render', 'base'],
  capture: FEATURE_DEPS,
  settings: [...FEATURE_DEPS, 'hotkey'],
  hotkey: FEATURE_DEPS,
  output: FEATURE_DEPS,
  history: FEATURE_DEPS,
  ui: null,
  [ENTRY]: null,
};

const SOURCE = /\.(ts|tsx|mts|cts|js|mjs)$/;
const TRY_EXTENSIONS = ['.ts', '.tsx', '.mts', '.js', '.mjs'];

function sourceFiles(dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) out.push(...sourceFiles(full));
    else if (SOURCE.test(name) && !name.endsWith('.d.ts')) out.push(full);
  }
  return out;
}

const isFile = (p) => existsSync(p) && statSync(p).isFile();

/** The file a relative specifier names, the way the bundler finds it, or null. */
function resolveImport(fromFile, specifier) {
  const base = path.resolve(path.dirname(fromFile), specifier);
  const candidates = [base, ...TRY_EXTENSIONS.map((e) => base + e), ...TRY_EXTENSIONS.map((e) => path.join(base, 'index' + e))];
  // "./x.js" may name the TypeScript file "./x.ts".
  if (/\.m?js$/.test(base)) candidates.push(base.replace(/\.(m?)js$/, '.$1ts'));
  return candidates.find(isFile) ?? null;
}

/** The layer of a file: its first folder under the root, or the entry for the root's own files. */
function layerOf(root, file) {
  const parts = path.relative(root, file).split(path.sep);
  return parts.length === 1 ? ENTRY : parts[0];
}

function layerFault(root, from, to) {
  const a = layerOf(root, from);
  const b = layerOf(root, to);
  if (a === b) return null;
  if (!(b in LAYERS)) return null; // reported once for the folder itself
  if (b === ENTRY) return 'nothing may import the entry';
  const allowed = LAYERS[a];
  if (allowed === undefined || allowed === null || allowed.includes(b)) return null;
  const may = allowed.length ? allowed.join(', ') : 'nothing outside itself';
  return `${a} may not import ${b} (${a} may import ${may})`;
}

/** Strongly connected components (Tarjan), iterative so deep chains cannot overflow the stack. */
function circles(nodes, edges) {
  let next = 0;
  const index = new Map();
  const low = new Map();
  const onStack = new Set();
  const stack = [];
  const found = [];
  for (const start of nodes) {
    if (index.has(start)) continue;
    const work = [[start, 0]];
    index.set(start, next);
    low.set(start, next++);
    stack.push(start);
    onStack.add(start);
    while (work.length) {
      const frame = work[work.length - 1];
      const [v, i] = frame;
      const targets = edges.get(v) ?? [];
      if (i < targets.length) {
        frame[1] += 1;
        const w = targets[i];
        if (!index.has(w)) {
          index.set(w, next);
          low.set(w, next++);
          stack.push(w);
          onStack.add(w);
          work.push([w, 0]);
        } else if (onStack.has(w)) {
          low.set(v, Math.min(low.get(v), index.get(w)));
        }
        continue;
      }
      work.pop();
      if (work.length) {
        const parent = work[work.length - 1][0];
        low.set(parent, Math.min(low.get(parent), low.get(v)));
      }
      if (low.get(v) === index.get(v)) {
        const component = [];
        let w;
        do {
          w = stack.pop();
          onStack.delete(w);
          component.push(w);
        } while (w !== v);
        if (component.length > 1 || targets.includes(v)) found.push(component.sort());
      }
    }
  }
  return found;
}

/** Checks the folder; returns the fault lines and what was read. */
export function checkImports(root) {
  const rel = (f) => path.relative(root, f).split(path.sep).join('/');
  const files = sourceFiles(root);
  const faults = [];
  const edges = new Map();
  let imports = 0;

  const unknownFolders = new Set();
  for (const file of files) {
    const layer = layerOf(root, file);
    if (!(layer in LAYERS) && !unknownFolders.has(layer)) {
      unknownFolders.add(layer);
      faults.push(`${layer}/: folder has no place in the layer table`);
    }
  }

  for (const file of files) {
    const targets = new Set();
    const { importedFiles } = ts.preProcessFile(readFileSync(file, 'utf8'), true, true);
    for (const { fileName: specifier } of importedFiles) {
      if (!specifier.startsWith('./') && !specifier.startsWith('../')) continue; // a package
      imports += 1;
      const target = resolveImport(file, specifier);
      if (target === null) {
        faults.push(`${rel(file)}: imports '${specifier}': no such file`);
        continue;
      }
      // Style sheets and other files outside the folder belong to no layer.
      if (path.relative(root, target).startsWith('..')) continue;
      const why = layerFault(root, file, target);
      if (why) faults.push(`${rel(file)}: imports ${rel(target)}: ${why}`);
      if (SOURCE.test(target)) targets.add(target);
    }
    edges.set(file, [...targets]);
  }

  for (const circle of circles(files, edges)) {
    faults.push(`import circle of ${circle.length} file${circle.length === 1 ? '' : 's'}: ${circle.map(rel).join(', ')}`);
  }
  return { faults, files: files.length, imports };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = path.resolve(process.argv[2] ?? path.join(repo, 'frontend', 'src'));
  if (!existsSync(root) || !statSync(root).isDirectory()) {
    console.error(`import check: no folder ${root}`);
    process.exit(2);
  }
  const { faults, files, imports } = checkImports(root);
  for (const line of faults) console.log(line);
  console.log(`import check of ${root}: ${files} files, ${imports} relative imports, ${faults.length} fault${faults.length === 1 ? '' : 's'}`);
  process.exit(faults.length ? 1 : 0);
}
