// The capture flow against host doubles: mode chooser, display picker, region overlay.
import type { Page } from '@playwright/test';
import { test, expect, openPage, type HostDouble } from './page';

/**
 * Source of a CaptureMonitor double: display i is a w×h PNG made in the page. Its red
 * channel is the x coordinate (mod 256) and its green channel the display index × 100, so a
 * cut-out tells where it came from.
 */
function captureSource(sizes: Array<[number, number]>): string {
  return `(i) => {
    const [w, h] = ${JSON.stringify(sizes)}[i];
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    for (let x = 0; x < w; x++) { g.fillStyle = 'rgb(' + (x % 256) + ',' + (i * 100) + ',50)'; g.fillRect(x, 0, 1, h); }
    return c.toDataURL('image/png').split(',')[1];
  }`;
}

function host(monitors: Array<{ x: number; y: number; w: number; h: number }>, extra: Record<string, string> = {}): HostDouble {
  const list = monitors.map((m, index) => ({
    index, x: m.x, y: m.y, width: m.w, height: m.h,
    label: `Экран ${index + 1} — ${m.w}×${m.h} @ (${m.x},${m.y})`,
  }));
  return {
    shell: true,
    ops: {
      PrepareCapture: '() => null',
      ListMonitors: `() => ${JSON.stringify(list)}`,
      CaptureMonitor: captureSource(monitors.map((m) => [m.w, m.h])),
      ShowMainWindow: '() => null',
      EnterRegionMode: '() => null',
      ExitRegionMode: '() => null',
      ...extra,
    },
  };
}

async function calls(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (window as unknown as { __hostCalls: Array<{ name: string; args: unknown[] }> }).__hostCalls.map(
      (c) => c.name + (c.args.length ? `(${c.args.join(',')})` : ''),
    ),
  );
}

async function editorSize(page: Page): Promise<[number, number]> {
  return page.evaluate(() => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    return [c.width, c.height] as [number, number];
  });
}

/** Red and green of the editor picture's pixel. */
async function editorPixel(page: Page, x: number, y: number): Promise<[number, number]> {
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    const d = c.getContext('2d')!.getImageData(x, y, 1, 1).data;
    return [d[0], d[1]] as [number, number];
  }, [x, y]);
}

async function waitDone(page: Page): Promise<void> {
  await expect(page.locator('#toast')).toHaveText('Снимок готов', { timeout: 10_000 });
}

test('outside the desktop program capture only says so', async ({ page }) => {
  await openPage(page);
  await page.click('#captureBtn');
  await expect(page.locator('#toast')).toContainText('только в настольной программе');
  await expect(page.locator('#captureModeModal')).toHaveClass(/hidden/);
});

test.describe('one display', () => {
  test('Enter takes the whole display into the editor', async ({ page }) => {
    await openPage(page, host([{ x: 0, y: 0, w: 640, h: 400 }]));
    await page.click('#captureBtn');
    await expect(page.locator('#captureModeModal')).not.toHaveClass(/hidden/);
    await expect(page.locator('#modeFullBtn')).toBeFocused();
    await page.keyboard.press('Enter');
    await expect(page.locator('#captureModeModal')).toHaveClass(/hidden/);
    await waitDone(page);
    expect(await editorSize(page)).toEqual([640, 400]);
    expect(await calls(page)).toEqual(['PrepareCapture', 'ListMonitors', 'CaptureMonitor(0)', 'ShowMainWindow', 'ShowMainWindow']);
  });

  test('Escape cancels and leaves the editor alone', async ({ page }) => {
    await openPage(page, host([{ x: 0, y: 0, w: 640, h: 400 }]));
    const before = await editorSize(page);
    await page.click('#captureBtn');
    await expect(page.locator('#captureModeModal')).not.toHaveClass(/hidden/);
    await page.keyboard.press('Escape');
    await expect(page.locator('#statusMain')).toHaveText('Захват отменён');
    await expect(page.locator('#captureModeModal')).toHaveClass(/hidden/);
    expect(await editorSize(page)).toEqual(before);
  });

  test('a failing host call shows the window, then the error', async ({ page }) => {
    await openPage(page, host([{ x: 0, y: 0, w: 64, h: 40 }], { ListMonitors: '() => Promise.reject("no displays found")' }));
    await page.click('#captureBtn');
    await expect(page.locator('#toast')).toHaveText('Ошибка: no displays found');
    expect(await calls(page)).toEqual(['PrepareCapture', 'ListMonitors', 'ShowMainWindow']);
  });

  test('an empty display list says no monitors were found', async ({ page }) => {
    await openPage(page, host([], {}));
    await page.click('#captureBtn');
    await expect(page.locator('#toast')).toHaveText('Мониторы не найдены');
  });

  test('without PrepareCapture the window is hidden with HideToTray', async ({ page }) => {
    const h = host([{ x: 0, y: 0, w: 64, h: 40 }], { HideToTray: '() => null' });
    delete h.ops!.PrepareCapture;
    await openPage(page, h);
    await page.click('#captureBtn');
    await expect(page.locator('#captureModeModal')).not.toHaveClass(/hidden/);
    expect((await calls(page)).slice(0, 2)).toEqual(['HideToTray', 'ListMonitors']);
  });
});

test.describe('two displays', () => {
  const two = [
    { x: 0, y: 0, w: 640, h: 400 },
    { x: 1920, y: 0, w: 320, h: 256 },
  ];

  test('the picker lists both with thumbnails and takes the chosen one', async ({ page }) => {
    await openPage(page, host(two));
    await page.click('#captureBtn');
    await expect(page.locator('#monitorModal')).not.toHaveClass(/hidden/);
    await expect(page.locator('#statusMain')).toHaveText('Выберите экран');
    const items = page.locator('#monitorList .monitor-item');
    await expect(items).toHaveCount(2);
    await expect(items.nth(0).locator('b')).toHaveText('Экран 1 — 640×400 @ (0,0)');
    await expect(items.nth(1).locator('b')).toHaveText('Экран 2 — 320×256 @ (1920,0)');
    await expect(items.nth(1)).toContainText('Индекс 1 · позиция 1920, 0');
    await expect(items.nth(1).locator('img.monitor-thumb')).toHaveAttribute('alt', 'Превью Экран 2 — 320×256 @ (1920,0)');
    await expect(items.nth(1).locator('.monitor-act')).toHaveText(['Весь экран', 'Выбрать область']);
    // Both displays were captured together while the window was hidden, before it came back.
    expect((await calls(page)).slice(0, 5).sort()).toEqual(['CaptureMonitor(0)', 'CaptureMonitor(1)', 'ListMonitors', 'PrepareCapture', 'ShowMainWindow'].sort());
    expect((await calls(page))[4]).toBe('ShowMainWindow');

    await items.nth(1).locator('.monitor-act--primary').click();
    await expect(page.locator('#monitorModal')).toHaveClass(/hidden/);
    await waitDone(page);
    expect(await editorSize(page)).toEqual([320, 256]);
    expect((await editorPixel(page, 5, 5))[1]).toBe(100);
  });

  test('a display whose capture failed has no thumbnail and is captured again when chosen', async ({ page }) => {
    const h = host(two);
    h.ops!.CaptureMonitor = `(() => { let first = true; const make = ${captureSource(two.map((m) => [m.w, m.h]))};
      return (i) => { if (i === 1 && first) { first = false; return Promise.reject('capture failed: boom'); } return make(i); }; })()`;
    await openPage(page, h);
    await page.click('#captureBtn');
    const items = page.locator('#monitorList .monitor-item');
    await expect(items).toHaveCount(2);
    await expect(items.nth(0).locator('img.monitor-thumb')).toHaveCount(1);
    await expect(items.nth(1).locator('img.monitor-thumb')).toHaveCount(0);
    await items.nth(1).locator('div').first().click(); // the item itself: whole display
    await waitDone(page);
    expect(await editorSize(page)).toEqual([320, 256]);
    expect((await calls(page)).filter((c) => c === 'CaptureMonitor(1)')).toHaveLength(2);
  });

  test('a failure after choosing in the picker is reported', async ({ page }) => {
    const h = host(two);
    h.ops!.CaptureMonitor = `(i) => Promise.reject('capture failed: display ' + i + ' gone')`;
    await openPage(page, h);
    await page.click('#captureBtn');
    await page.locator('#monitorList .monitor-item').nth(0).locator('.monitor-act--primary').click();
    await expect(page.locator('#toast')).toHaveText('Ошибка: capture failed: display 0 gone');
  });

  test('a region on the second display enters and leaves region mode around the overlay', async ({ page }) => {
    await openPage(page, host(two));
    await page.click('#captureBtn');
    await page.locator('#monitorList .monitor-item').nth(1).getByText('Выбрать область').click();
    await expect(page.locator('#regionOverlay')).not.toHaveClass(/hidden/);
    await expect(page.locator('#regionHint')).not.toHaveClass(/hidden/);
    await page.keyboard.press('Escape');
    await expect(page.locator('#regionOverlay')).toHaveClass(/hidden/);
    await expect(page.locator('#statusMain')).toHaveText('Захват отменён');
    expect((await calls(page)).slice(-2)).toEqual(['EnterRegionMode(1)', 'ExitRegionMode']);
  });
});

test.describe('region overlay', () => {
  async function openOverlay(page: Page, w: number, h: number, extra: Record<string, string> = {}): Promise<void> {
    await openPage(page, host([{ x: 0, y: 0, w, h }], extra));
    await page.click('#captureBtn');
    await page.click('#modeRegionBtn');
    await expect(page.locator('#regionOverlay')).not.toHaveClass(/hidden/);
  }

  async function drag(page: Page, from: [number, number], to: [number, number]): Promise<void> {
    await page.mouse.move(...from);
    await page.mouse.down();
    await page.mouse.move(...to, { steps: 5 });
    await page.mouse.up();
  }

  test.describe('at a 150 % scale factor', () => {
    test.use({ viewport: { width: 800, height: 600 }, deviceScaleFactor: 1.5 });

    test('the cut-out is measured in the display\'s real pixels', async ({ page }) => {
      // The display has 1200×900 real pixels and fills the 800×600 page.
      await openOverlay(page, 1200, 900);
      expect(await page.evaluate(() => (document.getElementById('regionCanvas') as HTMLCanvasElement).width)).toBe(800);
      await page.mouse.move(0, 0);
      await page.mouse.down();
      await page.mouse.move(200, 300, { steps: 3 });
      await expect(page.locator('#regionSize')).toHaveText('300 × 450 px');
      // The left half, down to the page's last pixel row.
      await page.mouse.move(400, 599, { steps: 3 });
      await page.mouse.up();
      await waitDone(page);
      expect(await editorSize(page)).toEqual([600, Math.round(599 * 1.5)]);
    });
  });

  test('drags under 2 pixels select nothing and keep the overlay open', async ({ page }) => {
    await openOverlay(page, 800, 600);
    await page.mouse.click(300, 300); // press and release without movement
    await drag(page, [300, 300], [301, 400]); // 1 pixel wide
    await drag(page, [300, 300], [500, 301]); // 1 pixel high
    await expect(page.locator('#regionOverlay')).not.toHaveClass(/hidden/);
    await expect(page.locator('#regionSize')).toHaveClass(/hidden/);
    expect((await calls(page)).filter((c) => c === 'ExitRegionMode')).toHaveLength(0);
    await page.keyboard.press('Escape');
    await expect(page.locator('#statusMain')).toHaveText('Захват отменён');
    expect(await calls(page)).toContain('ExitRegionMode');
  });

  test('a drag that starts in the left margin starts at the picture\'s edge', async ({ page }) => {
    // 700×900 in the 1440×900 page: 370-pixel margins on both sides, scale 1.
    await openOverlay(page, 700, 900);
    await drag(page, [200, 100], [570, 300]);
    await waitDone(page);
    expect(await editorSize(page)).toEqual([370, 200]);
    expect((await editorPixel(page, 0, 0))[0]).toBe(0); // the picture's column 0
  });

  test('a double click takes the whole display', async ({ page }) => {
    await openOverlay(page, 700, 500);
    await page.mouse.dblclick(400, 300);
    await waitDone(page);
    expect(await editorSize(page)).toEqual([700, 500]);
  });

  test('Enter takes the selection while dragging, or the whole display without one', async ({ page }) => {
    await openOverlay(page, 1440, 900);
    await page.mouse.move(100, 100);
    await page.mouse.down();
    await page.mouse.move(300, 250, { steps: 3 });
    await page.keyboard.press('Enter');
    await waitDone(page);
    expect(await editorSize(page)).toEqual([200, 150]);
    expect((await editorPixel(page, 0, 0))[0]).toBe(100);
  });

  test('Enter without a selection takes the whole display', async ({ page }) => {
    await openOverlay(page, 640, 480);
    await page.keyboard.press('Enter');
    await waitDone(page);
    expect(await editorSize(page)).toEqual([640, 480]);
  });

  test('when region mode fails the overlay runs in the window as it is', async ({ page }) => {
    const warnings: string[] = [];
    page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()); });
    await openOverlay(page, 640, 480, { EnterRegionMode: '() => Promise.reject("окно программы не найдено")' });
    await expect.poll(() => warnings.join('\n')).toContain('полноэкранный режим выделения:');
    await page.keyboard.press('Escape');
    await expect(page.locator('#statusMain')).toHaveText('Захват отменён');
    const c = await calls(page);
    expect(c).not.toContain('ExitRegionMode');
    expect(c.slice(-2)).toEqual(['EnterRegionMode(0)', 'ShowMainWindow']);
  });
});

test.describe('the cut-out', () => {
  /** CaptureMonitor double: pixel (x, y) is rgb(x mod 256, y mod 256, 50), so every pixel tells where it came from. */
  const xyCapture = `(i) => {
    const w = 1440, h = 900;
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    const img = g.createImageData(w, h);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) img.data.set([x % 256, y % 256, 50, 255], (y * w + x) * 4);
    g.putImageData(img, 0, 0);
    return c.toDataURL('image/png').split(',')[1];
  }`;

  /**
   * EncodePicture double: keeps what it was asked (size, type, and how many pixels differ
   * from the display's at (100, 100) onward) in window.__encoded and answers a fixed text.
   */
  const encodeRecorder = `(pixels, w, h, mime, quality) => {
    let wrong = 0;
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4;
      if (pixels[i] !== (100 + x) % 256 || pixels[i + 1] !== (100 + y) % 256 || pixels[i + 2] !== 50 || pixels[i + 3] !== 255) wrong++;
    }
    window.__encoded = { w, h, mime, quality, length: pixels.length, wrong };
    return 'the cut-out as PNG';
  }`;

  /** Pixels of the editor canvas that differ from the display's at (100, 100) onward. */
  function wrongEditorPixels(page: Page): Promise<number> {
    return page.evaluate(() => {
      const c = document.getElementById('canvas') as HTMLCanvasElement;
      const d = c.getContext('2d')!.getImageData(0, 0, c.width, c.height).data;
      let wrong = 0;
      for (let y = 0; y < c.height; y++) for (let x = 0; x < c.width; x++) {
        const i = (y * c.width + x) * 4;
        if (d[i] !== (100 + x) % 256 || d[i + 1] !== (100 + y) % 256 || d[i + 2] !== 50 || d[i + 3] !== 255) wrong++;
      }
      return wrong;
    });
  }

  /** Names of the host calls (their arguments hold megabytes of pixels here). */
  function callNames(page: Page): Promise<string[]> {
    return page.evaluate(() => (window as unknown as { __hostCalls: Array<{ name: string }> }).__hostCalls.map((c) => c.name));
  }

  async function cutOut(page: Page, extra: Record<string, string>): Promise<void> {
    const h = host([{ x: 0, y: 0, w: 1440, h: 900 }], { CaptureMonitor: xyCapture, ...extra });
    for (const [name, src] of Object.entries(extra)) if (src === '') delete h.ops![name];
    await openPage(page, h);
    await page.click('#captureBtn');
    await page.click('#modeRegionBtn');
    await expect(page.locator('#regionOverlay')).not.toHaveClass(/hidden/);
    // The 1440×900 display fills the 1440×900 page at scale 1: a 200×150 part at (100, 100).
    await page.mouse.move(100, 100);
    await page.mouse.down();
    await page.mouse.move(300, 250, { steps: 3 });
    await page.mouse.up();
  }

  // The page reads the pixels through a video frame; a browser without them, through getImageData.
  for (const { videoFrames, way } of [{ videoFrames: true, way: 'frame' }, { videoFrames: false, way: 'getImageData' }]) {
    test(`the editor shows its pixels; the program encodes it as PNG, then the window comes back (read through ${way})`, async ({ page }) => {
      if (!videoFrames) await page.addInitScript(() => { delete (window as { VideoFrame?: unknown }).VideoFrame; });
      await cutOut(page, { EncodePicture: encodeRecorder });
      await waitDone(page);
      expect(await editorSize(page)).toEqual([200, 150]);
      expect(await wrongEditorPixels(page)).toBe(0);
      expect(await page.evaluate(() => (window as unknown as { __encoded: unknown }).__encoded))
        .toEqual({ w: 200, h: 150, mime: 'image/png', quality: 1, length: 200 * 150 * 4, wrong: 0 });
      expect((await callNames(page)).slice(-3)).toEqual(['ExitRegionMode', 'EncodePicture', 'ShowMainWindow']);
      expect(await page.evaluate(() => performance.getEntriesByName('read-back')
        .map((e) => (e as PerformanceMeasure).detail.way))).toEqual([way]);
    });
  }

  for (const c of [
    { name: 'the program\'s encoder fails', encoder: '() => Promise.reject("encoder broke")', calls: 1 },
    { name: 'the program has no encoder', encoder: '', calls: 0 },
  ]) {
    test(`when ${c.name} the page encodes it and the capture completes`, async ({ page }) => {
      await cutOut(page, { EncodePicture: c.encoder });
      await waitDone(page);
      expect(await editorSize(page)).toEqual([200, 150]);
      expect(await wrongEditorPixels(page)).toBe(0);
      expect((await callNames(page)).filter((n) => n === 'EncodePicture')).toHaveLength(c.calls);
    });
  }

  test('the whole display is taken as shot, with nothing encoded', async ({ page }) => {
    await openPage(page, host([{ x: 0, y: 0, w: 700, h: 500 }], { EncodePicture: encodeRecorder }));
    await page.click('#captureBtn');
    await page.click('#modeRegionBtn');
    // The overlay comes once region mode is entered; a double click before it meets nothing.
    await expect(page.locator('#regionOverlay')).not.toHaveClass(/hidden/);
    await page.mouse.dblclick(400, 300);
    await waitDone(page);
    expect(await editorSize(page)).toEqual([700, 500]);
    expect(await callNames(page)).not.toContain('EncodePicture');
  });
});
