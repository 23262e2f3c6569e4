import { test, expect, openPage, hostCallNames } from './page';
import type { Page } from '@playwright/test';

// Autostart doubles over window.__autostart = { on, error } (off and working until a test
// sets it): the query reads `on`; the switch fails with `error` when set, else sets `on`.
const autostartOps = {
  IsAutostartEnabled: `() => (window.__autostart ??= { on: false, error: '' }).on`,
  SetAutostart: `(enabled) => {
    const a = (window.__autostart ??= { on: false, error: '' });
    if (a.error) throw a.error;
    a.on = enabled;
    return null;
  }`,
  SaveSettingsJSON: '() => null',
};

async function openWith(page: Page, on: boolean): Promise<void> {
  await openPage(page, { ops: autostartOps });
  if (on) await page.evaluate(() => ((window as unknown as { __autostart: unknown }).__autostart = { on: true, error: '' }));
}

const box = (page: Page) => page.locator('#autostartCheck');

async function switchCalls(page: Page): Promise<unknown[]> {
  return page.evaluate(() =>
    (window as unknown as { __hostCalls: Array<{ name: string; args: unknown[] }> }).__hostCalls
      .filter((c) => c.name === 'SetAutostart')
      .map((c) => c.args[0]),
  );
}

test('autostart: without the host the box is hidden and saving still works', async ({ page }) => {
  await openPage(page);
  await page.click('#settingsBtn');
  await expect(page.locator('#autostartRow')).toBeHidden();
  await page.click('#saveSettingsBtn');
  await expect(page.locator('#toast')).toHaveText('Настройки сохранены');
});

test('autostart: the box reads "Запускать при входе в систему"', async ({ page }) => {
  await openWith(page, false);
  await page.click('#settingsBtn');
  await expect(page.locator('#autostartRow')).toBeVisible();
  await expect(page.locator('#autostartRow')).toHaveText('Запускать при входе в систему');
});

// Opening shows the entry's state; saving switches it only when the box changed.
for (const [start, click, calls] of [
  [false, false, []],
  [false, true, [true]],
  [true, false, []],
  [true, true, [false]],
] as const) {
  test(`autostart: entry ${start ? 'on' : 'off'}, box ${click ? 'changed' : 'left'} → switch calls ${JSON.stringify(calls)}`, async ({ page }) => {
    await openWith(page, start);
    await page.click('#settingsBtn');
    await expect(box(page)).toBeEnabled();
    if (start) await expect(box(page)).toBeChecked();
    else await expect(box(page)).not.toBeChecked();
    if (click) await box(page).click();
    await page.click('#saveSettingsBtn');
    await expect(page.locator('#toast')).toHaveText('Настройки сохранены');
    await expect.poll(() => switchCalls(page)).toEqual(calls);
    // Reopening shows the entry as the host has it now.
    await page.click('#settingsBtn');
    await expect(box(page)).toBeEnabled();
    if (start !== click) await expect(box(page)).toBeChecked();
    else await expect(box(page)).not.toBeChecked();
  });
}

test('autostart: closing without saving switches nothing and the box shows the entry again', async ({ page }) => {
  await openWith(page, false);
  await page.click('#settingsBtn');
  await expect(box(page)).toBeEnabled();
  await box(page).click();
  await page.click('#closeSettingsBtn');
  await page.click('#settingsBtn');
  await expect(box(page)).toBeEnabled();
  await expect(box(page)).not.toBeChecked();
  expect(await hostCallNames(page)).not.toContain('SetAutostart');
});

test('autostart: a refused switch shows the host text in the toast', async ({ page }) => {
  await openWith(page, false);
  await page.evaluate(() => {
    (window as unknown as { __autostart: unknown }).__autostart = {
      on: false,
      error: 'записать автозапуск: Permission denied',
    };
  });
  await page.click('#settingsBtn');
  await expect(box(page)).toBeEnabled();
  await box(page).click();
  await page.click('#saveSettingsBtn');
  await expect(page.locator('#toast')).toHaveText('записать автозапуск: Permission denied');
  await page.click('#settingsBtn');
  await expect(box(page)).not.toBeChecked();
});
