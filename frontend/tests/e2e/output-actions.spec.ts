// Saving and copying the picture against host doubles: which operations are called with
// what, the bytes and pixels that leave the page, the messages; and the actions that follow
// a capture, in their order.
import type { Page } from '@playwright/test';
import { test, expect, openPage, type HostDouble } from './page';
import { click, drag, makePicture, settle, tool } from './editor-helpers';

/**
 * The program's encoder as a double: the pixels it is handed, encoded by the browser at the
 * given type and quality (the real one is the program's own encoder).
 */
const ENCODE = `async (pixels, w, h, mime, quality) => {
  const c = new OffscreenCanvas(w, h);
  c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), w, h), 0, 0);
  const blob = await c.convertToBlob({ type: mime, quality });
  const address = await new Promise((r) => { const f = new FileReader(); f.onload = () => r(f.result); f.readAsDataURL(blob); });
  return address.slice(address.indexOf(',') + 1);
}`;

/** SaveImage double: notes the message shown when the dialog is asked for, answers a path. */
const SAVE = `(b64, name) => { window.__toastAtSave = document.getElementById('toast').textContent; return '/home/user/' + name; }`;

function host(ops: Record<string, string> = {}, settings: Record<string, unknown> = {}): HostDouble {
  return {
    ops: {
      LoadSettingsJSON: `() => ${JSON.stringify(JSON.stringify(settings))}`,
      EncodePicture: ENCODE,
      SaveImage: SAVE,
      CopyClipboardPNGFileAndImage: '() => null',
      ...ops,
    },
  };
}

interface Call { name: string; args: unknown[] }

/** The host calls but the settings load; pixel arrays are given as their length. */
async function calls(page: Page): Promise<Call[]> {
  return page.evaluate(() =>
    (window as unknown as { __hostCalls: Call[] }).__hostCalls
      .filter((c) => c.name !== 'LoadSettingsJSON')
      .map((c) => ({ name: c.name, args: c.args.map((a) => (ArrayBuffer.isView(a) ? `${(a as Uint8Array).length} bytes` : a)) })),
  );
}

const names = async (page: Page): Promise<string[]> => (await calls(page)).map((c) => c.name);

/** Waits until the host has been asked for `name`; returns that call's arguments. */
async function called(page: Page, name: string): Promise<unknown[]> {
  await expect.poll(() => names(page), { timeout: 10_000 }).toContain(name);
  return (await calls(page)).find((c) => c.name === name)!.args;
}

/** Loads a w×h picture through the file input, as a user would; waits for the view to settle. */
async function load(page: Page, w = 400, h = 300): Promise<void> {
  const png = await makePicture(page, w, h);
  await page.setInputFiles('#uploadInput', { name: 'shot.png', mimeType: 'image/png', buffer: png });
  await expect(page.locator('#toast')).toHaveText('Файл загружен');
  await expect.poll(() => page.evaluate(() => (document.getElementById('canvas') as HTMLCanvasElement).width)).toBe(w);
  await settle(page);
}

/** Long enough for a started action to have reached the host or the message, had it started. */
const idle = (page: Page) => page.evaluate(() => new Promise((r) => setTimeout(r, 400)));

// Pixels stay in the page, kept under a name: half a million numbers per picture are too
// many to carry over to the test.

/** Decodes an encoded picture in the page and keeps its pixels as `key`; returns its size. */
async function keepPicture(page: Page, key: string, b64: unknown, mime = 'image/png'): Promise<[number, number]> {
  return page.evaluate(async ([key, b64, mime]) => {
    const bytes = Uint8Array.from(atob(b64), (ch) => ch.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: mime }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d')!;
    g.drawImage(bitmap, 0, 0);
    const w = window as unknown as { __kept?: Record<string, ImageData> };
    (w.__kept ??= {})[key] = g.getImageData(0, 0, bitmap.width, bitmap.height);
    return [bitmap.width, bitmap.height] as [number, number];
  }, [key, String(b64), mime] as const);
}

/** Keeps the editor canvas's pixels, as shown right now, as `key`. */
async function keepShown(page: Page, key: string): Promise<void> {
  await page.evaluate((key) => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    const w = window as unknown as { __kept?: Record<string, ImageData> };
    (w.__kept ??= {})[key] = c.getContext('2d')!.getImageData(0, 0, c.width, c.height);
  }, key);
}

/** How many pixels of two kept pictures differ by more than `tol` in a channel (all, if the sizes differ). */
async function differing(page: Page, a: string, b: string, tol = 0): Promise<number> {
  return page.evaluate(([a, b, tol]) => {
    const kept = (window as unknown as { __kept: Record<string, ImageData> }).__kept;
    const x = kept[a], y = kept[b];
    if (x.width !== y.width || x.height !== y.height) return x.width * x.height;
    let n = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      for (let k = 0; k < 4; k++) {
        if (Math.abs(x.data[i + k] - y.data[i + k]) > tol) { n++; break; }
      }
    }
    return n;
  }, [a, b, tol] as const);
}

const bytesOf = (b64: unknown): Buffer => Buffer.from(String(b64), 'base64');
const PNG_MAGIC = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const JPEG_MAGIC = [0xff, 0xd8, 0xff];

test('without a picture the save and copy buttons, Ctrl+S and Ctrl+C do nothing', async ({ page }) => {
  await openPage(page, host());
  const ways: Array<[string, () => Promise<void>]> = [
    ['the save button', () => page.click('#saveBtn')],
    ['the copy button', () => page.click('#copyBtn')],
    ['Ctrl+S', () => page.keyboard.press('Control+s')],
    ['Ctrl+C', () => page.keyboard.press('Control+c')],
  ];
  for (const [way, act] of ways) {
    await act();
    await idle(page);
    expect(await calls(page), way).toEqual([]);
    await expect(page.locator('#toast'), way).toHaveClass(/hidden/);
  }
});

test.describe('save', () => {
  const formats = [
    { format: 'png', mime: 'image/png', ext: '.png', magic: PNG_MAGIC },
    { format: 'jpeg', mime: 'image/jpeg', ext: '.jpg', magic: JPEG_MAGIC },
    { format: 'webp', mime: 'image/webp', ext: '.webp', magic: [0x52, 0x49, 0x46, 0x46] },
  ];
  for (const f of formats) {
    test(`${f.format}: the program's encoder makes the file, the dialog proposes a ${f.ext} name`, async ({ page }) => {
      // 0.37 is nobody's default: it shows up only where the quality setting was used.
      await openPage(page, host({}, { format: f.format, quality: 0.37, nameTemplate: 'cap_YYYY-MM-DD_HH-mm-ss' }));
      await load(page);
      await page.click('#saveBtn');
      const [b64, name] = await called(page, 'SaveImage');
      await expect(page.locator('#toast')).toHaveText('Файл сохранён');
      expect(name).toMatch(new RegExp(`^cap_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\${f.ext}$`));
      const encode = (await calls(page)).filter((c) => c.name === 'EncodePicture');
      expect(encode).toHaveLength(1);
      const [pixels, w, h, mime, quality] = encode[0].args;
      expect([pixels, w, h, mime]).toEqual([`${400 * 300 * 4} bytes`, 400, 300, f.mime]);
      if (f.format === 'png') expect(quality).not.toBe(0.37);
      else expect(quality).toBe(0.37);
      expect([...bytesOf(b64).subarray(0, f.magic.length)]).toEqual(f.magic);
      expect(await keepPicture(page, 'saved', b64, f.mime)).toEqual([400, 300]);
    });
  }

  test('without the program encoder the web view encodes the file', async ({ page }) => {
    await openPage(page, host({ EncodePicture: 'undefined' }, { format: 'jpeg', quality: 0.5 }));
    await page.evaluate(() => { delete (window.App as Record<string, unknown>).EncodePicture; });
    await load(page);
    await page.keyboard.press('Control+s');
    const [b64, name] = await called(page, 'SaveImage');
    expect(await names(page)).toEqual(['SaveImage']);
    expect(name).toMatch(/\.jpg$/);
    expect([...bytesOf(b64).subarray(0, 3)]).toEqual(JPEG_MAGIC);
    expect(await keepPicture(page, 'saved', b64, 'image/jpeg')).toEqual([400, 300]);
    await expect(page.locator('#toast')).toHaveText('Файл сохранён');
  });

  test('a cancelled dialog says nothing', async ({ page }) => {
    await openPage(page, host({ SaveImage: '() => ""' }));
    await load(page);
    await page.click('#saveBtn');
    await called(page, 'SaveImage');
    await idle(page);
    // The load's message is still the last one.
    await expect(page.locator('#toast')).toHaveText('Файл загружен');
  });

  test('a failing dialog says why', async ({ page }) => {
    await openPage(page, host({ SaveImage: '() => Promise.reject("no space left on device")' }));
    await load(page);
    await page.keyboard.press('Control+s');
    await expect(page.locator('#toast')).toHaveText('Не удалось сохранить: no space left on device');
  });
});

test.describe('save in two steps', () => {
  // The encoder answers only when the test lets it; the dialog notes what had happened by then.
  const SLOW_ENCODE = `(...args) => new Promise((resolve) => { window.__releaseEncoder = () => resolve((${ENCODE})(...args)); })`;
  const CHOOSE = `(name) => {
    window.__atChoose = { toast: document.getElementById('toast').textContent };
    return 'ticket-' + name;
  }`;
  const WRITE = `(ticket, b64) => '/home/user/' + ticket`;

  test('the dialog opens while the picture is encoded; the bytes go to the chosen file', async ({ page }) => {
    await openPage(page, host({ EncodePicture: SLOW_ENCODE, SaveImage: '() => { throw "not this way"; }', ChooseSaveFile: CHOOSE, WriteSaveFile: WRITE }, { nameTemplate: 'cap' }));
    await load(page);
    await page.keyboard.press('Control+s');
    expect(await called(page, 'ChooseSaveFile')).toEqual(['cap.png']);
    // The dialog was asked for first; the encoder has been asked for and has not answered,
    // and nothing was written yet.
    await expect.poll(() => names(page)).toEqual(['ChooseSaveFile', 'EncodePicture']);
    await page.evaluate(() => (window as unknown as { __releaseEncoder: () => void }).__releaseEncoder());
    const [ticket, b64] = await called(page, 'WriteSaveFile');
    expect(ticket).toBe('ticket-cap.png');
    await expect(page.locator('#toast')).toHaveText('Файл сохранён');
    expect(await keepPicture(page, 'saved', b64)).toEqual([400, 300]);
    expect(await names(page)).not.toContain('SaveImage');
  });

  test('a cancelled dialog writes nothing and says nothing', async ({ page }) => {
    await openPage(page, host({ ChooseSaveFile: '() => ""', WriteSaveFile: WRITE }));
    await load(page);
    await page.click('#saveBtn');
    await called(page, 'ChooseSaveFile');
    await idle(page);
    expect(await names(page)).not.toContain('WriteSaveFile');
    await expect(page.locator('#toast')).toHaveText('Файл загружен');
  });

  test('after a capture the done message shows before the dialog is asked for', async ({ page }) => {
    const capture = {
      PrepareCapture: '() => null',
      ListMonitors: `() => [{ index: 0, x: 0, y: 0, width: 320, height: 200, label: 'Экран 1' }]`,
      CaptureMonitor: `() => { const c = document.createElement('canvas'); c.width = 320; c.height = 200; return c.toDataURL('image/png').split(',')[1]; }`,
      ShowMainWindow: '() => null',
    };
    await openPage(page, host({ ...capture, ChooseSaveFile: CHOOSE, WriteSaveFile: WRITE }, { afterCapture: 'save' }));
    await page.click('#captureBtn');
    await page.keyboard.press('Enter');
    await called(page, 'ChooseSaveFile');
    const at = await page.evaluate(() => (window as unknown as { __atChoose: { toast: string } }).__atChoose);
    expect(at.toast).toBe('Снимок готов');
    await expect(page.locator('#toast')).toHaveText('Файл сохранён');
  });
});

test.describe('copy', () => {
  test('through the program: the visible picture as PNG, as picture and file', async ({ page }) => {
    await openPage(page, host());
    await load(page);
    await page.click('#copyBtn');
    await expect(page.locator('#toast')).toHaveText('Скопировано: видимая область 400×300px (изображение + PNG для рабочего стола)');
    expect(await names(page)).toEqual(['EncodePicture', 'CopyClipboardPNGFileAndImage']);
    const [b64] = await called(page, 'CopyClipboardPNGFileAndImage');
    expect([...bytesOf(b64).subarray(0, 8)]).toEqual(PNG_MAGIC);
    // A freshly fitted picture is wholly visible: the copy is the whole picture as shown.
    await keepPicture(page, 'copied', b64);
    await keepShown(page, 'shown');
    expect(await differing(page, 'copied', 'shown')).toBe(0);
  });

  test('through the program without its encoder: the web view makes the PNG', async ({ page }) => {
    await openPage(page, host());
    await page.evaluate(() => { delete (window.App as Record<string, unknown>).EncodePicture; });
    await load(page);
    await page.keyboard.press('Control+c');
    await expect(page.locator('#toast')).toHaveText('Скопировано: видимая область 400×300px (изображение + PNG для рабочего стола)');
    const [b64] = await called(page, 'CopyClipboardPNGFileAndImage');
    expect(await names(page)).toEqual(['CopyClipboardPNGFileAndImage']);
    await keepPicture(page, 'copied', b64);
    await keepShown(page, 'shown');
    expect(await differing(page, 'copied', 'shown')).toBe(0);
  });

  // The page is served over plain http here, where the browser offers no clipboard: the
  // double stands in for the one a secure page (and the desktop program's web view) has.
  const BROWSER_CLIPBOARD = () => {
    const w = window as unknown as Record<string, unknown>;
    w.ClipboardItem = class { constructor(readonly items: Record<string, Blob>) {} };
    Object.defineProperty(navigator, 'clipboard', {
      value: { write: async (items: unknown[]) => { w.__clipboard = items; } },
    });
  };

  test("in a browser: a PNG on the browser's clipboard", async ({ page }) => {
    await page.addInitScript(BROWSER_CLIPBOARD);
    await openPage(page);
    await load(page);
    await page.click('#copyBtn');
    await expect(page.locator('#toast')).toHaveText('Скопировано: видимая область 400×300px');
    const b64 = await page.evaluate(async () => {
      const items = (window as unknown as { __clipboard: Array<{ items: Record<string, Blob> }> }).__clipboard;
      if (items.length !== 1 || Object.keys(items[0].items).join() !== 'image/png') return 'wrong items';
      const bytes = new Uint8Array(await items[0].items['image/png'].arrayBuffer());
      let s = '';
      for (const b of bytes) s += String.fromCharCode(b);
      return btoa(s);
    });
    expect(await keepPicture(page, 'copied', b64)).toEqual([400, 300]);
    await keepShown(page, 'shown');
    expect(await differing(page, 'copied', 'shown')).toBe(0);
  });

  test('in a browser without a clipboard the message says so', async ({ page }) => {
    await openPage(page);
    await load(page);
    await page.keyboard.press('Control+c');
    await expect(page.locator('#toast')).toHaveText('Буфер: буфер обмена недоступен');
  });

  test('a refusing clipboard says why', async ({ page }) => {
    await openPage(page, host({ CopyClipboardPNGFileAndImage: '() => Promise.reject("the clipboard is owned by another program")' }));
    await load(page);
    await page.keyboard.press('Control+c');
    await expect(page.locator('#toast')).toHaveText('Буфер: the clipboard is owned by another program');
  });
});

test.describe('a selected shape', () => {
  const ways: Array<{ way: string; op: string; act: (page: Page) => Promise<void> }> = [
    { way: 'Ctrl+S', op: 'SaveImage', act: (page) => page.keyboard.press('Control+s') },
    { way: 'the save button', op: 'SaveImage', act: (page) => page.click('#saveBtn') },
    { way: 'Ctrl+C', op: 'CopyClipboardPNGFileAndImage', act: (page) => page.keyboard.press('Control+c') },
    { way: 'the copy button', op: 'CopyClipboardPNGFileAndImage', act: (page) => page.click('#copyBtn') },
  ];
  for (const { way, op, act } of ways) {
    test(`${way} exports the picture without its selection frame`, async ({ page }) => {
      await openPage(page, host());
      await load(page);
      await tool(page, 'rect');
      await drag(page, [170, 130], [230, 170]);
      await click(page, 170, 150);
      await keepShown(page, 'selected');
      await act(page);
      const [b64] = await called(page, op);
      // The frame stays on screen...
      await keepShown(page, 'during');
      expect(await differing(page, 'during', 'selected')).toBe(0);
      // ...and the export equals the drawing without it.
      await page.mouse.click(5, 880);
      await keepShown(page, 'plain');
      expect(await differing(page, 'plain', 'selected')).toBeGreaterThan(20);
      await keepPicture(page, 'exported', b64);
      expect(await differing(page, 'exported', 'plain')).toBe(0);
    });
  }
});

test.describe('after a capture', () => {
  const CAPTURE = {
    PrepareCapture: '() => null',
    ListMonitors: `() => [{ index: 0, x: 0, y: 0, width: 320, height: 200, label: 'Экран 1' }]`,
    CaptureMonitor: `() => {
      const c = document.createElement('canvas'); c.width = 320; c.height = 200;
      const g = c.getContext('2d'); g.fillStyle = '#3070b0'; g.fillRect(0, 0, 320, 200);
      return c.toDataURL('image/png').split(',')[1];
    }`,
    ShowMainWindow: '() => null',
  };

  async function capture(page: Page, settings: Record<string, unknown>): Promise<void> {
    await openPage(page, host(CAPTURE, settings));
    await page.click('#captureBtn');
    await expect(page.locator('#captureModeModal')).not.toHaveClass(/hidden/);
    await page.keyboard.press('Enter');
    // A save right after the capture may already have replaced the message.
    await expect(page.locator('#toast')).toHaveText(/^(Снимок готов|Файл сохранён)$/, { timeout: 10_000 });
  }

  /** The host calls after the window came back for the last time. */
  async function after(page: Page): Promise<string[]> {
    const all = await names(page);
    return all.slice(all.lastIndexOf('ShowMainWindow') + 1);
  }

  const cases = [
    { autoCopy: false, afterCapture: 'editor', want: [] },
    { autoCopy: false, afterCapture: 'copy', want: ['EncodePicture', 'CopyClipboardPNGFileAndImage'] },
    { autoCopy: true, afterCapture: 'copy', want: ['EncodePicture', 'CopyClipboardPNGFileAndImage'] },
    { autoCopy: true, afterCapture: 'editor', want: ['EncodePicture', 'CopyClipboardPNGFileAndImage'] },
    { autoCopy: false, afterCapture: 'save', want: ['EncodePicture', 'SaveImage'] },
    { autoCopy: true, afterCapture: 'save', want: ['EncodePicture', 'CopyClipboardPNGFileAndImage', 'EncodePicture', 'SaveImage'] },
  ];
  for (const c of cases) {
    test(`automatic copy ${c.autoCopy ? 'on' : 'off'}, then "${c.afterCapture}": ${c.want.join(', ') || 'nothing'}`, async ({ page }) => {
      await capture(page, { autoCopy: c.autoCopy, afterCapture: c.afterCapture });
      if (c.want.includes('SaveImage')) await called(page, 'SaveImage');
      await idle(page);
      expect(await after(page)).toEqual(c.want);
    });
  }

  test('the capture is reported done before the save dialog is asked for', async ({ page }) => {
    await capture(page, { autoCopy: true, afterCapture: 'save' });
    await called(page, 'SaveImage');
    expect(await page.evaluate(() => (window as unknown as { __toastAtSave: string }).__toastAtSave)).toBe('Снимок готов');
    await expect(page.locator('#toast')).toHaveText('Файл сохранён');
  });
});
