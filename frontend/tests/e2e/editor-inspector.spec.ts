// The editor's floating controls in the real page: inspector, text dialog, inline text
// editor and emoji panel.
import { test, expect } from './page';
import type { Page } from '@playwright/test';
import { at, click, drag, near, openWithPicture, pixel, tool, type RGBA } from './editor-helpers';

const RED: RGBA = [255, 77, 79, 255];
const BG: RGBA = [240, 240, 240, 255];
const deselect = (page: Page) => page.mouse.click(5, 880);

async function addText(page: Page, x: number, y: number, text: string): Promise<void> {
  await tool(page, 'text');
  await click(page, x, y);
  await page.fill('#textModalInput', text);
  await page.click('#textModalOk');
  await expect(page.locator('#textModal')).toBeHidden();
}

async function ctrlWheel(page: Page, x: number, y: number, times: number, dy: number): Promise<void> {
  const p = await at(page, x, y);
  await page.mouse.move(p.x, p.y);
  await page.keyboard.down('Control');
  for (let i = 0; i < times; i++) await page.mouse.wheel(0, dy);
  await page.keyboard.up('Control');
}

const CONTROLS = ['insColor', 'insSize', 'insOpacity', 'insFillWrap', 'insTextSize', 'insFontFamily', 'insBold', 'insItalic', 'insUnderline', 'insEmoji'];
async function shownControls(page: Page): Promise<string[]> {
  await expect(page.locator('#shapeInspector')).toBeVisible();
  const out: string[] = [];
  for (const id of CONTROLS) if (await page.locator(`#${id}`).isVisible()) out.push(id);
  return out;
}

test('the inspector shows the controls of each kind', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'rect');
  await drag(page, [20, 130], [80, 170]);
  await tool(page, 'step');
  await click(page, 200, 20);
  await tool(page, 'smile');
  await click(page, 200, 280);
  await tool(page, 'marker');
  await drag(page, [300, 140], [380, 160], 8);
  await addText(page, 180, 140, 'Abc');

  const expectations: Array<[string, [number, number], string[], [string, string, string]?]> = [
    ['rect', [50, 150], ['insColor', 'insSize', 'insOpacity', 'insFillWrap'], ['1', '40', '1']],
    ['step', [200, 20], ['insColor', 'insSize'], ['8', '80', '1']],
    ['smile', [200, 280], ['insSize'], ['8', '200', '1']],
    ['marker', [340, 150], ['insColor', 'insSize', 'insOpacity'], ['1', '40', '0.5']],
    ['text', [185, 146], ['insColor', 'insTextSize', 'insFontFamily', 'insBold', 'insItalic', 'insUnderline']],
  ];
  for (const [kind, [x, y], controls, range] of expectations) {
    await click(page, x, y);
    expect(await shownControls(page), kind).toEqual(controls);
    if (range) {
      const r = await page.locator('#insSize').evaluate((el: HTMLInputElement) => [el.min, el.max, el.step]);
      expect(r, kind).toEqual(range);
    }
    // Hidden controls that edit optional fields are also disabled.
    for (const id of ['insOpacity', 'insFill', 'insFontFamily', 'insBold']) {
      const hidden = !controls.includes(id === 'insFill' ? 'insFillWrap' : id);
      expect(await page.locator(`#${id}`).isDisabled(), `${kind} ${id}`).toBe(hidden);
    }
  }
  // Selected through the context menu while a drawing tool is active: no inspector.
  await tool(page, 'ellipse');
  await click(page, 50, 150, 'right');
  await expect(page.locator('#contextMenu')).toBeVisible();
  await expect(page.locator('#shapeInspector')).toBeHidden();
});

test('a slider drag changes the shape live and records one undo step on release', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'rect');
  await drag(page, [170, 130], [230, 170]);
  await click(page, 200, 150);
  const slider = await page.locator('#insSize').boundingBox();
  const y = slider!.y + slider!.height / 2;
  const thumbX = slider!.x + 8 + ((4 - 1) / 39) * (slider!.width - 16);
  await page.mouse.move(thumbX, y);
  await page.mouse.down();
  await page.mouse.move(slider!.x + slider!.width + 20, y, { steps: 8 });
  // Live: the outline is now 40 wide, before the button is released.
  await expect.poll(async () => near(await pixel(page, 155, 150), RED, 40)).toBe(true);
  await page.mouse.up();
  await page.click('#undoBtn');
  await expect.poll(() => pixel(page, 155, 150)).toEqual(BG);
  expect(near(await pixel(page, 170, 150), RED, 40)).toBe(true);
  // One step: a single redo returns to the end of the drag and is the last one.
  await page.click('#redoBtn');
  await expect.poll(async () => near(await pixel(page, 155, 150), RED, 40)).toBe(true);
  await expect(page.locator('#redoBtn')).toBeDisabled();
});

test('opacity, fill, colour and the text controls edit the selected shape', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'rect');
  await drag(page, [170, 130], [230, 170]);
  await click(page, 200, 150);
  await page.check('#insFill');
  await deselect(page);
  expect(near(await pixel(page, 200, 150), RED, 10)).toBe(true);
  await click(page, 200, 150);
  await page.locator('#insOpacity').fill('40');
  await page.locator('#insColor').fill('#0000ff');
  await deselect(page);
  // Fill and outline both at 40 %: 0.4 × blue + 0.6 × #f0f0f0.
  expect(await pixel(page, 200, 150)).toEqual([144, 144, 246, 255]);
  // The outline, 4 pixels wide across the edge at x 170 (a fraction more at most zooms).
  expect(near(await pixel(page, 169, 150), [144, 144, 246, 255], 4)).toBe(true); // outline outside the fill

  await addText(page, 40, 240, 'Abc');
  await click(page, 45, 246);
  await page.click('#insBold');
  await expect(page.locator('#insBold')).toHaveClass(/active/);
  await page.selectOption('#insFontFamily', "'Georgia'");
  const size = page.locator('#insTextSize');
  const fontSizeOfEditor = async () => {
    await click(page, 45, 246, 'right');
    await page.click('#ctxEdit');
    const fs = await page.locator('#textInlineEditor').evaluate((el) => [el.style.fontSize, el.style.fontFamily, el.style.fontWeight]);
    await page.keyboard.press('Escape');
    return fs;
  };
  for (const [typed, want] of [['300', '220px'], ['5', '10px'], ['', '10px'], ['48', '48px']]) {
    await size.fill(typed);
    await size.press('Tab');
    expect((await fontSizeOfEditor())[0], `typed "${typed}"`).toBe(want);
    await click(page, 45, 246);
  }
  expect(await fontSizeOfEditor()).toEqual(['48px', "Georgia", '700']);
});

test.describe('inline text editor', () => {
  const reopen = async (page: Page) => {
    await click(page, 165, 145, 'right');
    await expect(page.locator('#ctxEdit')).toHaveText('Редактировать текст');
    await page.click('#ctxEdit');
    await expect(page.locator('#textInlineEditor')).toBeVisible();
    await expect(page.locator('#textInlineEditor')).toBeFocused();
  };

  test('Escape keeps the old text; Ctrl+Enter and a click elsewhere keep the new one, even empty', async ({ page }) => {
    await openWithPicture(page);
    await addText(page, 160, 140, 'Old');
    await reopen(page);
    await expect(page.locator('#textInlineEditor')).toHaveValue('Old');
    await page.keyboard.type('New');
    await page.keyboard.press('Escape');
    await expect(page.locator('#textInlineEditor')).toBeHidden();
    await reopen(page);
    await expect(page.locator('#textInlineEditor')).toHaveValue('Old');
    await page.keyboard.type('New\nline');
    await page.keyboard.press('Control+Enter');
    await expect(page.locator('#textInlineEditor')).toBeHidden();
    await reopen(page);
    await expect(page.locator('#textInlineEditor')).toHaveValue('New\nline');
    // Emptied and left by a click elsewhere: the text is now empty (an 8-pixel-wide box).
    await page.keyboard.press('Delete');
    await deselect(page);
    await expect(page.locator('#textInlineEditor')).toBeHidden();
    await reopen(page);
    await expect(page.locator('#textInlineEditor')).toHaveValue('');
    // Escape, then the loss of focus: nothing is committed by the second close.
    await page.keyboard.type('X');
    await page.keyboard.press('Escape');
    await deselect(page);
    await reopen(page);
    await expect(page.locator('#textInlineEditor')).toHaveValue('');
  });

  test('at 50 % zoom it shows the text at its own size and is at least 360 × 140', async ({ page }) => {
    await openWithPicture(page);
    await addText(page, 160, 140, 'Abc');
    await ctrlWheel(page, 200, 150, 14, 100);
    await expect(page.locator('#statusMain')).toHaveText(/Масштаб: (4[5-9]|5[0-5])%/);
    const p = await at(page, 165, 145);
    await page.mouse.click(p.x, p.y, { button: 'right' });
    await page.click('#ctxEdit');
    const box = await page.locator('#textInlineEditor').boundingBox();
    expect(box!.width).toBeGreaterThanOrEqual(360);
    expect(box!.height).toBeGreaterThanOrEqual(140);
    const corner = await at(page, 160, 140);
    expect(Math.abs(box!.x - corner.x)).toBeLessThanOrEqual(1);
    expect(await page.locator('#textInlineEditor').evaluate((el) => getComputedStyle(el).fontSize)).toBe('16px');
  });
});

test.describe('text dialog', () => {
  test('blanks add nothing and keep the text tool; Escape and the backdrop cancel', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'text');
    await click(page, 160, 140);
    await page.fill('#textModalInput', '   \n  ');
    await page.click('#textModalOk');
    await expect(page.locator('#textModal')).toBeHidden();
    await expect(page.locator('#toolbar .tool.active')).toHaveAttribute('data-tool', 'text');
    await expect(page.locator('#undoBtn')).toBeDisabled();
    await click(page, 160, 140);
    await page.fill('#textModalInput', 'kept?');
    await page.press('#textModalInput', 'Escape');
    await expect(page.locator('#textModal')).toBeHidden();
    await click(page, 160, 140);
    await expect(page.locator('#textModalInput')).toHaveValue('');
    await page.mouse.click(3, 450); // the dark backdrop beside the card
    await expect(page.locator('#textModal')).toBeHidden();
    await expect(page.locator('#undoBtn')).toBeDisabled();
  });

  test('Ctrl+Enter adds the trimmed text at the press point and returns to select', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'text');
    await click(page, 160, 140);
    await page.fill('#textModalInput', '  Hi  ');
    await page.press('#textModalInput', 'Control+Enter');
    await expect(page.locator('#toolbar .tool.active')).toHaveAttribute('data-tool', 'select');
    await deselect(page);
    const ink = await page.evaluate(() => {
      const c = document.getElementById('canvas') as HTMLCanvasElement;
      const d = c.getContext('2d')!.getImageData(160, 140, 30, 20).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i + 1] < 180) n++;
      return n;
    });
    expect(ink).toBeGreaterThan(10);
    expect(await page.locator('#textModalInput').getAttribute('maxlength')).toBe('500');
  });
});

test('emoji: picking hides the panel and keeps the tool; the next press places it; a selected smile changes', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'smile');
  await expect(page.locator('#smilePanel .smile-btn')).toHaveCount(103);
  await expect(page.locator('#smilePanel .smile-btn.active')).toHaveAttribute('data-emoji', '😀');
  await page.click('.smile-btn[data-emoji="😎"]');
  await expect(page.locator('#smilePanel')).toBeHidden();
  await expect(page.locator('#toolbar .tool.active')).toHaveAttribute('data-tool', 'smile');
  await expect(page.locator('#smilePanel .smile-btn.active')).toHaveAttribute('data-emoji', '😎');
  await click(page, 200, 150);
  await expect(page.locator('#toolbar .tool.active')).toHaveAttribute('data-tool', 'select');
  await deselect(page);
  const yellow = async () => { const [r, g, b] = await pixel(page, 200, 158); return r > 200 && g > 150 && b < 120; };
  expect(await yellow()).toBe(true);
  // Choosing the smile tool twice toggles the panel.
  await tool(page, 'smile');
  await expect(page.locator('#smilePanel')).toBeVisible();
  await tool(page, 'smile');
  await expect(page.locator('#smilePanel')).toBeHidden();
  await tool(page, 'smile');
  // With the smile tool active, a smile selected through the context menu takes the pick.
  await click(page, 200, 150, 'right');
  await page.click('.smile-btn[data-emoji="😡"]');
  await expect(page.locator('#smilePanel')).toBeHidden();
  await deselect(page);
  await expect.poll(yellow).toBe(false);
  await page.click('#undoBtn');
  await expect.poll(yellow).toBe(true);
});
