import { test, expect, openPage } from './page';
import type { Page } from '@playwright/test';

const KEY = 'quorvane.settings.v1';
const storedSettings = async (page: Page) =>
  JSON.parse((await page.evaluate((k) => localStorage.getItem(k), KEY)) ?? 'null') as Record<string, unknown>;

test('the dialog opens from its button and closes only by its own buttons; closing keeps edits unapplied', async ({ page }) => {
  await openPage(page);
  const modal = page.locator('#settingsModal');
  await page.click('#settingsBtn');
  await expect(modal).toBeVisible();
  await page.keyboard.press('Escape');
  await page.mouse.click(5, 5); // backdrop
  await expect(modal).toBeVisible();
  await page.selectOption('#themeSelect', 'light');
  await page.click('#closeSettingsBtn');
  await expect(modal).toBeHidden();
  await expect(page.locator('body')).toHaveAttribute('data-theme', 'dark');
  await page.click('#settingsBtn');
  await expect(page.locator('#themeSelect')).toHaveValue('light');
  await page.click('#saveSettingsBtn');
  await expect(modal).toBeHidden();
  await expect(page.locator('body')).toHaveAttribute('data-theme', 'light');
  await expect(page.locator('#toast')).toHaveText('Настройки сохранены');
});

for (const [box, want] of [
  ['0', 0.9],
  ['', 0.9],
  ['0.05', 0.1],
  ['5', 1],
  ['0.55', 0.55],
] as const) {
  test(`saving the dialog: quality box ${JSON.stringify(box)} gives ${want}`, async ({ page }) => {
    await openPage(page);
    await page.click('#settingsBtn');
    await page.fill('#qualityInput', box);
    await page.click('#saveSettingsBtn');
    await expect.poll(async () => (await storedSettings(page)).quality).toBe(want);
  });
}

test('saving the dialog reads every field, trims the template and falls back to the default one', async ({ page }) => {
  await openPage(page, { ops: { SetCaptureHotkey: '(t) => t.toUpperCase()', SaveSettingsJSON: '() => null' } });
  await page.click('#settingsBtn');
  await page.selectOption('#themeSelect', 'midnight');
  await page.selectOption('#formatSelect', 'webp');
  await page.selectOption('#afterCaptureSelect', 'copy');
  await page.check('#autocopyCheck');
  await page.fill('#nameTemplate', '   \t ');
  await page.focus('#hotkeyInput');
  await page.keyboard.press('Alt+F7');
  await page.click('#saveSettingsBtn');
  await expect
    .poll(() => storedSettings(page))
    .toEqual({
      format: 'webp',
      quality: 0.9,
      theme: 'midnight',
      afterCapture: 'copy',
      nameTemplate: 'screenshot_YYYY-MM-DD_HH-mm-ss',
      autoCopy: true,
      hotkey: 'Alt+F7',
    });
  await page.click('#settingsBtn');
  await page.fill('#nameTemplate', '  shot_{n}  ');
  await page.click('#saveSettingsBtn');
  await expect.poll(async () => (await storedSettings(page)).nameTemplate).toBe('shot_{n}');
  await expect(page.locator('body')).toHaveAttribute('data-theme', 'midnight');
  const hotkeyCalls = await page.evaluate(() =>
    (window as unknown as { __hostCalls: Array<{ name: string; args: unknown[] }> }).__hostCalls
      .filter((c) => c.name === 'SetCaptureHotkey')
      .map((c) => c.args[0]),
  );
  expect(hotkeyCalls).toEqual(['Ctrl+Shift+S', 'Alt+F7', 'Alt+F7']);
});

test('a hotkey the host refuses on save is kept and reported', async ({ page }) => {
  await openPage(page, {
    ops: {
      SetCaptureHotkey: `(t) => t === 'Ctrl+Shift+S' ? t : Promise.reject('unsupported function key: F13')`,
    },
  });
  await page.click('#settingsBtn');
  await page.fill('#qualityInput', '0.7'); // a visible edit besides the hotkey
  await page.evaluate(() => {
    (document.getElementById('hotkeyInput') as HTMLInputElement).value = 'ctrl+shift+f13';
  });
  await page.click('#saveSettingsBtn');
  await expect(page.locator('#toast')).toHaveText('Горячая клавиша: unsupported function key: F13');
  expect((await storedSettings(page)).hotkey).toBe('Ctrl+Shift+F13');
});
