// The view: fitting, wheel zoom anchored under the pointer, scrolling, panning, resizing.
import { test, expect, openPage } from './page';
import type { Page } from '@playwright/test';
import { at, drag, near, openWithPicture, pixel, settle, tool, type RGBA } from './editor-helpers';

const RED: RGBA = [255, 77, 79, 255];

const zoomText = (page: Page) => page.locator('#statusMain').textContent();
const view = (page: Page) => page.evaluate(() => {
  const a = document.getElementById('canvasScrollArea')!;
  const c = document.getElementById('canvas') as HTMLCanvasElement;
  const r = c.getBoundingClientRect();
  return { sl: a.scrollLeft, st: a.scrollTop, left: r.left, top: r.top, w: r.width, h: r.height, pw: c.width, ph: c.height };
});
/** The picture point under a page position. */
const pictureAt = async (page: Page, x: number, y: number) => {
  const v = await view(page);
  return { x: ((x - v.left) * v.pw) / v.w, y: ((y - v.top) * v.ph) / v.h };
};

test('without a picture the canvas is 0×0 and the hint shows; a load hides it', async ({ page }) => {
  await openPage(page);
  await expect(page.locator('#hint')).toBeVisible();
  expect(await page.evaluate(() => { const c = document.getElementById('canvas') as HTMLCanvasElement; return [c.width, c.height]; })).toEqual([0, 0]);
  await openWithPicture(page, 320, 200);
  await expect(page.locator('#hint')).toBeHidden();
  await expect(page.locator('#undoBtn')).toBeDisabled();
  await expect(page.locator('#redoBtn')).toBeDisabled();
});

test('a fitted picture is shown whole and centred across the area', async ({ page }) => {
  await openWithPicture(page, 400, 300);
  const box = await page.evaluate(() => {
    const a = document.getElementById('canvasScrollArea')!.getBoundingClientRect();
    const c = document.getElementById('canvas')!.getBoundingClientRect();
    return { left: c.left - a.left, right: a.right - c.right, top: c.top - a.top, bottom: a.bottom - c.bottom };
  });
  expect(box.left).toBeGreaterThanOrEqual(0);
  expect(box.top).toBeGreaterThanOrEqual(0);
  expect(Math.abs(box.left - box.right)).toBeLessThanOrEqual(20); // scrollbar allowance
});

test('a 10×10 picture is shown at 80×80 (600 %) and the pointer still maps to its pixels', async ({ page }) => {
  await openWithPicture(page, 10, 10);
  await expect(page.locator('#statusMain')).toHaveText('Масштаб: 600%');
  const v = await view(page);
  expect([v.w, v.h]).toEqual([80, 80]);
  // A line across row 7.5: the drag maps through 8 page pixels per picture pixel.
  await tool(page, 'line');
  await drag(page, [0.2, 7.5], [9.8, 7.5]);
  await page.mouse.click(5, 880);
  expect(near(await pixel(page, 5, 7), RED, 40)).toBe(true);
  expect(near(await pixel(page, 5, 2), RED, 40)).toBe(false);
  // Zoom stops at 600 %.
  const p = await at(page, 5, 5);
  await page.mouse.move(p.x, p.y);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -100);
  await page.keyboard.up('Control');
  await expect(page.locator('#statusMain')).toHaveText('Масштаб: 600%');
});

async function ctrlWheel(page: Page, times: number, dy: number): Promise<void> {
  await page.keyboard.down('Control');
  for (let i = 0; i < times; i++) await page.mouse.wheel(0, dy);
  await page.keyboard.up('Control');
}

/** A 400×300 picture zoomed in four steps under the pointer at its centre (returned). */
async function openZoomedIn(page: Page): Promise<{ x: number; y: number }> {
  await openWithPicture(page, 400, 300);
  const p = await at(page, 200, 150);
  await page.mouse.move(p.x, p.y);
  await ctrlWheel(page, 4, -100);
  return p;
}

const zoomPercent = async (page: Page) => Number((await zoomText(page))!.match(/(\d+)%/)![1]);

test('Ctrl+wheel zooms by 12 % per event, anchored under the pointer, and stops at 15 %', async ({ page }) => {
  await openWithPicture(page, 400, 300);
  const z0 = await zoomPercent(page);
  // Over the middle of the canvas, then off-centre once the picture is larger than the area.
  for (const [x, y, times] of [[200, 150, 3], [120, 90, 2]] as const) {
    const p = await at(page, x, y);
    await page.mouse.move(p.x, p.y);
    const before = await pictureAt(page, p.x, p.y);
    await ctrlWheel(page, times, -100);
    const after = await pictureAt(page, p.x, p.y);
    expect(Math.abs(after.x - before.x)).toBeLessThan(1);
    expect(Math.abs(after.y - before.y)).toBeLessThan(1);
  }
  expect(await zoomPercent(page)).toBe(Math.round(z0 * 1.12 ** 5));
  await ctrlWheel(page, 40, 100);
  await expect(page.locator('#statusMain')).toHaveText('Масштаб: 15%');
});

test('the wheel alone scrolls and never zooms; with Shift it scrolls sideways', async ({ page }) => {
  await openZoomedIn(page);
  const zoomed = await zoomText(page);
  const v0 = await view(page);
  await page.mouse.wheel(0, 60);
  await expect.poll(async () => (await view(page)).st).toBe(v0.st + 60);
  expect((await view(page)).sl).toBe(v0.sl);
  await page.keyboard.down('Shift');
  await page.mouse.wheel(0, 50);
  await page.keyboard.up('Shift');
  await expect.poll(async () => (await view(page)).sl).toBe(v0.sl + 50);
  expect(await zoomText(page)).toBe(zoomed);
});

test('dragging empty canvas with the select tool pans: the picture follows the pointer', async ({ page }) => {
  const p = await openZoomedIn(page);
  await settle(page);
  const v0 = await view(page);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.mouse.move(p.x - 40, p.y - 30, { steps: 4 });
  await page.mouse.up();
  const v1 = await view(page);
  expect(v1.sl - v0.sl).toBe(40);
  expect(v1.st - v0.st).toBe(30);
  await expect(page.locator('#undoBtn')).toBeDisabled(); // panning records nothing
});

test('resizing the window keeps the zoom', async ({ page }) => {
  await openWithPicture(page, 400, 300);
  const z = await zoomText(page);
  const w = (await view(page)).w;
  await page.setViewportSize({ width: 1200, height: 800 });
  await settle(page);
  expect((await view(page)).w).toBe(w);
  expect(await zoomText(page)).toBe(z);
});
