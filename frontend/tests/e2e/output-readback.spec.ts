// The pixels a copy hands the program's encoder, read out of the canvas through a video frame
// (as in the desktop program): exactly what getImageData gives, where the quick way could
// differ — translucent pixels under half-transparent strokes, a blur, a part
// of the picture away from its corner — and what the page does without the program's encoder
// or while a shape is being drawn.
import type { Page } from '@playwright/test';
import { test, expect, openPage, type HostDouble } from './page';
import { at, drag, settle, tool } from './editor-helpers';
import { visibleRectOf, type ExportRect } from '../../src/output/visibleRect';

/** EncodePicture double: keeps a copy of the pixels it is handed, then encodes them as PNG. */
const KEEP_AND_ENCODE = `async (pixels, w, h, mime) => {
  window.__encoded = { pixels: new Uint8ClampedArray(pixels), w, h };
  const c = new OffscreenCanvas(w, h);
  c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), w, h), 0, 0);
  const blob = await c.convertToBlob({ type: mime });
  const address = await new Promise((r) => { const f = new FileReader(); f.onload = () => r(f.result); f.readAsDataURL(blob); });
  return address.slice(address.indexOf(',') + 1);
}`;

function host(encode = KEEP_AND_ENCODE): HostDouble {
  return {
    ops: {
      LoadSettingsJSON: '() => "{}"',
      EncodePicture: encode,
      CopyClipboardPNGFileAndImage: '(b64) => { window.__copied = b64; return null; }',
    },
  };
}

const W = 320;
const H = 256;

/**
 * Opens the page with a 320×256 picture whose alpha is its row (every value
 * 0…255) and whose colours differ along each row, loaded through the file input.
 */
async function openTranslucent(page: Page, encode?: string): Promise<void> {
  await openPage(page, host(encode));
  const b64 = await page.evaluate(([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d')!;
    const img = g.createImageData(w, h);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) img.data.set([(x * 3) & 255, (x * 7 + y) & 255, (255 - x) & 255, y], (y * w + x) * 4);
    }
    g.putImageData(img, 0, 0);
    return c.toDataURL('image/png').split(',')[1];
  }, [W, H]);
  await page.setInputFiles('#uploadInput', { name: 'alpha.png', mimeType: 'image/png', buffer: Buffer.from(b64, 'base64') });
  await expect(page.locator('#toast')).toHaveText('Файл загружен');
  await settle(page);
}

/** The visible export rectangle, measured as the page measures it. */
function visibleRect(page: Page): Promise<ExportRect> {
  return page.evaluate(() => {
    const box = (el: Element) => { const r = el.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    return { area: box(document.getElementById('canvasScrollArea')!), canvas: box(c), size: [c.width, c.height] as [number, number] };
  }).then(({ area, canvas, size }) => visibleRectOf(area, canvas, ...size));
}

/** Keeps the editor canvas's pixels in `r`, as getImageData gives them, under `name`. */
function keepShown(page: Page, name: string, r: ExportRect): Promise<void> {
  return page.evaluate(([name, r]) => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    const w = window as unknown as { __kept?: Record<string, ImageData> };
    (w.__kept ??= {})[name] = c.getContext('2d')!.getImageData(r.x, r.y, r.w, r.h);
  }, [name, r] as const);
}

/** Keeps the pixels of a PNG (base64) under `name`, decoded and drawn by the browser. */
function keepPng(page: Page, name: string, b64: string): Promise<void> {
  return page.evaluate(async ([name, b64]) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d')!;
    g.drawImage(bitmap, 0, 0);
    const w = window as unknown as { __kept?: Record<string, ImageData> };
    (w.__kept ??= {})[name] = g.getImageData(0, 0, bitmap.width, bitmap.height);
  }, [name, b64] as const);
}

/**
 * Compares the encoder's pixels (or those kept under `got`) with those kept under `want`:
 * their sizes, how many bytes differ, and how many of the pixels are translucent (the fixture
 * must have them for the comparison to show anything).
 */
function compare(page: Page, want: string, got?: string) {
  return page.evaluate(([want, got]) => {
    const w = window as unknown as { __kept: Record<string, ImageData>; __encoded: { pixels: Uint8ClampedArray; w: number; h: number } };
    const a = w.__kept[want];
    const b = got ? w.__kept[got] : { data: w.__encoded.pixels, width: w.__encoded.w, height: w.__encoded.h };
    let differing = 0;
    let translucent = 0;
    for (let i = 0; i < Math.min(a.data.length, b.data.length); i++) if (a.data[i] !== b.data[i]) differing++;
    for (let i = 3; i < a.data.length; i += 4) if (a.data[i] > 0 && a.data[i] < 255) translucent++;
    return { sizes: [[a.width, a.height], [b.width, b.height]], differing, translucent: translucent > 1000 };
  }, [want, got ?? ''] as const);
}

/** The ways the page read pixels so far. */
function readWays(page: Page): Promise<string[]> {
  return page.evaluate(() => performance.getEntriesByName('read-back').map((e) => (e as PerformanceMeasure).detail.way));
}

async function copy(page: Page): Promise<string> {
  await page.keyboard.press('Control+c');
  await expect(page.locator('#toast')).toHaveText(/^Скопировано: видимая область/);
  return page.evaluate(() => (window as unknown as { __copied: string }).__copied);
}

/** A drag with a tool: the tool, the picture points it goes between, and the pointer's steps. */
type Stroke = [tool: string, from: [number, number], to: [number, number], steps?: number];

const MARKER: Stroke = ['marker', [10, 20], [300, 240], 12];

async function drawStrokes(page: Page, strokes: Stroke[]): Promise<void> {
  for (const [name, from, to, steps] of strokes) {
    await tool(page, name);
    await drag(page, from, to, steps);
  }
}

test.describe('a copy reads the pixels as getImageData gives them', () => {
  const documents: Array<{ name: string; strokes: Stroke[]; then?: (page: Page) => Promise<void> }> = [
    {
      name: 'half-transparent marker strokes and a rectangle over translucent pixels',
      strokes: [MARKER, ['rect', [40, 30], [200, 200]]],
    },
    {
      name: 'a blur over translucent pixels and a stroke',
      strokes: [['marker', [20, 200], [300, 60], 8], ['blur', [50, 40], [280, 230]]],
    },
    {
      name: 'zoomed in: the visible part, away from the corner',
      strokes: [['marker', [10, 250], [310, 5], 8]],
      then: async (page) => {
        const p = await at(page, 220, 170);
        await page.mouse.move(p.x, p.y);
        await page.keyboard.down('Control');
        for (let i = 0; i < 6; i++) await page.mouse.wheel(0, -100);
        await page.keyboard.up('Control');
        await settle(page);
        const r = await visibleRect(page);
        // The case is only one if the part is smaller than the picture and off its corner.
        expect(r.x > 0 && r.y > 0 && r.w < W && r.h < H, JSON.stringify(r)).toBe(true);
      },
    },
  ];
  for (const d of documents) {
    test(d.name, async ({ page }) => {
      await openTranslucent(page);
      await drawStrokes(page, d.strokes);
      await d.then?.(page);
      // Nothing selected: the canvas shows the document exactly as exported.
      await tool(page, 'select');
      const r = await visibleRect(page);
      await keepShown(page, 'shown', r);
      await copy(page);
      expect(await compare(page, 'shown')).toEqual({ sizes: [[r.w, r.h], [r.w, r.h]], differing: 0, translucent: true });
      expect(await readWays(page)).toEqual(['frame']);
    });
  }
});

test("without the program's encoder the page encodes the pixels it read", async ({ page }) => {
  await openTranslucent(page, '() => Promise.reject("encode picture failed: unsupported format")');
  await drawStrokes(page, [MARKER]);
  const whole = { x: 0, y: 0, w: W, h: H };
  await keepShown(page, 'shown', whole);
  await keepPng(page, 'copied', await copy(page));
  expect(await compare(page, 'shown', 'copied')).toEqual({ sizes: [[W, H], [W, H]], differing: 0, translucent: true });
  expect(await readWays(page)).toEqual(['frame']);
});

test('a copy while a shape is being drawn leaves the shape out', async ({ page }) => {
  await openTranslucent(page);
  await tool(page, 'rect');
  const whole = { x: 0, y: 0, w: W, h: H };
  await keepShown(page, 'before', whole);
  const [a, b] = [await at(page, 30, 30), await at(page, 250, 200)];
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  // The dashed outline is on the canvas now.
  await keepShown(page, 'drawing', whole);
  expect((await compare(page, 'before', 'drawing')).differing).toBeGreaterThan(100);
  await copy(page);
  await page.mouse.up();
  expect(await compare(page, 'before')).toEqual({ sizes: [[W, H], [W, H]], differing: 0, translucent: true });
});

test("a copy's pixels stay as read while the program encodes them, though another copy reads meanwhile", async ({ page }) => {
  // The encoder double keeps the very array it is handed and answers only when told to.
  await openTranslucent(page, `(pixels, w, h) => new Promise((resolve) => {
    (window.__held ??= []).push({ pixels, w, h, answer: () => resolve('iVBORw0KGgo=') });
  })`);
  const whole = { x: 0, y: 0, w: W, h: H };
  const held = () => page.evaluate(() => ((window as unknown as { __held?: unknown[] }).__held ?? []).length);
  await drawStrokes(page, [MARKER]);
  await keepShown(page, 'first', whole);
  await page.keyboard.press('Control+c');
  await expect.poll(held).toBe(1);
  await drawStrokes(page, [['rect', [40, 30], [200, 200]]]);
  await keepShown(page, 'second', whole);
  await page.keyboard.press('Control+c');
  await expect.poll(held).toBe(2);
  const differing = await page.evaluate(() => {
    const w = window as unknown as { __kept: Record<string, ImageData>; __held: Array<{ pixels: Uint8ClampedArray; answer: () => void }> };
    const count = (a: Uint8ClampedArray, b: Uint8ClampedArray) => a.reduce((n, v, i) => n + (v === b[i] ? 0 : 1), 0);
    const result = [count(w.__held[0].pixels, w.__kept.first.data), count(w.__held[1].pixels, w.__kept.second.data)];
    for (const h of w.__held) h.answer();
    return result;
  });
  expect(differing).toEqual([0, 0]);
  // The two states differ, so a shared array would have shown.
  expect((await compare(page, 'first', 'second')).differing).toBeGreaterThan(100);
  await expect(page.locator('#toast')).toHaveText(/^Скопировано: видимая область/);
});
