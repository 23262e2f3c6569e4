// A freshly fitted picture lies wholly inside the scroll area, so the visible export
// rectangle (what a copy takes) is the whole picture, in the wide and the narrow layouts.
import { test, expect, openPage } from './page';
import type { Page } from '@playwright/test';
import { makePicture, settle } from './editor-helpers';
import { visibleRectOf } from '../../src/output/visibleRect';

/** Loads a w×h picture through the file input and waits until the view has settled. */
async function load(page: Page, w: number, h: number): Promise<void> {
  const png = await makePicture(page, w, h);
  await page.setInputFiles('#uploadInput', { name: `shot-${w}x${h}.png`, mimeType: 'image/png', buffer: png });
  await expect.poll(() => page.evaluate(() => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    return [c.width, c.height];
  })).toEqual([w, h]);
  await settle(page);
}

/** The area's box, its inner (client) box on screen, the canvas's box and pixel size. */
const measure = (page: Page) => page.evaluate(() => {
  const a = document.getElementById('canvasScrollArea')!;
  const c = document.getElementById('canvas') as HTMLCanvasElement;
  const ab = a.getBoundingClientRect();
  const cb = c.getBoundingClientRect();
  const plain = (r: DOMRect) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom });
  const innerLeft = ab.left + a.clientLeft;
  const innerTop = ab.top + a.clientTop;
  return {
    area: plain(ab),
    inner: { left: innerLeft, top: innerTop, right: innerLeft + a.clientWidth, bottom: innerTop + a.clientHeight },
    canvas: plain(cb),
    size: [c.width, c.height] as [number, number],
  };
});

// The default window and the sizes at which the layout narrows (one top-bar column from
// 1300 page pixels, one workspace column from 980).
const windows = [
  { width: 1440, height: 900 },
  { width: 1300, height: 900 },
  { width: 980, height: 900 },
  { width: 960, height: 900 },
  { width: 700, height: 900 },
  { width: 1200, height: 640 },
];

for (const size of windows) {
  test(`a fitted picture is wholly visible at ${size.width}×${size.height}`, async ({ page }) => {
    await page.setViewportSize(size);
    await openPage(page);
    // Height-limited, width-limited and tall pictures.
    for (const [w, h] of [[400, 300], [1920, 1080], [300, 1000], [1600, 300]]) {
      await load(page, w, h);
      const m = await measure(page);
      const label = `${w}×${h}`;
      expect(visibleRectOf(m.area, m.canvas, ...m.size), label).toEqual({ x: 0, y: 0, w, h });
      // Inside the area's inner box, not merely under its scroll bars.
      expect(m.canvas.left, label).toBeGreaterThanOrEqual(m.inner.left);
      expect(m.canvas.top, label).toBeGreaterThanOrEqual(m.inner.top);
      expect(m.canvas.right, label).toBeLessThanOrEqual(m.inner.right);
      expect(m.canvas.bottom, label).toBeLessThanOrEqual(m.inner.bottom);
    }
  });
}
