import { test, expect, openPage } from './page';
import type { Page } from '@playwright/test';

const HELP = 'Поддерживаются: A-Z, 0-9, F1-F12 + модификаторы Ctrl/Shift/Alt/Win';

async function openField(page: Page) {
  await openPage(page);
  await page.click('#settingsBtn');
  await page.focus('#hotkeyInput');
}

test('focus selects the whole field', async ({ page }) => {
  await openField(page);
  const sel = await page.evaluate(() => {
    const i = document.getElementById('hotkeyInput') as HTMLInputElement;
    return [i.selectionStart, i.selectionEnd, i.value.length];
  });
  expect(sel).toEqual([0, 12, 12]);
});

test('Ctrl, then Shift, then S gives Ctrl+Shift+S; each lone modifier shows the help toast', async ({ page }) => {
  await openField(page);
  const field = page.locator('#hotkeyInput');
  const toast = page.locator('#toast');
  await page.keyboard.press('Backspace');
  await expect(field).toHaveValue('');
  await page.keyboard.down('Control');
  await expect(toast).toHaveText(HELP);
  await expect(field).toHaveValue('');
  await page.evaluate(() => (document.getElementById('toast')!.textContent = ''));
  await page.keyboard.down('Shift');
  await expect(toast).toHaveText(HELP);
  await expect(field).toHaveValue('');
  await page.keyboard.press('S');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  await expect(field).toHaveValue('Ctrl+Shift+S');
});

test('key presses replace the text; Escape restores the saved hotkey; Backspace and Delete empty it', async ({ page }) => {
  await openField(page);
  const field = page.locator('#hotkeyInput');
  await page.keyboard.press('Alt+F4');
  await expect(field).toHaveValue('Alt+F4');
  await page.keyboard.press('Control+Meta+7');
  await expect(field).toHaveValue('Ctrl+Win+7');
  await page.keyboard.press('Escape');
  await expect(field).toHaveValue('Ctrl+Shift+S');
  await page.keyboard.press('Delete');
  await expect(field).toHaveValue('');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Backspace');
  await expect(field).toHaveValue('');
  await page.keyboard.press('ArrowLeft'); // no name: unchanged, help toast
  await expect(field).toHaveValue('');
  await expect(page.locator('#toast')).toHaveText(HELP);
});

test('Tab keeps the focus and no press reaches the page key router', async ({ page }) => {
  await openField(page);
  await page.evaluate(() => {
    const w = window as unknown as { __seen: string[] };
    w.__seen = [];
    document.addEventListener('keydown', (e) => w.__seen.push(e.key));
  });
  await page.keyboard.press('Tab');
  await page.keyboard.press('Control+S');
  const seen = await page.evaluate(() => ({
    focus: document.activeElement?.id,
    seen: (window as unknown as { __seen: string[] }).__seen,
  }));
  expect(seen).toEqual({ focus: 'hotkeyInput', seen: [] });
  await expect(page.locator('#hotkeyInput')).toHaveValue('Ctrl+S');
});

test('a Russian layout still gives the Latin letter of the key', async ({ page }) => {
  await openField(page);
  await page.evaluate(() => {
    const field = document.getElementById('hotkeyInput')!;
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'ы', code: 'KeyS', ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true }));
  });
  await expect(page.locator('#hotkeyInput')).toHaveValue('Ctrl+Shift+S');
});
