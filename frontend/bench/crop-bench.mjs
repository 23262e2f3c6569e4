// Crop and region cut-out benchmark, in headless Chromium against the built page as shipped,
// driven through the page's own controls (host doubles stand in for the program):
//  1. crop of nine tenths of a 1920×1080 and a 3840×2160 picture: from the mouse release
//     until the editor shows the cut picture;
//  2. a full-size region cut-out of such a display: from the mouse release on the overlay
//     until the editor shows the cut-out.
// Usage: node bench/crop-bench.mjs [built page dir] [runs]   (default dist/, 5 runs)
import { chromium } from '@playwright/test';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { pngNoise } from './png-noise.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.resolve(process.argv[2] ?? path.join(here, '../dist'));
const runs = Number(process.argv[3] ?? 5);
const origin = 'http://quorvane.test';
const sizes = [[1920, 1080], [3840, 2160]];

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--no-sandbox'],
});

/** The page with a one-display host whose capture is `shot` (base64 PNG). */
async function openPage(shot) {
  const page = await browser.newPage({ viewport: { width: 1700, height: 900 } });
  await page.route(`${origin}/**`, async (route) => {
    const rel = new URL(route.request().url()).pathname.slice(1) || 'index.html';
    try {
      const body = await readFile(path.join(pageDir, rel));
      const type = rel.endsWith('.html') ? 'text/html' : rel.endsWith('.css') ? 'text/css'
        : rel.endsWith('.js') ? 'text/javascript' : 'application/octet-stream';
      return route.fulfill({ body, contentType: type });
    } catch {
      return route.fulfill({ status: 404 });
    }
  });
  await page.addInitScript((shot) => {
    const ok = async () => null;
    window.App = {
      PrepareCapture: ok, ShowMainWindow: ok, EnterRegionMode: ok, ExitRegionMode: ok,
      ListMonitors: async () => [{ index: 0, x: 0, y: 0, width: 1, height: 1, label: 'Экран 1' }],
      CaptureMonitor: async () => shot,
      // The program's encoder is measured elsewhere; here it answers at once.
      EncodePicture: async (_p, w, h) => `encoded ${w}x${h}`,
    };
  }, shot);
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  return page;
}

const canvasIs = (page, w, h) => page.waitForFunction(([w, h]) => {
  const c = document.getElementById('canvas');
  return c.width === w && c.height === h;
}, [w, h], { polling: 'raf', timeout: 60_000 });

/** Page point of a picture point on the editor canvas. */
const pagePoint = (page, x, y) => page.evaluate(([x, y]) => {
  const c = document.getElementById('canvas');
  const r = c.getBoundingClientRect();
  return { x: Math.ceil(r.left + (x * r.width) / c.width), y: Math.ceil(r.top + (y * r.height) / c.height) };
}, [x, y]);

async function timeCrop(page, png, w, h) {
  await page.setInputFiles('#uploadInput', { name: 'shot.png', mimeType: 'image/png', buffer: png }, { timeout: 120_000 });
  await canvasIs(page, w, h);
  await page.waitForTimeout(300);
  await page.click('[data-tool="crop"]');
  const a = await pagePoint(page, w * 0.05, h * 0.05);
  const b = await pagePoint(page, w * 0.95, h * 0.95);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  // The cut's size as the page computes it from the pointer.
  const size = await page.evaluate(([a, b]) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    const px = (p) => ({ x: ((p.x - r.left) * c.width) / r.width, y: ((p.y - r.top) * c.height) / r.height });
    const p = px(a), q = px(b);
    return [Math.trunc(Math.abs(q.x - p.x)), Math.trunc(Math.abs(q.y - p.y))];
  }, [a, b]);
  const t0 = performance.now();
  await page.mouse.up();
  await canvasIs(page, size[0], size[1]);
  return performance.now() - t0;
}

async function timeRegion(page, w, h) {
  await page.click('#captureBtn');
  await page.click('#modeRegionBtn');
  await page.waitForFunction(() => !document.getElementById('regionOverlay').classList.contains('hidden'));
  await page.waitForTimeout(200);
  // From the overlay's corner to its opposite corner: the whole picture (a 16:9 picture
  // leaves margins left and right in this page, so the selection reaches its side edges).
  await page.mouse.move(0, 0);
  await page.mouse.down();
  await page.mouse.move(1699, 899, { steps: 4 });
  // The page's last pixel row is the picture's last but one (the pointer cannot reach past it).
  const [cw, ch] = (await page.textContent('#regionSize')).match(/\d+/g).map(Number);
  const t0 = performance.now();
  await page.mouse.up();
  await canvasIs(page, cw, ch);
  const t = performance.now() - t0;
  await page.waitForFunction(() => document.getElementById('toast').textContent === 'Снимок готов', null, { timeout: 60_000 });
  return t;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (xs) => `median ${median(xs).toFixed(0)} ms (runs: ${xs.map((x) => x.toFixed(0)).join(', ')})`;

console.log(`== page ${pageDir}, ${runs} runs each`);
for (const [w, h] of sizes) {
  const png = pngNoise(w, h);
  const crops = [];
  const regions = [];
  for (let i = 0; i < runs; i++) {
    const page = await openPage(png.toString('base64'));
    crops.push(await timeCrop(page, png, w, h));
    regions.push(await timeRegion(page, w, h));
    await page.close();
  }
  console.log(`${w}×${h}: crop of nine tenths ${fmt(crops)}`);
  console.log(`${w}×${h}: full-size region cut-out until shown ${fmt(regions)}`);
}
await browser.close();
