import { test, expect, openPage, type HostDouble } from './page';
import type { Page } from '@playwright/test';

const KEY = 'quorvane.settings.v1';
const DAMAGED = 'Настройки повреждены, применены значения по умолчанию';

const stored = (page: Page) => page.evaluate((k) => localStorage.getItem(k), KEY);
const hostCalls = (page: Page) =>
  page.evaluate(() => (window as unknown as { __hostCalls: Array<{ name: string; args: unknown[] }> }).__hostCalls);

interface LoadCase {
  name: string;
  /** source of the LoadSettingsJSON double, or null for a page without the host */
  file: string | null;
  storage: string | null;
  theme: string;
  toast: string | null;
}

const loadCases: LoadCase[] = [
  { name: 'the file wins over local storage', file: `() => '{"theme":"royal"}'`, storage: '{"theme":"forest"}', theme: 'royal', toast: null },
  { name: 'no file: local storage', file: `() => ''`, storage: '{"theme":"forest"}', theme: 'forest', toast: null },
  { name: 'no host: local storage', file: null, storage: '{"theme":"forest"}', theme: 'forest', toast: null },
  {
    name: 'a failed read: toast, then local storage',
    file: `() => Promise.reject('settings file is invalid JSON: unexpected end')`,
    storage: '{"theme":"sunset"}',
    theme: 'sunset',
    toast: 'Файл настроек: settings file is invalid JSON: unexpected end',
  },
  { name: 'nothing stored: defaults', file: `() => ''`, storage: null, theme: 'dark', toast: null },
  { name: 'damaged local storage: defaults and a toast', file: null, storage: '{"theme": "royal"', theme: 'dark', toast: DAMAGED },
  { name: 'JSON that is not an object: defaults and a toast', file: `() => '[1, 2]'`, storage: null, theme: 'dark', toast: DAMAGED },
  { name: 'null: defaults, no complaint', file: `() => 'null'`, storage: '{"theme":"forest"}', theme: 'dark', toast: null },
];

for (const c of loadCases) {
  test(`loading settings: ${c.name}`, async ({ page }) => {
    if (c.storage !== null) await page.addInitScript(([k, v]) => localStorage.setItem(k, v), [KEY, c.storage]);
    const host: HostDouble | undefined = c.file === null ? undefined : { ops: { LoadSettingsJSON: c.file } };
    await openPage(page, host);
    await expect(page.locator('body')).toHaveAttribute('data-theme', c.theme);
    await expect(page.locator('#themeSelect')).toHaveValue(c.theme);
    if (c.toast === null) await expect(page.locator('#toast')).toBeHidden();
    else await expect(page.locator('#toast')).toHaveText(c.toast);
  });
}

test('start-up writes both copies: local storage in the object order, then the file; unknown keys stay', async ({ page }) => {
  const file = JSON.stringify({ zeta: { deep: [1, 2] }, quality: 0.5, hotkey: 'shift+ctrl+q' });
  await openPage(page, { ops: { LoadSettingsJSON: `() => ${JSON.stringify(file)}`, SaveSettingsJSON: '() => null' } });
  const want = JSON.stringify(
    {
      format: 'png',
      quality: 0.5,
      theme: 'dark',
      afterCapture: 'editor',
      nameTemplate: 'screenshot_YYYY-MM-DD_HH-mm-ss',
      autoCopy: false,
      hotkey: 'Ctrl+Shift+Q',
      zeta: { deep: [1, 2] },
    },
    null,
    2,
  );
  await expect.poll(() => stored(page)).toBe(want);
  await expect.poll(async () => (await hostCalls(page)).filter((c) => c.name === 'SaveSettingsJSON').map((c) => c.args[0])).toEqual([want]);
  await expect(page.locator('#qualityInput')).toHaveValue('0.5');
  await expect(page.locator('#hotkeyInput')).toHaveValue('Ctrl+Shift+Q');
});

test('a failed file write is reported and the local copy still carries the settings', async ({ page }) => {
  await page.addInitScript(([k]) => localStorage.setItem(k, '{"theme":"graphite"}'), [KEY]);
  await openPage(page, {
    ops: {
      LoadSettingsJSON: `() => ''`,
      SaveSettingsJSON: `() => Promise.reject('write settings failed: open Quorvane.settings.json: permission denied')`,
    },
  });
  await expect(page.locator('#toast')).toHaveText('Сохранение настроек: write settings failed: open Quorvane.settings.json: permission denied');
  expect(JSON.parse((await stored(page))!).theme).toBe('graphite');
});
