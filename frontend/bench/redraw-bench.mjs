// Redraw benchmark in headless Chromium, the twin of bench/redraw/bench_redraw.py (the real
// program): the fixture screenshots at 1920×1080 and 3840×2160 loaded through the page's file
// input, then the same page driver (bench/redraw/redraw_page.js) times a whole redraw of the
// bare picture (the baseline), and with 50 shapes (5 blurs) the same rows as in the program
// and, through the benchmark page's handle, the redraw from scratch that keeps nothing between
// redraws (what every redraw cost before the editor's canvas kept layers).
// QUORVANE_REDRAW_WILL_READ=0|1 fixes the canvas context's willReadFrequently before the page
// makes it. Usage: node bench/redraw-bench.mjs <built page dir>   (see bench/redraw/run.sh)
import { chromium } from '@playwright/test';
import { build } from 'esbuild';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.resolve(process.argv[2] ?? path.join(here, '../dist'));
const fixtures = process.env.QUORVANE_FIXTURES ?? path.join(here, '../../../shared/fixtures');
const runs = Number(process.env.QUORVANE_BENCH_RUNS ?? 41);
const willRead = process.env.QUORVANE_REDRAW_WILL_READ ?? '';
const origin = 'http://quorvane.test';
const driver = await readFile(path.join(here, '../../bench/redraw/redraw_page.js'), 'utf8');

const bundle = await build({
  entryPoints: [path.join(here, 'editor-bench-page.ts')],
  bundle: true, format: 'esm', write: false, loader: { '.css': 'empty' }, target: 'es2022',
});
const benchScript = bundle.outputFiles[0].text;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--no-sandbox'],
});

async function openPage() {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.route(`${origin}/**`, async (route) => {
    const rel = new URL(route.request().url()).pathname.slice(1) || 'index.html';
    if (rel === 'assets/index.js') return route.fulfill({ body: benchScript, contentType: 'text/javascript' });
    try {
      const body = await readFile(path.join(pageDir, rel));
      const type = rel.endsWith('.html') ? 'text/html' : rel.endsWith('.css') ? 'text/css' : 'application/octet-stream';
      return route.fulfill({ body, contentType: type });
    } catch {
      return route.fulfill({ status: 404 });
    }
  });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.__editorBench !== undefined);
  return page;
}

async function loadFixture(page, file, w) {
  if (willRead) {
    await page.evaluate((on) => document.getElementById('canvas').getContext('2d', { willReadFrequently: on }) !== null,
      willRead === '1');
  }
  await page.setInputFiles('#uploadInput', { name: file, mimeType: 'image/png', buffer: await readFile(path.join(fixtures, file)) });
  await page.waitForFunction((w) => document.getElementById('canvas').width === w, w, { timeout: 60_000 });
}

const fromScratch = (page) => page.evaluate((runs) => {
  const times = [];
  for (let i = 0; i < runs + 3; i++) {
    const t0 = performance.now();
    const c = window.__editorBench.redrawFromScratch();
    c.getContext('2d').getImageData(c.width - 1, c.height - 1, 1, 1);
    if (i >= 3) times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { median: times[times.length >> 1], p90: times[Math.floor(times.length * 0.9)], min: times[0] };
}, runs);

const ROWS = [
  ['fullRedraw', 'whole redraw, 50 shapes'],
  ['idleRedraw', 'redraw with nothing changed'],
  ['drawGesture', 'frame drawing a rectangle'],
  ['moveGesture', 'frame moving shape 23 of 50'],
  ['firstMoveFrame', 'first frame of that move'],
  ['restyleBottom', 'frame restyling the bottom shape'],
];

const line = (label, r, base) => `  ${label.padEnd(34)} ${r.median.toFixed(2).padStart(7)} ms   ${(r.median / base).toFixed(2).padStart(6)} × bare` +
  `   (p90 ${r.p90.toFixed(2)}, min ${r.min.toFixed(2)})   ${((r.median / (1000 / 60)) * 100).toFixed(0).padStart(3)} % of a 60 Hz frame`;

console.log(`redraw in headless Chromium, median ms of ${runs} runs`);
for (const [w, h, file] of [[1920, 1080, 'screen1080.png'], [3840, 2160, 'screen2160.png']]) {
  const page = await openPage();
  await loadFixture(page, file, w);
  await page.evaluate(driver);
  const attrs = await page.evaluate(() => window.__redrawBench.attributes());
  const bare = await page.evaluate((n) => window.__redrawBench.fullRedraw(n), runs);
  const bareDraw = await page.evaluate((n) => window.__redrawBench.drawGesture(n), runs);
  const counts = await page.evaluate(() => window.__redrawBench.buildDocument());
  const results = {};
  for (const [name] of ROWS) results[name] = await page.evaluate(([name, n]) => window.__redrawBench[name](n), [name, runs]);
  const scratch = await fromScratch(page);
  const kinds = Object.entries(counts).sort().map(([k, n]) => `${n} ${k}`).join(', ');
  console.log(`== ${w}x${h} (canvas willReadFrequently: ${attrs.willReadFrequently}); shapes: ${kinds}`);
  console.log(line('whole redraw, bare picture', bare, bare.median));
  console.log(line('frame drawing a rectangle, bare', bareDraw, bare.median));
  for (const [name, label] of ROWS) console.log(line(label, results[name], bare.median));
  console.log(line('redraw from scratch, 50 shapes', scratch, bare.median));
  await page.close();
}
await browser.close();
