// Editor benchmark, in headless Chromium against the built page:
//  1. median time of one full redraw from scratch (renderScene, as pictures leaving the editor
//     are drawn) at 1920×1080 and 3840×2160 with 50 shapes of every kind (5 of them blurs),
//     against a baseline redraw of the bare picture in the same run; the editor canvas's own
//     redraws, which keep layers, are timed by bench/redraw;
//  2. the page's JS heap after 25 edits on a 3840×2160 picture, against the heap cost of one
//     copy of the picture's address (and against snapshots kept as full texts).
// Usage: node bench/editor-bench.mjs <built page dir>   (see scripts/bench-editor.sh)
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { benchScript, launchChromium, openBenchPage as openPage } from './bench-page.mjs';
import { pngNoise } from './png-noise.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const pageDir = path.resolve(process.argv[2] ?? path.join(here, '../dist'));
const script = await benchScript();
const browser = await launchChromium(['--enable-precise-memory-info', '--js-flags=--expose-gc']);
const openBenchPage = () => openPage(browser, pageDir, script);

/** A w×h picture with noise and structure (so the PNG is as large as a real screenshot's). */
function loadPicture(page, w, h) {
  return page.evaluate(async ([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    const img = g.createImageData(w, h);
    let seed = 12345;
    for (let i = 0; i < img.data.length; i += 4) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      const x = (i / 4) % w;
      img.data[i] = (x * 7) & 255; img.data[i + 1] = seed & 63; img.data[i + 2] = (seed >> 8) & 255; img.data[i + 3] = 255;
    }
    g.putImageData(img, 0, 0);
    const url = c.toDataURL('image/png');
    await window.__editorBench.loadEditorImage(url);
    return url.length;
  }, [w, h]);
}

function addShapes(page, w, h) {
  return page.evaluate(([w, h]) => {
    const b = window.__editorBench;
    const doc = b.document;
    const brush = { color: '#ff4d4f', size: 4 };
    const kinds = ['arrow', 'line', 'rect', 'ellipse', 'marker', 'step', 'smile', 'text', 'rect'];
    const sx = w / 1920, sy = h / 1080;
    let blurs = 0;
    for (let i = 0; i < 50; i++) {
      const x = (80 + (i % 10) * 170) * sx, y = (80 + Math.floor(i / 10) * 190) * sy;
      const p = { x, y }, q = { x: x + 140 * sx, y: y + 120 * sy };
      const id = doc.nextShapeId++;
      let s;
      if (i % 10 === 4) { s = b.makeDragShape('blur', id, p, { x: x + 300 * sx, y: y + 200 * sy }, brush); blurs++; }
      else {
        const k = kinds[i % kinds.length];
        if (k === 'marker') s = b.makeMarker(id, Array.from({ length: 60 }, (_, j) => [x + j * 2.3 * sx, y + Math.sin(j / 5) * 40 * sy]), brush);
        else if (k === 'step') s = b.makeStep(id, p, doc.stepCounter++, brush);
        else if (k === 'smile') s = b.makeSmile(id, p, '😎', brush);
        else if (k === 'text') s = b.makeText(id, p, 'Важно проверить\nэтот участок', brush);
        else s = b.makeDragShape(k, id, p, q, brush);
      }
      doc.shapes.push(s);
    }
    b.pushSnapshot();
    b.redraw();
    return { shapes: doc.shapes.length, blurs };
  }, [w, h]);
}

/**
 * Median and spread of one redraw from scratch; the canvas is read back after it so the
 * drawing is done.
 */
function timeRedraws(page, runs) {
  return page.evaluate((runs) => {
    const b = window.__editorBench;
    const times = [];
    for (let i = 0; i < runs + 3; i++) {
      const t0 = performance.now();
      const canvas = b.redrawFromScratch();
      canvas.getContext('2d').getImageData(canvas.width - 1, canvas.height - 1, 1, 1);
      const t = performance.now() - t0;
      if (i >= 3) times.push(t);
    }
    times.sort((a, c) => a - c);
    return { median: times[Math.floor(times.length / 2)], p90: times[Math.floor(times.length * 0.9)], min: times[0] };
  }, runs);
}

const fmt = (ms) => `${ms.toFixed(2)} ms`;

console.log('== editor redraw from scratch (median of 21 runs, one full redraw each)');
for (const [w, h] of [[1920, 1080], [3840, 2160]]) {
  const page = await openBenchPage();
  await loadPicture(page, w, h);
  const bare = await timeRedraws(page, 21);
  const info = await addShapes(page, w, h);
  const full = await timeRedraws(page, 21);
  console.log(`${w}×${h}: bare picture ${fmt(bare.median)}; with ${info.shapes} shapes (${info.blurs} blurs) ` +
    `${fmt(full.median)} (p90 ${fmt(full.p90)}, min ${fmt(full.min)}), ${(full.median / bare.median).toFixed(2)}× the bare redraw, ` +
    `${((full.median / (1000 / 60)) * 100).toFixed(0)} % of a 60 Hz frame`);
  await page.close();
}

console.log('== editor memory: 25 edits on a 3840×2160 picture');
{
  const page = await openBenchPage();
  const cdp = await page.context().newCDPSession(page);
  const browserCdp = await browser.newBrowserCDPSession();
  // The page's memory: proportional set size of the renderer processes. Heap figures alone
  // miss the address once the engine moves a long string out of the JS heap.
  const rendererPss = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    await page.waitForTimeout(300);
    const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
    let kb = 0;
    for (const p of processInfo.filter((p) => p.type === 'renderer')) {
      const text = await readFile(`/proc/${p.id}/smaps_rollup`, 'utf8').catch(() => '');
      kb += Number(text.match(/^Pss:\s+(\d+)/m)?.[1] ?? 0);
    }
    return kb * 1024;
  };
  const mb = (n) => `${(n / 1048576).toFixed(1)} MB`;
  const address = `data:image/png;base64,${pngNoise(3840, 2160).toString('base64')}`;
  const len = address.length;
  const m0 = await rendererPss();
  // One copy of the address, as the bridge hands it to the page.
  await page.evaluate((a) => { window.__addr = a; }, address);
  const m1 = await rendererPss();
  const one = Math.max(1, m1 - m0);
  const edit = (n) => page.evaluate((n) => {
    const b = window.__editorBench;
    const doc = b.document;
    for (let i = 0; i < n; i++) {
      doc.shapes.push(b.makeStep(doc.nextShapeId++, { x: 100 + doc.shapes.length * 40, y: 200 }, doc.stepCounter++, { color: '#ff4d4f', size: 4 }));
      b.pushSnapshot();
      b.redraw();
    }
    return b.document.history.length;
  }, n);
  await page.evaluate(() => window.__editorBench.loadEditorImage(window.__addr));
  await edit(1);
  const m2 = await rendererPss();
  const snapshots = await edit(24);
  const m3 = await rendererPss();
  // The same history kept as full snapshot texts, for comparison.
  await page.evaluate(() => { window.__texts = window.__editorBench.document.history.texts(); });
  const m4 = await rendererPss();
  console.log(`address: ${mb(len)} of text; one copy in the page costs ${mb(one)}`);
  console.log(`load + 1 edit: +${mb(m2 - m1)} (decoded picture and canvas); 24 more edits (${snapshots} snapshots): ` +
    `+${mb(m3 - m2)} = ${((m3 - m2) / one).toFixed(2)} address copies`);
  console.log(`page total after 25 edits, above the page without a picture: ${mb(m3 - m0)}`);
  console.log(`the same ${snapshots} snapshots as full texts (baseline): +${mb(m4 - m3)} = ${((m4 - m3) / one).toFixed(1)} address copies`);
  await page.close();
}

await browser.close();
