import { test, expect, openPage, servePage, installHost, pageOrigin } from './page';
import type { Page } from '@playwright/test';

const READY = 'Готово. Захват — весь экран выбранного монитора (не окно приложения).';

const hostCalls = (page: Page) =>
  page.evaluate(() => (window as unknown as { __hostCalls: Array<{ name: string; args: unknown[] }> }).__hostCalls);
const shellCalls = (page: Page) =>
  page.evaluate(() => (window as unknown as { __shellCalls: Array<{ name: string }> }).__shellCalls.map((c) => c.name));
const emit = (page: Page, name: string) =>
  page.evaluate((n) => (window as unknown as { __emitHostEvent(n: string): void }).__emitHostEvent(n), name);

test('start-up sets the status line and disables undo and redo', async ({ page }) => {
  await openPage(page);
  await expect(page.locator('#statusMain')).toHaveText(READY);
  await expect(page.locator('#undoBtn')).toBeDisabled();
  await expect(page.locator('#redoBtn')).toBeDisabled();
  await expect(page.locator('body')).toHaveAttribute('data-theme', 'dark');
});

test('a second toast 1500 ms after the first shows for 500 ms only', async ({ page }) => {
  await page.clock.install();
  await openPage(page);
  // The installed clock still runs with real time; stop it so only runFor moves time.
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  const toast = page.locator('#toast');
  await page.click('#settingsBtn');
  await page.focus('#hotkeyInput');
  await page.keyboard.press('Space'); // a key the hotkey cannot name: first toast
  await expect(toast).toBeVisible();
  await expect(toast).toHaveText('Поддерживаются: A-Z, 0-9, F1-F12 + модификаторы Ctrl/Shift/Alt/Win');
  await page.clock.runFor(1500);
  await page.click('#saveSettingsBtn'); // second toast
  await expect(toast).toHaveText('Настройки сохранены');
  await page.clock.runFor(490);
  await expect(toast).toBeVisible();
  await page.clock.runFor(20); // the first toast's 2000 ms are up
  await expect(toast).toBeHidden();
  await expect(toast).toHaveText('Настройки сохранены');
  await page.clock.runFor(2000); // the second schedule runs out on an already hidden toast
  await expect(toast).toBeHidden();
});

test('the about dialog opens from its button and the tray; only its button and the backdrop close it', async ({ page }) => {
  await openPage(page, { shell: true });
  const about = page.locator('#aboutModal');
  await page.click('#aboutBtn');
  await expect(about).toBeVisible();
  await page.click('#aboutModal .modal-card', { position: { x: 10, y: 10 } });
  await expect(about).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(about).toBeVisible();
  await page.mouse.click(5, 5); // the dark backdrop
  await expect(about).toBeHidden();

  await emit(page, 'tray-about');
  await expect(about).toBeVisible();
  await page.click('#aboutCloseBtn');
  await expect(about).toBeHidden();
});

test('window buttons go to the shell; tray and quit buttons and the tray quit event call the host', async ({ page }) => {
  await openPage(page, { shell: true, ops: { HideToTray: '() => null', QuitApplication: '() => null' } });
  await page.click('#winMinBtn');
  await page.click('#winMaxBtn');
  await page.click('#winCloseBtn');
  expect(await shellCalls(page)).toEqual(['minimise', 'toggleMaximise', 'quit']);
  await page.click('#trayBtn');
  await page.click('#quitBtn');
  await emit(page, 'tray-quit');
  await expect.poll(async () => (await hostCalls(page)).map((c) => c.name)).toEqual(['HideToTray', 'QuitApplication', 'QuitApplication']);
});

test('without a host every window and program button does nothing and nothing fails', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openPage(page);
  for (const id of ['winMinBtn', 'winMaxBtn', 'winCloseBtn', 'trayBtn', 'quitBtn']) await page.click('#' + id);
  await expect(page.locator('#statusMain')).toHaveText(READY);
  expect(errors).toEqual([]);
});

/** Presses a key on the page and reports whether the router took it and whether capture ran. */
async function pressAndWatch(page: Page, keys: string, focus?: string) {
  await page.evaluate(() => {
    const w = window as unknown as { __captures: number; __prevented: boolean[] };
    w.__captures = 0;
    w.__prevented = [];
    document.getElementById('captureBtn')!.addEventListener('click', () => w.__captures++);
    window.addEventListener('keydown', (e) => w.__prevented.push(e.defaultPrevented));
  });
  if (focus) await page.focus(focus);
  await page.keyboard.press(keys);
  return page.evaluate(() => {
    const w = window as unknown as { __captures: number; __prevented: boolean[] };
    return {
      captures: w.__captures,
      prevented: w.__prevented.at(-1),
      tool: document.querySelector('#toolbar .tool.active')?.getAttribute('data-tool'),
    };
  });
}

test('the key router: Ctrl+Shift+S saves instead of capturing', async ({ page }) => {
  await openPage(page);
  expect(await pressAndWatch(page, 'Control+Shift+S')).toEqual({ captures: 0, prevented: true, tool: 'select' });
});

test('the key router: another capture hotkey clicks the capture button', async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem('quorvane.settings.v1', '{"hotkey":"alt + ctrl + k"}'));
  await openPage(page);
  expect(await pressAndWatch(page, 'Control+Alt+K')).toEqual({ captures: 1, prevented: true, tool: 'select' });
});

test('the key router: presses in a text field belong to the field', async ({ page }) => {
  await openPage(page);
  await page.click('#settingsBtn');
  expect(await pressAndWatch(page, 'Control+2', '#nameTemplate')).toEqual({ captures: 0, prevented: false, tool: 'select' });
  expect(await pressAndWatch(page, 'Control+S', '#nameTemplate')).toEqual({ captures: 0, prevented: false, tool: 'select' });
});

test('the key router: Ctrl+digit switches tools, Ctrl+Shift+2 and Ctrl+Alt+2 select none', async ({ page }) => {
  await openPage(page);
  expect(await pressAndWatch(page, 'Control+Shift+Digit2')).toEqual({ captures: 0, prevented: false, tool: 'select' });
  expect(await pressAndWatch(page, 'Control+Alt+Digit2')).toEqual({ captures: 0, prevented: false, tool: 'select' });
  expect(await pressAndWatch(page, 'Control+Digit2')).toEqual({ captures: 0, prevented: true, tool: 'line' });
});

test('start-up registers the saved hotkey and keeps the host answer in the page form', async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem('quorvane.settings.v1', '{"hotkey":"alt+ctrl+k"}'));
  await openPage(page, {
    ops: {
      SetCaptureHotkey: '(t) => new Promise((r) => setTimeout(() => r(t.toUpperCase()), 50))',
      SaveSettingsJSON: '() => null',
    },
  });
  await expect.poll(async () => (await hostCalls(page)).map((c) => c.name)).toEqual(['SetCaptureHotkey', 'SaveSettingsJSON', 'SaveSettingsJSON']);
  const calls = await hostCalls(page);
  expect(calls[0].args).toEqual(['alt+ctrl+k']);
  for (const c of calls.slice(1)) expect(JSON.parse(c.args[0] as string).hotkey).toBe('Ctrl+Alt+K');
  await expect(page.locator('#hotkeyInput')).toHaveValue('Ctrl+Alt+K');
});

test('a hotkey the host refuses at start-up shows its error in a toast', async ({ page }) => {
  await page.addInitScript(() => localStorage.setItem('quorvane.settings.v1', '{"hotkey":"Ctrl+Shift+F13"}'));
  await openPage(page, { ops: { SetCaptureHotkey: '() => Promise.reject("unsupported function key: F13")' } });
  await expect(page.locator('#toast')).toHaveText('Горячая клавиша: unsupported function key: F13');
  await expect(page.locator('#hotkeyInput')).toHaveValue('Ctrl+Shift+F13');
});

test('the tray capture event runs the capture flow', async ({ page }) => {
  await openPage(page, { shell: true, ops: { ListMonitors: '() => []' } });
  await emit(page, 'tray-capture');
  await expect(page.locator('#toast')).toHaveText('Мониторы не найдены');
  expect((await hostCalls(page)).map((c) => c.name)).toEqual(['ListMonitors']);
});

test('a capture asked for from outside waits for the start-up, then runs the capture flow', async ({ page }) => {
  await servePage(page);
  // The settings file answers only when the test lets it.
  await installHost(page, {
    shell: true,
    ops: {
      LoadSettingsJSON: '() => new Promise((r) => { window.__answerSettings = () => r(""); })',
      ListMonitors: '() => []',
    },
  });
  await page.goto(`${pageOrigin}/index.html`);
  await expect.poll(async () => (await hostCalls(page)).map((c) => c.name)).toContain('LoadSettingsJSON');
  await emit(page, 'capture-requested');
  await page.waitForTimeout(300);
  expect((await hostCalls(page)).map((c) => c.name)).not.toContain('ListMonitors');
  await page.evaluate(() => (window as unknown as { __answerSettings(): void }).__answerSettings());
  await expect(page.locator('#toast')).toHaveText('Мониторы не найдены');
  expect((await hostCalls(page)).filter((c) => c.name === 'ListMonitors')).toHaveLength(1);
});

test.describe('files to open from outside', () => {
  // TakeOpenedPictures double: a 30×20 JPEG made in the page (made when called, as the host
  // reads files when asked), a text that is no picture, a file the host could not read.
  const opened = (answer: string) => `async () => {
    const c = document.createElement('canvas');
    c.width = 30; c.height = 20;
    c.getContext('2d').fillRect(0, 0, 30, 20);
    const jpeg = c.toDataURL('image/jpeg').split(',')[1];
    const entries = {
      jpeg: { file: '/p/a.jpg', picture: jpeg, error: '' },
      text: { file: '/p/notes.txt', picture: btoa('not a picture'), error: '' },
      unread: { file: '/p/gone.png', picture: '', error: 'read picture failed: No such file or directory' },
    };
    const answer = ${answer};
    if (typeof answer === 'string') throw answer;
    return answer.map((k) => entries[k]);
  }`;
  const canvasSize = (page: Page) =>
    page.evaluate(() => { const c = document.getElementById('canvas') as HTMLCanvasElement; return [c.width, c.height]; });

  for (const c of [
    { name: 'the first that decodes is opened, whatever its type', answer: '["unread", "text", "jpeg"]', toast: 'Файл загружен', size: [30, 20] },
    { name: 'none readable fails like a picture that does not decode', answer: '["unread", "text"]', toast: 'Не удалось загрузить снимок', size: [0, 0] },
    { name: 'a failing host call says why', answer: '"TakeOpenedPictures failed: broken"', toast: 'Не удалось открыть: TakeOpenedPictures failed: broken', size: [0, 0] },
  ]) {
    test(c.name, async ({ page }) => {
      await openPage(page, { shell: true, ops: { TakeOpenedPictures: opened(c.answer) } });
      await emit(page, 'open-requested');
      await expect(page.locator('#toast')).toHaveText(c.toast);
      expect(await canvasSize(page)).toEqual(c.size);
    });
  }

  test('an event whose files an earlier one took does nothing', async ({ page }) => {
    await openPage(page, { shell: true, ops: { TakeOpenedPictures: '() => []' } });
    await emit(page, 'open-requested');
    await expect.poll(async () => (await hostCalls(page)).map((c) => c.name)).toContain('TakeOpenedPictures');
    await page.waitForTimeout(200);
    await expect(page.locator('#toast')).toHaveText('');
  });
});
