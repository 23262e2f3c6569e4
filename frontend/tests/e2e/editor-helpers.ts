// Helpers for the editor's page tests: open the page with a generated picture, map picture
// points to page points, and read canvas pixels.
import type { Page } from '@playwright/test';
import { expect, openPage } from './page';

export type RGBA = [number, number, number, number];

/**
 * Makes a PNG in the page (so no image library is needed here): a light background with
 * four coloured quadrant tiles. Returns its bytes.
 */
export async function makePicture(page: Page, w: number, h: number): Promise<Buffer> {
  const b64 = await page.evaluate(([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d')!;
    g.fillStyle = '#f0f0f0'; g.fillRect(0, 0, w, h);
    const colours = ['#2060c0', '#20a040', '#c08020', '#8030a0'];
    for (let i = 0; i < 4; i++) {
      g.fillStyle = colours[i];
      g.fillRect((i % 2) * (w / 2) + w / 8, Math.floor(i / 2) * (h / 2) + h / 8, w / 4, h / 4);
    }
    return c.toDataURL('image/png').split(',')[1];
  }, [w, h]);
  return Buffer.from(b64, 'base64');
}

/** Opens the page and loads a w×h picture through the "Загрузить" file input. */
export async function openWithPicture(page: Page, w = 400, h = 300): Promise<void> {
  await openPage(page);
  const png = await makePicture(page, w, h);
  await page.setInputFiles('#uploadInput', { name: 'shot.png', mimeType: 'image/png', buffer: png });
  await expect(page.locator('#toast')).toHaveText('Файл загружен');
  await expect.poll(() => page.evaluate(() => (document.getElementById('canvas') as HTMLCanvasElement).width)).toBe(w);
  await settle(page);
}

/** Waits until the canvas stays put for three frames (the view fits and scrolls over several). */
export async function settle(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((resolve) => {
    const area = document.getElementById('canvasScrollArea');
    const canvas = document.getElementById('canvas')!;
    const key = () => { const r = canvas.getBoundingClientRect(); return `${r.left},${r.top},${r.width},${r.height},${area?.scrollLeft},${area?.scrollTop}`; };
    let last = key(), still = 0, frames = 0;
    const tick = () => {
      const k = key();
      still = k === last ? still + 1 : 0;
      last = k;
      if (still >= 3 || ++frames > 60) resolve(null);
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }));
}

/**
 * Page coordinates of a picture point. Mouse events carry whole page pixels (the browser
 * drops the fraction), so the point is rounded up: the event lands on the picture point or
 * less than one page pixel past it.
 */
export async function at(page: Page, x: number, y: number): Promise<{ x: number; y: number }> {
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    const r = c.getBoundingClientRect();
    return { x: Math.ceil(r.left + (x * r.width) / c.width), y: Math.ceil(r.top + (y * r.height) / c.height) };
  }, [x, y]);
}

export async function drag(page: Page, from: [number, number], to: [number, number], steps = 6): Promise<void> {
  const a = await at(page, ...from);
  const b = await at(page, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps });
  await page.mouse.up();
}

export async function click(page: Page, x: number, y: number, button: 'left' | 'right' = 'left'): Promise<void> {
  const p = await at(page, x, y);
  await page.mouse.click(p.x, p.y, { button });
}

export async function pixel(page: Page, x: number, y: number): Promise<RGBA> {
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    const d = c.getContext('2d')!.getImageData(x, y, 1, 1).data;
    return [d[0], d[1], d[2], d[3]] as [number, number, number, number];
  }, [x, y]);
}

export async function canvasSize(page: Page): Promise<[number, number]> {
  return page.evaluate(() => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    return [c.width, c.height] as [number, number];
  });
}

export async function tool(page: Page, name: string): Promise<void> {
  await page.click(`#toolbar .tool[data-tool="${name}"]`);
}

export function near(a: RGBA, b: RGBA, tol = 8): boolean {
  return a.every((v, i) => Math.abs(v - b[i]) <= tol);
}
