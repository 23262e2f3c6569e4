// The capture key where the desktop binds it: the page registers nothing, the settings dialog
// shows the command to bind in place of the key field and copies it as plain text, and the
// stored combination survives a save for the next session where the program grabs the key.
import { test, expect, openPage, hostCallNames } from './page';
import type { Page } from '@playwright/test';

const COMMAND = "'/opt/My Apps/quorvane' --capture";

/** A clipboard double: the page's http test origin has no real one. */
async function recordClipboard(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const copied: string[] = [];
    (window as unknown as { __copied: string[] }).__copied = copied;
    Object.defineProperty(Navigator.prototype, 'clipboard', {
      configurable: true,
      get: () => ({ writeText: async (text: string) => void copied.push(text) }),
    });
  });
}

const savedHotkeys = (page: Page) =>
  page.evaluate(() =>
    (window as unknown as { __hostCalls: Array<{ name: string; args: unknown[] }> }).__hostCalls
      .filter((c) => c.name === 'SaveSettingsJSON')
      .map((c) => JSON.parse(c.args[0] as string).hotkey as unknown),
  );

test('where the desktop binds the key the dialog shows the command, copies it, and keeps the stored combination', async ({ page }) => {
  await recordClipboard(page);
  await openPage(page, {
    ops: {
      CaptureHotkeyWay: `() => ({ kind: 'desktop', command: ${JSON.stringify(COMMAND)} })`,
      SetCaptureHotkey: `() => Promise.reject('register hotkey failed: no grabs here')`,
      LoadSettingsJSON: `() => JSON.stringify({ hotkey: 'Alt+F9' })`,
      SaveSettingsJSON: '() => null',
    },
  });
  await page.click('#settingsBtn');
  await expect(page.locator('#hotkeyCommand')).toHaveValue(COMMAND);
  await expect(page.locator('#hotkeyCommand')).toHaveAttribute('readonly', '');
  await expect(page.locator('#hotkeyCommandRow')).toContainText('Назначьте сочетание клавиш этой команде в настройках клавиатуры рабочего стола');
  await expect(page.locator('#hotkeyInput')).toBeHidden();
  // The row shows once the host has answered, in the same step that decides on registering.
  expect(await hostCallNames(page)).not.toContain('SetCaptureHotkey');
  await expect(page.locator('#toast')).toBeHidden();

  await page.click('#copyHotkeyCommandBtn');
  await expect(page.locator('#toast')).toHaveText('Команда скопирована');
  expect(await page.evaluate(() => (window as unknown as { __copied: string[] }).__copied)).toEqual([COMMAND]);

  await page.click('#saveSettingsBtn');
  await expect(page.locator('#toast')).toHaveText('Настройки сохранены');
  await expect.poll(() => savedHotkeys(page)).toEqual(['Alt+F9', 'Alt+F9']); // start-up, then the save
  expect(await hostCallNames(page)).not.toContain('SetCaptureHotkey');
});

test('where the program grabs the key the dialog keeps its key field and the page registers the stored combination', async ({ page }) => {
  await openPage(page, {
    ops: {
      CaptureHotkeyWay: `() => ({ kind: 'grab' })`,
      SetCaptureHotkey: '(t) => t',
      LoadSettingsJSON: `() => JSON.stringify({ hotkey: 'Alt+F9' })`,
    },
  });
  await expect.poll(() => hostCallNames(page)).toContain('SetCaptureHotkey');
  await page.click('#settingsBtn');
  await expect(page.locator('#hotkeyInput')).toBeVisible();
  await expect(page.locator('#hotkeyInput')).toHaveValue('Alt+F9');
  await expect(page.locator('#hotkeyCommandRow')).toBeHidden();
});
