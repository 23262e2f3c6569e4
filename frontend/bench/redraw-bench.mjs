// Redraw benchmark in headless Chromium, the twin of bench/redraw/bench_redraw.py (the real
// program): the fixture screenshots at 1920×1080 and 3840×2160 loaded through the page's file
// input, then the same page driver (bench/redraw/redraw_page.js) times the same rows as in
// the program, against the same reference (the picture drawn whole once), and through the
// benchmark page's handle two more with the 50 shapes: the redraw from scratch that keeps
// nothing between redraws (what every redraw cost before the editor's canvas kept layers),
// and the cold redraw of a new cache (its layer and tiles all made: the first redraw after a
// new picture).
// QUORVANE_REDRAW_WILL_READ=0|1 fixes the canvas context's willReadFrequently before the page
// makes it; QUORVANE_CHROMIUM_ARGS adds switches to Chromium's command line.
// Usage: node bench/redraw-bench.mjs <built page dir>   (see bench/redraw/run.sh)
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchScript, launchChromium, openBenchPage } from './bench-page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.resolve(process.argv[2] ?? path.join(here, '../dist'));
const fixtures = process.env.QUORVANE_FIXTURES ?? path.join(here, '../../../shared/fixtures');
const runs = Number(process.env.QUORVANE_BENCH_RUNS ?? 41);
const willRead = process.env.QUORVANE_REDRAW_WILL_READ ?? '';
const driver = await readFile(path.join(here, '../../bench/redraw/redraw_page.js'), 'utf8');
const script = await benchScript();
const browser = await launchChromium((process.env.QUORVANE_CHROMIUM_ARGS ?? '').split(' ').filter(Boolean));
const openPage = () => openBenchPage(browser, pageDir, script);

async function loadFixture(page, file, w) {
  if (willRead) {
    await page.evaluate((on) => document.getElementById('canvas').getContext('2d', { willReadFrequently: on }) !== null,
      willRead === '1');
  }
  await page.setInputFiles('#uploadInput', { name: file, mimeType: 'image/png', buffer: await readFile(path.join(fixtures, file)) });
  await page.waitForFunction((w) => document.getElementById('canvas').width === w, w, { timeout: 60_000 });
}

const viaHandle = (page, name) => page.evaluate(([runs, name]) => {
  const times = [];
  for (let i = 0; i < runs + 3; i++) {
    const t0 = performance.now();
    const c = window.__editorBench[name]();
    c.getContext('2d').getImageData(c.width - 1, c.height - 1, 1, 1);
    if (i >= 3) times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return { median: times[times.length >> 1], p90: times[Math.floor(times.length * 0.9)], min: times[0] };
}, [runs, name]);

const BARE_ROWS = [
  ['idleRedraw', 'redraw, nothing changed'],
  ['drawGesture', 'frame drawing a rectangle'],
  ['acrossGesture', 'frame, rectangle corner to corner'],
];
const ROWS = [
  ...BARE_ROWS,
  ['moveGesture', 'frame moving shape 23 of 50'],
  ['firstMoveFrame', 'first frame of that move'],
  ['restyleBottom', 'frame restyling the bottom shape'],
];

const line = (label, r, base) => `  ${label.padEnd(46)} ${r.median.toFixed(2).padStart(7)} ms   ${(r.median / base).toFixed(2).padStart(6)} × ref` +
  `   (p90 ${r.p90.toFixed(2)}, min ${r.min.toFixed(2)})   ${((r.median / (1000 / 60)) * 100).toFixed(0).padStart(3)} % of a 60 Hz frame`;
const bench = (page, name) => page.evaluate(([name, n]) => window.__redrawBench[name](n), [name, runs]);

console.log(`redraw in headless Chromium, median ms of ${runs} runs`);
for (const [w, h, file] of [[1920, 1080, 'screen1080.png'], [3840, 2160, 'screen2160.png']]) {
  const page = await openPage();
  await loadFixture(page, file, w);
  await page.evaluate(driver);
  const attrs = await page.evaluate(() => window.__redrawBench.attributes());
  const ref = await bench(page, 'reference');
  const bare = {};
  for (const [name] of BARE_ROWS) bare[name] = await bench(page, name);
  const counts = await page.evaluate(() => window.__redrawBench.buildDocument());
  const results = {};
  for (const [name] of ROWS) results[name] = await bench(page, name);
  const scratch = await viaHandle(page, 'redrawFromScratch');
  const cold = await viaHandle(page, 'redrawCold');
  const kinds = Object.entries(counts).sort().map(([k, n]) => `${n} ${k}`).join(', ');
  console.log(`== ${w}x${h} (canvas willReadFrequently: ${attrs.willReadFrequently}); shapes: ${kinds}`);
  console.log(line('reference: the picture drawn whole', ref, ref.median));
  for (const [name, label] of BARE_ROWS) console.log(line(`bare: ${label}`, bare[name], ref.median));
  for (const [name, label] of ROWS) console.log(line(`50 shapes: ${label}`, results[name], ref.median));
  console.log(line('50 shapes: redraw from scratch', scratch, ref.median));
  console.log(line('50 shapes: cold redraw, new layers', cold, ref.median));
  await page.close();
}
await browser.close();
