// The editor's canvas keeps layers and blur tiles between redraws; after every kind of
// change, and in the middle of gestures, it must show exactly the pixels of the same scene
// drawn from scratch. The page here is the real one plus that comparison (entries/scratch-check.ts).
import type { Page } from '@playwright/test';
import { test, expect } from './page';
import { at, click, makePicture, settle, tool } from './editor-helpers';
import { openSourcePage } from './source-page';
import type { ScratchDifference } from './entries/scratch-check';

const compare = (page: Page): Promise<ScratchDifference> =>
  page.evaluate(() => (window as unknown as { __compareWithScratch: () => ScratchDifference }).__compareWithScratch());

/** The canvas shows the scene as drawn from scratch, now. */
async function sameAsScratch(page: Page, when: string): Promise<void> {
  const d = await compare(page);
  expect(d.differing, `${when}: first difference ${JSON.stringify(d.first)}`).toBe(0);
}

/** The same, once a change that finishes later (a restore, a crop, a frame's redraw) is in. */
async function becomesScratch(page: Page, when: string): Promise<void> {
  await expect.poll(async () => (await compare(page)).differing, { message: when, timeout: 5000 }).toBe(0);
}

async function load(page: Page, png: Buffer, w: number): Promise<void> {
  await page.setInputFiles('#uploadInput', { name: 'shot.png', mimeType: 'image/png', buffer: png });
  await expect.poll(() => page.evaluate(() => (document.getElementById('canvas') as HTMLCanvasElement).width)).toBe(w);
  await settle(page);
}

/** A w×h PNG with diagonal bands of colour, unlike makePicture's tiles. */
async function bandedPicture(page: Page, w: number, h: number): Promise<Buffer> {
  const b64 = await page.evaluate(([w, h]) => {
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d')!;
    for (let i = 0; i < w + h; i += 20) {
      g.fillStyle = `hsl(${(i * 7) % 360} 70% 50%)`;
      g.beginPath(); g.moveTo(i, 0); g.lineTo(i + 20, 0); g.lineTo(i + 20 - h, h); g.lineTo(i - h, h); g.fill();
    }
    return c.toDataURL('image/png').split(',')[1];
  }, [w, h]);
  return Buffer.from(b64, 'base64');
}

async function press(page: Page, x: number, y: number): Promise<void> {
  const p = await at(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
}

async function moveTo(page: Page, x: number, y: number): Promise<void> {
  const p = await at(page, x, y);
  await page.mouse.move(p.x, p.y, { steps: 4 });
}

async function drag(page: Page, from: [number, number], to: [number, number]): Promise<void> {
  await press(page, ...from);
  await moveTo(page, ...to);
  await page.mouse.up();
}

const deselect = (page: Page) => page.mouse.click(5, 880);

/** A drag from `from` to `to`, checked against the scene from scratch half way and after. */
async function checkedDrag(page: Page, from: [number, number], to: [number, number], what: string): Promise<void> {
  await press(page, ...from);
  await moveTo(page, ...to);
  await sameAsScratch(page, `${what}, in the middle`);
  await page.mouse.up();
  await sameAsScratch(page, what);
}

/**
 * A 600×400 document with one shape of every kind, a blur over several of them, a line over
 * that blur and a second blur overlapping the first. Every shape beneath a blur has a part
 * outside it to take hold of: R's left side, L's left end, A's upper part, E's bottom.
 */
async function drawDocument(page: Page): Promise<void> {
  const shapes: Array<[string, [number, number], [number, number]]> = [
    ['rect', [60, 60], [200, 140]], // R
    ['ellipse', [180, 200], [300, 300]], // E
    ['line', [40, 180], [260, 190]], // L
    ['arrow', [300, 40], [420, 140]], // A
  ];
  for (const [kind, from, to] of shapes) {
    await tool(page, kind);
    await drag(page, from, to);
  }
  await tool(page, 'marker');
  await press(page, 380, 280);
  for (const [x, y] of [[430, 330], [480, 280], [540, 330]]) await moveTo(page, x, y);
  await page.mouse.up();
  await tool(page, 'step');
  await click(page, 230, 120);
  await tool(page, 'smile');
  await click(page, 420, 340);
  await tool(page, 'text');
  await click(page, 40, 320);
  await page.fill('#textModalInput', 'Проверка\nвторая строка');
  await page.click('#textModalOk');
  await tool(page, 'blur');
  await drag(page, [150, 80], [330, 240]); // B1
  await tool(page, 'line');
  await drag(page, [130, 100], [350, 230]);
  await tool(page, 'blur');
  await drag(page, [280, 160], [430, 290]); // B2
  await deselect(page);
}

test('the canvas shows the scene as drawn from scratch after every kind of change', async ({ page }) => {
  test.setTimeout(60_000);
  await openSourcePage(page, 'scratch-check.ts');
  await load(page, await makePicture(page, 600, 400), 600);
  await drawDocument(page);
  await sameAsScratch(page, 'drawn');

  await test.step('a rectangle being drawn, then added', async () => {
    await tool(page, 'rect');
    await press(page, 450, 60);
    await moveTo(page, 560, 180);
    await sameAsScratch(page, 'its preview');
    await moveTo(page, 520, 120);
    await sameAsScratch(page, 'its preview, smaller');
    await page.mouse.up();
    await sameAsScratch(page, 'added');
    // Let go where it was pressed: the preview goes and nothing is added (a crop cuts the
    // canvas just after its preview has gone in the same way).
    await tool(page, 'ellipse');
    await press(page, 100, 250);
    await moveTo(page, 400, 380);
    await moveTo(page, 101, 251);
    await page.mouse.up();
    await sameAsScratch(page, 'a preview let go where it began');
  });

  await test.step('a rectangle moved under the blur', async () => {
    await checkedDrag(page, [60, 100], [100, 120], 'moved');
  });

  await test.step('the blur resized and moved', async () => {
    await click(page, 200, 200);
    await checkedDrag(page, [330, 240], [360, 260], 'resized from its corner');
    await checkedDrag(page, [200, 200], [190, 210], 'moved');
    await deselect(page);
    await sameAsScratch(page, 'deselected');
  });

  await test.step('the arrow beneath the second blur restyled', async () => {
    await click(page, 336, 70);
    await expect(page.locator('#shapeInspector')).toBeVisible();
    await page.locator('#insColor').evaluate((el: HTMLInputElement) => {
      el.value = '#20c040';
      el.dispatchEvent(new Event('input', { bubbles: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await sameAsScratch(page, 'its colour');
    await page.locator('#insSize').fill('14');
    await becomesScratch(page, 'its size');
  });

  await test.step('the ellipse deleted, then undo and redo', async () => {
    await click(page, 240, 300);
    await expect(page.locator('#shapeInspector')).toBeVisible();
    await page.keyboard.press('Delete');
    await sameAsScratch(page, 'deleted');
    await page.click('#undoBtn');
    await becomesScratch(page, 'undone');
    await page.click('#undoBtn');
    await becomesScratch(page, 'undone twice');
    await page.click('#redoBtn');
    await becomesScratch(page, 'redone');
  });

  await test.step('zoomed in', async () => {
    const p = await at(page, 300, 200);
    await page.mouse.move(p.x, p.y);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -300);
    await page.keyboard.up('Control');
    await settle(page);
    await sameAsScratch(page, 'zoomed');
  });

  await test.step('the text edited and a line duplicated', async () => {
    await click(page, 45, 325, 'right');
    await page.click('#ctxEdit');
    await page.fill('#textInlineEditor', 'Другой текст, длиннее прежнего');
    await page.keyboard.press('Control+Enter');
    await sameAsScratch(page, 'text edited');
    await click(page, 80, 182, 'right');
    await page.click('#ctxDuplicate');
    await sameAsScratch(page, 'line duplicated');
  });

  await test.step('cleared, then drawn on again', async () => {
    await page.locator('#clearBtn').dispatchEvent('click');
    await sameAsScratch(page, 'cleared');
    await tool(page, 'blur');
    await drag(page, [100, 100], [300, 300]);
    await sameAsScratch(page, 'a blur on the bare picture');
  });

  await test.step('cropped', async () => {
    await tool(page, 'rect');
    await drag(page, [120, 40], [220, 120]);
    await tool(page, 'crop');
    await drag(page, [50, 30], [450, 330]);
    // About 400 wide: the zoom rounds the pointer's picture points.
    await expect.poll(() => page.evaluate(() => (document.getElementById('canvas') as HTMLCanvasElement).width)).toBeLessThan(410);
    await becomesScratch(page, 'cropped');
    await tool(page, 'blur');
    await drag(page, [20, 20], [200, 200]);
    await sameAsScratch(page, 'a blur over the cropped picture');
  });

  await test.step('other pictures loaded, of another size and of the same size', async () => {
    await load(page, await bandedPicture(page, 400, 300), 400);
    await sameAsScratch(page, 'a picture of another size');
    // Both documents without shapes: only the picture tells them apart.
    await load(page, await makePicture(page, 400, 300), 400);
    await sameAsScratch(page, 'a picture of the same size');
    // The same blur (same id, place and strength) over two pictures of one size.
    await tool(page, 'blur');
    await drag(page, [20, 20], [200, 200]);
    await sameAsScratch(page, 'a blur over it');
    await load(page, await bandedPicture(page, 400, 300), 400);
    await tool(page, 'blur');
    await drag(page, [20, 20], [200, 200]);
    await sameAsScratch(page, 'the same blur over the other picture');
  });
});
