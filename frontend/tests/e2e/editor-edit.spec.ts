// Editing drawn shapes in the real page: move, resize, line ends, undo/redo, the context
// menu, clearing, crop and loading a second picture.
import type { Page } from '@playwright/test';
import { test, expect, openPage } from './page';
import { canvasSize, click, drag, makePicture, near, openWithPicture, pixel, settle, tool, type RGBA } from './editor-helpers';

const RED: RGBA = [255, 77, 79, 255];
const BG: RGBA = [240, 240, 240, 255];
const isRed = async (page: import('@playwright/test').Page, x: number, y: number) => near(await pixel(page, x, y), RED, 40);
const deselect = (page: import('@playwright/test').Page) => page.mouse.click(5, 880);

test('move, corner resize, undo and redo', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'rect');
  await drag(page, [170, 130], [230, 170]);
  // Grab inside the unfilled rectangle and move it by (20, 10).
  await drag(page, [200, 150], [220, 160]);
  await deselect(page);
  expect(await isRed(page, 190, 160)).toBe(true);
  expect(await pixel(page, 170, 150)).toEqual(BG);
  // Select again, then drag its se corner (250, 180) out to (270, 200).
  await click(page, 220, 160);
  await drag(page, [250, 180], [270, 200]);
  await deselect(page);
  expect(await isRed(page, 270, 190)).toBe(true);
  await page.click('#undoBtn');
  await expect.poll(() => isRed(page, 270, 190)).toBe(false);
  // Undoing twice more: the selecting click (an undo step of its own) and then the move.
  await page.click('#undoBtn');
  await page.click('#undoBtn');
  await expect.poll(() => isRed(page, 170, 150)).toBe(true);
  await page.click('#redoBtn');
  await page.click('#redoBtn');
  await page.click('#redoBtn');
  await expect.poll(() => isRed(page, 270, 190)).toBe(true);
  await expect(page.locator('#redoBtn')).toBeDisabled();
});

test('an arrow end drags to the pointer; drawing after an undo cuts redo', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'arrow');
  await drag(page, [150, 150], [250, 150]);
  await click(page, 200, 150); // select
  await drag(page, [250, 150], [250, 250]); // head end to (250, 250)
  await deselect(page);
  expect(await isRed(page, 200, 200)).toBe(true);
  expect(await pixel(page, 240, 150)).toEqual(BG);
  await page.click('#undoBtn');
  await expect(page.locator('#redoBtn')).toBeEnabled();
  await tool(page, 'step');
  await click(page, 60, 250);
  await expect(page.locator('#redoBtn')).toBeDisabled();
});

test.describe('context menu', () => {
  test('duplicate moves the copy by 14, 14; a step keeps its number; delete removes', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'line');
    await drag(page, [170, 150], [230, 150]);
    await click(page, 200, 150, 'right');
    await expect(page.locator('#contextMenu')).toBeVisible();
    await expect(page.locator('#ctxEdit')).toHaveText('Свойства');
    await page.click('#ctxDuplicate');
    await expect(page.locator('#contextMenu')).toBeHidden();
    await deselect(page);
    expect(await isRed(page, 214, 164)).toBe(true);
    // Delete the original: pressed where the copy, 14 lower, lies beyond the 14-pixel reach.
    await click(page, 175, 148, 'right');
    await page.click('#ctxDelete');
    await deselect(page);
    expect(await pixel(page, 200, 150)).toEqual(BG);
    expect(await isRed(page, 214, 164)).toBe(true);
  });

  test('right-click works in any tool; on empty canvas it only closes the menu', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'rect');
    await drag(page, [170, 130], [230, 170]);
    await tool(page, 'ellipse');
    await click(page, 200, 150, 'right');
    await expect(page.locator('#contextMenu')).toBeVisible();
    await click(page, 30, 280, 'right');
    await expect(page.locator('#contextMenu')).toBeHidden();
  });

  test('a text shape offers "Редактировать текст"; a duplicated step shows the same number', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'text');
    await click(page, 170, 240);
    await page.fill('#textModalInput', 'Abc');
    await page.click('#textModalOk');
    await click(page, 175, 245, 'right');
    await expect(page.locator('#ctxEdit')).toHaveText('Редактировать текст');
    await deselect(page);

    await tool(page, 'step');
    await click(page, 200, 100);
    await click(page, 200, 100, 'right');
    await page.click('#ctxDuplicate');
    await drag(page, [214, 114], [274, 114]); // the selected copy, moved clear of the original
    await deselect(page);
    // A third badge, numbered 2, as the counter-example.
    await tool(page, 'step');
    await click(page, 300, 200);
    await deselect(page);
    // Both badges show the same digit. The drag moves the copy by whole page pixels, a
    // fraction of a picture pixel off the original's position at most zooms, so the digits'
    // edges are smoothed differently: compare their ink (green over each number area, white
    // digits on a red badge), which a shift of a fraction of a pixel keeps within a fraction
    // of a percent while another digit changes it by several.
    const [one, copy, two] = await page.evaluate(() => {
      const c = document.getElementById('canvas') as HTMLCanvasElement;
      const g = c.getContext('2d')!;
      const ink = (x: number, y: number) => {
        const d = g.getImageData(x - 6, y - 8, 12, 16).data;
        let sum = 0;
        for (let i = 0; i < d.length; i += 4) sum += d[i + 1];
        return sum;
      };
      return [ink(200, 100), ink(274, 114), ink(300, 200)];
    });
    const apart = (a: number, b: number) => Math.abs(a - b) / a;
    expect(apart(one, two)).toBeGreaterThan(0.02);
    expect(apart(one, copy)).toBeLessThan(0.005);
  });
});

test('clear layer keeps the picture and the step numbering, with a toast', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'step');
  await click(page, 200, 250);
  // The top bar's groups overlap at this width, so the click is sent to the button itself.
  await page.locator('#clearBtn').dispatchEvent('click');
  await expect(page.locator('#toast')).toHaveText('Аннотации очищены');
  expect(await pixel(page, 200, 250)).toEqual(BG);
  expect(await canvasSize(page)).toEqual([400, 300]);
  // The next badge is number 2: compare its digit with a "2" badge drawn in the same way.
  await tool(page, 'step');
  await click(page, 200, 150);
  await deselect(page);
  const digits = await page.evaluate(() => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    const g = c.getContext('2d')!;
    const probe = document.createElement('canvas');
    probe.width = 40; probe.height = 40;
    const p = probe.getContext('2d')!;
    p.font = '14px sans-serif'; p.textAlign = 'center'; p.textBaseline = 'middle'; p.fillStyle = '#fff';
    p.fillText('2', 20, 20);
    const pd = p.getImageData(0, 0, 40, 40).data;
    const cd = g.getImageData(180, 130, 40, 40).data;
    let same = 0, lit = 0;
    for (let i = 0; i < pd.length; i += 4) {
      if (pd[i + 3] > 200) { lit++; if (cd[i + 1] > 200) same++; }
    }
    return same / lit;
  });
  expect(digits).toBeGreaterThan(0.9);
});

test.describe('crop', () => {
  test('(10, 10)–(110, 60) gives 100×50 with the shapes burnt in and no outline; undo restores', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'rect');
    await drag(page, [30, 20], [90, 50]);
    await tool(page, 'crop');
    // Pointer positions land up to half a picture pixel past the asked point (see `at`).
    await drag(page, [10.1, 10.1], [110.6, 60.6]);
    await expect(page.locator('#toast')).toHaveText('Обрезка применена');
    await expect.poll(() => canvasSize(page)).toEqual([100, 50]);
    await expect(page.locator('#toolbar .tool.active')).toHaveAttribute('data-tool', 'select');
    expect(await isRed(page, 20, 20)).toBe(true); // the rectangle's left edge, burnt in
    expect(await pixel(page, 0, 0)).toEqual(BG); // no dashed outline at the crop's edge
    await page.click('#undoBtn');
    await expect.poll(() => canvasSize(page)).toEqual([400, 300]);
    // The restored picture is decoded and the view refitted after the size changes: wait
    // for the redraw that shows the rectangle before aiming the pointer at it.
    await expect.poll(() => isRed(page, 30, 30)).toBe(true);
    await settle(page);
    // The rectangle is an editable shape again: it can be selected and moved.
    await drag(page, [60, 35], [60, 135]);
    await deselect(page);
    expect(await isRed(page, 30, 135)).toBe(true);
  });

  for (const c of [
    { name: 'a click gives 2×2', from: [50.2, 60.2] as [number, number], to: [50.2, 60.2] as [number, number], size: [2, 2] },
    { name: 'beyond the right edge leaves transparent columns', from: [350.1, 100.1] as [number, number], to: [430.6, 140.6] as [number, number], size: [80, 40] },
  ]) {
    test(c.name, async ({ page }) => {
      await openWithPicture(page);
      await tool(page, 'crop');
      await drag(page, c.from, c.to);
      await expect.poll(() => canvasSize(page)).toEqual(c.size);
      if (c.size[0] === 80) {
        expect((await pixel(page, 49, 5))[3]).toBe(255);
        expect((await pixel(page, 50, 5))[3]).toBe(0);
        expect((await pixel(page, 79, 39))[3]).toBe(0);
      }
    });
  }
});

test.describe('crop pixels', () => {
  // Whole-canvas reads and a PNG round trip per test: slower than the other page tests.
  test.describe.configure({ timeout: 60_000 });

  /**
   * Loads a 400×300 picture whose every pixel differs, with alpha from 0 to 255 across it
   * (semi-transparent pixels are where a copy could round differently), and draws a red
   * rectangle over it.
   */
  async function openWithTranslucentPicture(page: Page): Promise<void> {
    await openPage(page);
    const b64 = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 400; c.height = 300;
      const g = c.getContext('2d')!;
      const img = g.createImageData(400, 300);
      for (let y = 0; y < 300; y++) {
        for (let x = 0; x < 400; x++) {
          const i = (y * 400 + x) * 4;
          img.data.set([(x * 3) & 255, (y * 5) & 255, (x + y) & 255, (x * 7 + y) & 255], i);
        }
      }
      g.putImageData(img, 0, 0);
      return c.toDataURL('image/png').split(',')[1];
    });
    await page.setInputFiles('#uploadInput', { name: 'alpha.png', mimeType: 'image/png', buffer: Buffer.from(b64, 'base64') });
    await expect(page.locator('#toast')).toHaveText('Файл загружен');
    await settle(page);
    await tool(page, 'rect');
    await drag(page, [30, 20], [90, 50]);
  }

  // Pixels are kept and compared in the page (by name, in window.__pixels): a 400×300
  // picture is 480 000 numbers, too many to pass back and forth on every poll.

  /**
   * Keeps under `name` the pixels the crop gave before it kept cuts as pixels: the part read
   * from the editor canvas, put on a canvas, encoded as PNG, decoded and drawn again.
   */
  function keepPngRoutePixels(page: Page, name: string, r: { x: number; y: number; w: number; h: number }): Promise<void> {
    return page.evaluate(async ([name, r]) => {
      const src = document.getElementById('canvas') as HTMLCanvasElement;
      const part = src.getContext('2d')!.getImageData(r.x, r.y, r.w, r.h);
      const cut = document.createElement('canvas');
      cut.width = r.w; cut.height = r.h;
      cut.getContext('2d')!.putImageData(part, 0, 0);
      const img = new Image();
      img.src = cut.toDataURL('image/png');
      await img.decode();
      const out = document.createElement('canvas');
      out.width = r.w; out.height = r.h;
      const g = out.getContext('2d')!;
      g.drawImage(img, 0, 0);
      const w = window as unknown as { __pixels?: Record<string, Uint8ClampedArray> };
      (w.__pixels ??= {})[name] = g.getImageData(0, 0, r.w, r.h).data;
    }, [name, r] as const);
  }

  /** Keeps the editor canvas's pixels under `name`. */
  function keepEditorPixels(page: Page, name: string): Promise<void> {
    return page.evaluate((name) => {
      const c = document.getElementById('canvas') as HTMLCanvasElement;
      const w = window as unknown as { __pixels?: Record<string, Uint8ClampedArray> };
      (w.__pixels ??= {})[name] = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
    }, name);
  }

  /**
   * How many bytes of the editor canvas differ from those kept under `name` (all of them
   * when the sizes differ); a count reads better than a long diff when it fails.
   */
  function differing(page: Page, name: string): Promise<number> {
    return page.evaluate((name) => {
      const c = document.getElementById('canvas') as HTMLCanvasElement;
      const got = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
      const want = (window as unknown as { __pixels: Record<string, Uint8ClampedArray> }).__pixels[name];
      if (got.length !== want.length) return Math.max(got.length, want.length);
      let n = 0;
      for (let i = 0; i < got.length; i++) if (got[i] !== want[i]) n++;
      return n;
    }, name);
  }

  /** Whether the editor canvas has pixels neither opaque nor fully transparent. */
  function hasTranslucentPixels(page: Page): Promise<boolean> {
    return page.evaluate(() => {
      const c = document.getElementById('canvas') as HTMLCanvasElement;
      const d = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 0 && d[i] < 255) return true;
      return false;
    });
  }

  for (const c of [
    { name: 'inside the picture, over the rectangle', from: [10.1, 10.1] as [number, number], to: [110.6, 60.6] as [number, number], r: { x: 10, y: 10, w: 100, h: 50 } },
    { name: 'beyond the right edge', from: [350.1, 100.1] as [number, number], to: [430.6, 140.6] as [number, number], r: { x: 350, y: 100, w: 80, h: 40 } },
  ]) {
    test(`${c.name}: the same pixels as the PNG route gave`, async ({ page }) => {
      await openWithTranslucentPicture(page);
      await tool(page, 'crop');
      await keepPngRoutePixels(page, 'png route', c.r);
      await drag(page, c.from, c.to);
      await expect.poll(() => canvasSize(page)).toEqual([c.r.w, c.r.h]);
      // The fixture really has translucent pixels in the cut.
      expect(await hasTranslucentPixels(page)).toBe(true);
      expect(await differing(page, 'png route')).toBe(0);
    });
  }

  test('undo and redo across two crops bring back each picture pixel for pixel', async ({ page }) => {
    await openWithTranslucentPicture(page);
    await tool(page, 'crop');
    await keepPngRoutePixels(page, 'whole', { x: 0, y: 0, w: 400, h: 300 });
    await keepPngRoutePixels(page, 'second from whole', { x: 30, y: 15, w: 40, h: 20 });
    await drag(page, [10.1, 10.1], [110.6, 60.6]);
    await expect.poll(() => canvasSize(page)).toEqual([100, 50]);
    await keepEditorPixels(page, 'first');
    await settle(page);
    await tool(page, 'crop');
    await drag(page, [20.1, 5.1], [60.6, 25.6]);
    await expect.poll(() => canvasSize(page)).toEqual([40, 20]);
    // A crop of a crop is the same part of the original.
    expect(await differing(page, 'second from whole')).toBe(0);
    await page.click('#undoBtn');
    await expect.poll(() => canvasSize(page)).toEqual([100, 50]);
    expect(await differing(page, 'first')).toBe(0);
    await page.click('#undoBtn');
    await expect.poll(() => canvasSize(page)).toEqual([400, 300]);
    // Back on the loaded picture with the rectangle as a shape drawn over it again.
    await expect.poll(() => differing(page, 'whole')).toBe(0);
    await page.click('#redoBtn');
    await page.click('#redoBtn');
    await expect.poll(() => canvasSize(page)).toEqual([40, 20]);
    expect(await differing(page, 'second from whole')).toBe(0);
  });
});

test('a second picture: undo brings back the first with its shapes, redo the second', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'step');
  await click(page, 100, 250);
  const png = await makePicture(page, 200, 100);
  await page.setInputFiles('#uploadInput', { name: 'two.png', mimeType: 'image/png', buffer: png });
  await expect.poll(() => canvasSize(page)).toEqual([200, 100]);
  await expect(page.locator('#undoBtn')).toBeEnabled();
  await page.click('#undoBtn');
  await expect.poll(() => canvasSize(page)).toEqual([400, 300]);
  await deselect(page);
  expect(await isRed(page, 92, 250)).toBe(true);
  await page.click('#redoBtn');
  await expect.poll(() => canvasSize(page)).toEqual([200, 100]);
});

test('an unreadable file leaves the document and says so', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'step');
  await click(page, 100, 250);
  await page.setInputFiles('#uploadInput', { name: 'bad.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
  await expect(page.locator('#toast')).toHaveText('Не удалось загрузить снимок');
  expect(await canvasSize(page)).toEqual([400, 300]);
  await deselect(page);
  expect(await isRed(page, 92, 250)).toBe(true);
});
