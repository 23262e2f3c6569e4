// Drawing every shape kind in the real page and checking the canvas pixels.
import { test, expect } from './page';
import { at, canvasSize, click, drag, near, openWithPicture, pixel, tool, type RGBA } from './editor-helpers';

const RED: RGBA = [255, 77, 79, 255];
const BG: RGBA = [240, 240, 240, 255];
const WHITE: RGBA = [255, 255, 255, 255];

test.describe('drawing each kind', () => {
  // Picture 400×300: background #f0f0f0 with tiles at (50..150, 37..112) and others; the
  // shapes below are drawn on plain background away from the tiles.
  const cases: Array<{
    kind: string; act: 'drag' | 'click'; from: [number, number]; to?: [number, number];
    on: Array<[number, number, RGBA]>; off?: Array<[number, number]>;
  }> = [
    { kind: 'rect', act: 'drag', from: [170, 130], to: [230, 170], on: [[170, 150, RED], [200, 130, RED]], off: [[200, 150]] },
    { kind: 'ellipse', act: 'drag', from: [170, 130], to: [230, 170], on: [[170, 150, RED], [200, 130, RED]], off: [[172, 132], [200, 150]] },
    { kind: 'line', act: 'drag', from: [170, 150], to: [230, 150], on: [[200, 150, RED], [200, 148, RED]], off: [[200, 153]] },
    // The head of an arrow is a filled triangle at least 10 long behind the tip.
    { kind: 'arrow', act: 'drag', from: [170, 150], to: [230, 150], on: [[226, 150, RED], [223, 152, RED]], off: [[200, 153], [223, 155]] },
    { kind: 'step', act: 'click', from: [200, 150], on: [[190, 150, RED], [200, 150, WHITE]], off: [[200, 166]] },
  ];

  for (const c of cases) {
    test(`${c.kind} draws its pixels and returns to the select tool`, async ({ page }) => {
      await openWithPicture(page);
      await tool(page, c.kind);
      if (c.act === 'drag') await drag(page, c.from, c.to!);
      else await click(page, ...c.from);
      await expect(page.locator('#toolbar .tool.active')).toHaveAttribute('data-tool', 'select');
      await expect(page.locator('#undoBtn')).toBeEnabled();
      // Deselect so no selection frame covers the pixels.
      await page.mouse.click(5, 880);
      for (const [x, y, want] of c.on) expect(near(await pixel(page, x, y), want, 40), `${x},${y}`).toBe(true);
      for (const [x, y] of c.off ?? []) expect(await pixel(page, x, y), `${x},${y}`).toEqual(BG);
    });
  }

  test('marker draws at 55 percent, once over its own crossing', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'marker');
    const pts: Array<[number, number]> = [[170, 140], [230, 140], [230, 170], [200, 120]];
    const first = await at(page, ...pts[0]);
    await page.mouse.move(first.x, first.y);
    await page.mouse.down();
    for (const p of pts.slice(1)) { const q = await at(page, ...p); await page.mouse.move(q.x, q.y, { steps: 5 }); }
    await page.mouse.up();
    await page.mouse.click(5, 880);
    // 0.55 × (255, 77, 79) + 0.45 × 240
    const expected: RGBA = [248, 150, 151, 255];
    expect(near(await pixel(page, 200, 140), expected, 6)).toBe(true);
    // Where the stroke crosses itself it is no darker.
    expect(near(await pixel(page, 215, 140), expected, 6)).toBe(true);
  });

  test('smile draws the chosen emoji in colour; text draws several lines', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'smile');
    await expect(page.locator('#smilePanel')).toBeVisible();
    await page.click('.smile-btn[data-emoji="😡"]');
    await expect(page.locator('#smilePanel')).toBeHidden();
    await click(page, 200, 150);
    await page.mouse.click(5, 880);
    // The pouting face is red-orange: strongly coloured, unlike black glyph outlines.
    const [r, g, b] = await pixel(page, 200, 156);
    expect(r - b).toBeGreaterThan(60);
    expect(g).toBeLessThan(200);

    await tool(page, 'text');
    await click(page, 160, 200);
    await page.fill('#textModalInput', '  first\nsecond line  ');
    await page.click('#textModalOk');
    await expect(page.locator('#toolbar .tool.active')).toHaveAttribute('data-tool', 'select');
    await page.mouse.click(5, 880);
    const inkRows = await page.evaluate(() => {
      const c = document.getElementById('canvas') as HTMLCanvasElement;
      const d = c.getContext('2d')!.getImageData(160, 200, 100, 45).data;
      const rows: number[] = [];
      for (let y = 0; y < 45; y++) {
        let ink = false;
        for (let x = 0; x < 100; x++) if (d[(y * 100 + x) * 4 + 1] < 180) ink = true;
        if (ink) rows.push(y);
      }
      return rows;
    });
    // Two lines of 16-pixel text 20 pixels apart: ink in both bands.
    expect(inkRows.some((y) => y < 16)).toBe(true);
    expect(inkRows.some((y) => y >= 20 && y < 36)).toBe(true);
  });
});

/** RGB of a canvas region as rows of "r,g,b" strings. */
async function region(page: import('@playwright/test').Page, x: number, y: number, w: number, h: number): Promise<string[][]> {
  return page.evaluate(([x, y, w, h]) => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    const d = c.getContext('2d')!.getImageData(x, y, w, h).data;
    const rows: string[][] = [];
    for (let j = 0; j < h; j++) {
      const row: string[] = [];
      for (let i = 0; i < w; i++) row.push(Array.from(d.slice((j * w + i) * 4, (j * w + i) * 4 + 3)).join(','));
      rows.push(row);
    }
    return rows;
  }, [x, y, w, h]);
}

test('blur blocks take their top-left colour; an arrow drawn after stays sharp', async ({ page }) => {
  await openWithPicture(page);
  // Blur across the blue tile's corner (tile at 50..150 × 37.5..112.5), strength 4 → 8-pixel
  // blocks from the floor of the press point, which the pointer puts at 130 ± 1.
  await tool(page, 'blur');
  await drag(page, [130.3, 100.3], [170.3, 130.3]);
  await tool(page, 'arrow');
  await drag(page, [130, 124], [170, 124]);
  await page.mouse.click(5, 880);
  const px = await region(page, 120, 90, 60, 50); // origin (120, 90)
  const blockRule = (ox: number, oy: number) => {
    // Rows above the arrow: every pixel equals the top-left pixel of its block.
    for (let y = oy; y < oy + 16; y++) for (let x = ox; x < ox + 38; x++) {
      const bx = ox + Math.floor((x - ox) / 8) * 8, by = oy + Math.floor((y - oy) / 8) * 8;
      if (px[y - 90][x - 120] !== px[by - 90][bx - 120]) return false;
    }
    return true;
  };
  const origins = [129, 130, 131].flatMap((ox) => [99, 100, 101].map((oy) => [ox, oy]))
    .filter(([ox, oy]) => blockRule(ox, oy));
  expect(origins.length).toBeGreaterThan(0);
  const [ox, oy] = origins[0];
  expect(px[oy - 90][ox - 120]).toBe('32,96,192'); // the block at the origin lies in the tile
  expect(px[oy + 8 - 90][ox + 24 - 120]).toBe('240,240,240'); // block (24, 8) starts outside it
  // Outside the blur the tile keeps its sharp edge at x = 150.
  expect(px[96 - 90][149 - 120]).toBe('32,96,192');
  expect(px[96 - 90][150 - 120]).toBe('240,240,240');
  // The arrow after the blur is drawn over it, sharp.
  expect(near(await pixel(page, 150, 124), RED, 30)).toBe(true);
});

test('a blur over a rectangle and a marker pixelates both', async ({ page }) => {
  await openWithPicture(page);
  await tool(page, 'rect');
  await drag(page, [170, 130], [230, 170]);
  await tool(page, 'marker');
  await drag(page, [170, 200], [230, 200], 10);
  await tool(page, 'blur');
  await drag(page, [150.3, 110.3], [250, 220]);
  await page.mouse.click(5, 880);
  const px = await region(page, 150, 110, 100, 110);
  const colours = new Set(px.flat());
  // The outline and the stroke survive only as whole blocks: every colour run along a row of
  // the blurred area is a multiple of 8 long except at the area's edges.
  for (const row of px.slice(2, 100)) {
    let run = 1;
    for (let x = 2; x < 98; x++) {
      if (row[x] === row[x - 1]) { run++; continue; }
      if (x - run > 2) expect(run % 8).toBe(0);
      run = 1;
    }
  }
  const has = (want: RGBA) => [...colours].some((c) => near([...c.split(',').map(Number), 255] as RGBA, want, 6));
  expect(has(RED)).toBe(true); // the rectangle's outline, in blocks
  expect(has([248, 150, 151, 255])).toBe(true); // the marker's 55 % stroke, in blocks
});

// The 3-pixel rule itself is covered on the test editor (editor-tools.test.ts); these
// check that real mouse buttons and a release outside the canvas reach it.
test.describe('pointer buttons and releases', () => {
  test('a middle-button drag draws like the primary one; a right-button press adds nothing', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'rect');
    const a = await at(page, 170, 130);
    const b = await at(page, 230, 170);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(b.x, b.y, { steps: 4 });
    await page.mouse.up({ button: 'right' });
    await expect(page.locator('#undoBtn')).toBeDisabled();
    await page.keyboard.press('Escape');
    await page.mouse.move(a.x, a.y);
    await page.mouse.down({ button: 'middle' });
    await page.mouse.move(b.x, b.y, { steps: 4 });
    await page.mouse.up({ button: 'middle' });
    await expect(page.locator('#undoBtn')).toBeEnabled();
    expect(near(await pixel(page, 170, 150), RED, 40)).toBe(true);
  });

  test('a release outside the canvas finishes the shape at the release point', async ({ page }) => {
    await openWithPicture(page);
    await tool(page, 'line');
    const a = await at(page, 300, 150);
    const b = await at(page, 500, 150); // beyond the right edge of the 400-wide picture
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 8 });
    await page.mouse.up();
    expect(near(await pixel(page, 399, 150), RED, 40)).toBe(true);
    expect(await canvasSize(page)).toEqual([400, 300]);
  });
});
