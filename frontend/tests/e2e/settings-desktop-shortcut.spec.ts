// The box that adds the capture shortcut to GNOME's keyboard settings, where the desktop binds
// the key and the host offers the entry: shown only then, ticking and clearing it switch the
// entry at once, it shows the entry as the host reads it each time the dialog opens, the field
// is back while the entry is on and a changed combination rewrites it on saving, and a refusal
// is a toast with the host's reason.
import { test, expect, openPage } from './page';
import type { Page } from '@playwright/test';

const COMMAND = "'/opt/My Apps/quorvane' --capture";
const LABEL = 'Добавить сочетание в настройки клавиатуры GNOME';

// The desktop's settings as window.__entry = { on, binding, error, readError }: reading fails
// with readError when set, else answers `on`; a switch fails with `error` when set, else sets
// the entry and answers the hotkey in the host's form (upper case).
const entryOps = {
  CaptureHotkeyWay: `() => ({ kind: 'desktop', command: ${JSON.stringify(COMMAND)}, offersShortcut: true })`,
  HasDesktopShortcut: `() => {
    const e = (window.__entry ??= { on: false, binding: '', error: '', readError: '' });
    if (e.readError) throw e.readError;
    return e.on;
  }`,
  SetDesktopShortcut: `(on, hotkey) => {
    const e = (window.__entry ??= { on: false, binding: '', error: '', readError: '' });
    if (e.error) throw e.error;
    e.on = on;
    e.binding = on ? hotkey : '';
    return on ? hotkey.toUpperCase() : '';
  }`,
  SetCaptureHotkey: `() => Promise.reject('register hotkey failed: no grabs here')`,
  LoadSettingsJSON: `() => JSON.stringify({ hotkey: 'Alt+F9' })`,
  SaveSettingsJSON: '() => null',
};

interface Entry {
  on: boolean;
  binding: string;
  error: string;
  readError: string;
}

async function setEntry(page: Page, entry: Partial<Entry>): Promise<void> {
  await page.evaluate((e) => {
    const w = window as unknown as { __entry?: Entry };
    w.__entry = { ...(w.__entry ?? { on: false, binding: '', error: '', readError: '' }), ...e };
  }, entry);
}

const entry = (page: Page) => page.evaluate(() => (window as unknown as { __entry?: Entry }).__entry);

const calls = (page: Page, name: string) =>
  page.evaluate(
    (n) =>
      (window as unknown as { __hostCalls: Array<{ name: string; args: unknown[] }> }).__hostCalls
        .filter((c) => c.name === n)
        .map((c) => c.args),
    name,
  );

const box = (page: Page) => page.locator('#desktopShortcutCheck');

/** Opens the dialog and waits until the box shows what the host read. */
async function openDialog(page: Page, on: boolean): Promise<void> {
  await page.click('#settingsBtn');
  await expect(box(page)).toBeEnabled();
  if (on) await expect(box(page)).toBeChecked();
  else await expect(box(page)).not.toBeChecked();
}

async function reopenDialog(page: Page, on: boolean): Promise<void> {
  await page.click('#closeSettingsBtn');
  await openDialog(page, on);
}

/** The field, the hint and the box as shown: the field and its value while the entry is on. */
async function expectEntryShown(page: Page, on: boolean, hotkey = 'Alt+F9'): Promise<void> {
  if (on) {
    await expect(page.locator('#hotkeyInput')).toBeVisible();
    await expect(page.locator('#hotkeyInput')).toHaveValue(hotkey);
    await expect(page.locator('#hotkeyCommandHint')).toBeHidden();
  } else {
    await expect(page.locator('#hotkeyInput')).toBeHidden();
    await expect(page.locator('#hotkeyCommandHint')).toBeVisible();
  }
  await expect(page.locator('#hotkeyCommand')).toHaveValue(COMMAND);
}

for (const [name, ops, shown] of [
  ['the desktop offers the entry', entryOps, true],
  ['the desktop binds the key but offers no entry', { ...entryOps, CaptureHotkeyWay: `() => ({ kind: 'desktop', command: ${JSON.stringify(COMMAND)} })` }, false],
  ['a host without the entry\'s operations', { ...entryOps, HasDesktopShortcut: undefined, SetDesktopShortcut: undefined }, false],
] as const) {
  test(`desktop shortcut: ${name} → the box is ${shown ? 'shown' : 'hidden'}`, async ({ page }) => {
    const defined = Object.fromEntries(Object.entries(ops).filter(([, v]) => v !== undefined)) as Record<string, string>;
    await openPage(page, { ops: defined });
    await page.click('#settingsBtn');
    await expect(page.locator('#hotkeyCommandRow')).toBeVisible();
    await expect(page.locator('#hotkeyCommand')).toHaveValue(COMMAND);
    if (shown) {
      await expect(page.locator('#desktopShortcutRow')).toBeVisible();
      await expect(page.locator('#desktopShortcutRow')).toHaveText(LABEL);
      await expect(box(page)).toBeEnabled();
    } else {
      await expect(page.locator('#desktopShortcutRow')).toBeHidden();
      await expect.poll(() => calls(page, 'HasDesktopShortcut')).toEqual([]);
    }
    await expectEntryShown(page, false);
  });
}

test('desktop shortcut: where the program grabs the key there is no box', async ({ page }) => {
  await openPage(page, { ops: { ...entryOps, CaptureHotkeyWay: `() => ({ kind: 'grab', offersShortcut: true })`, SetCaptureHotkey: '(t) => t' } });
  await page.click('#settingsBtn');
  await expect(page.locator('#hotkeyInput')).toBeVisible();
  await expect(page.locator('#hotkeyCommandRow')).toBeHidden();
  await expect(page.locator('#desktopShortcutRow')).toBeHidden();
});

test('desktop shortcut: ticking adds the entry with the combination at once and shows the field; clearing removes it', async ({ page }) => {
  await openPage(page, { ops: entryOps });
  await openDialog(page, false);
  await expectEntryShown(page, false);

  await box(page).click();
  await expect.poll(() => calls(page, 'SetDesktopShortcut')).toEqual([[true, 'Alt+F9']]);
  await expect(box(page)).toBeChecked();
  await expectEntryShown(page, true);
  expect(await entry(page)).toMatchObject({ on: true, binding: 'Alt+F9' });

  // The dialog shows the entry as the host reads it, opening after opening.
  await reopenDialog(page, true);
  await expectEntryShown(page, true);

  await box(page).click();
  await expect.poll(() => calls(page, 'SetDesktopShortcut')).toEqual([[true, 'Alt+F9'], [false, 'Alt+F9']]);
  await expect(box(page)).not.toBeChecked();
  await expectEntryShown(page, false);
  expect(await entry(page)).toMatchObject({ on: false });
  await reopenDialog(page, false);
  await expect(page.locator('#toast')).toBeHidden();
  expect(await calls(page, 'SetCaptureHotkey')).toEqual([]);
});

test("desktop shortcut: the box shows the desktop's settings, not what the page last did", async ({ page }) => {
  await openPage(page, { ops: entryOps });
  await setEntry(page, { on: true, binding: 'Alt+F9' });
  await openDialog(page, true);
  await expectEntryShown(page, true);
  // Removed in GNOME's own settings meanwhile.
  await setEntry(page, { on: false, binding: '' });
  await reopenDialog(page, false);
  await expectEntryShown(page, false);
  expect(await calls(page, 'SetDesktopShortcut')).toEqual([]);
});

test('desktop shortcut: a new combination in the field rewrites the entry on saving, an unchanged one writes nothing', async ({ page }) => {
  await openPage(page, { ops: entryOps });
  await setEntry(page, { on: true, binding: 'Alt+F9' });
  await openDialog(page, true);

  await page.click('#saveSettingsBtn');
  await expect(page.locator('#toast')).toHaveText('Настройки сохранены');
  expect(await calls(page, 'SetDesktopShortcut')).toEqual([]);

  await openDialog(page, true);
  await page.focus('#hotkeyInput');
  await page.keyboard.press('Control+Shift+X');
  await expect(page.locator('#hotkeyInput')).toHaveValue('Ctrl+Shift+X');
  await page.click('#saveSettingsBtn');
  await expect.poll(() => calls(page, 'SetDesktopShortcut')).toEqual([[true, 'Ctrl+Shift+X']]);
  expect(await entry(page)).toMatchObject({ on: true, binding: 'Ctrl+Shift+X' });
  const saved = await calls(page, 'SaveSettingsJSON');
  expect(JSON.parse(saved[saved.length - 1][0] as string).hotkey).toBe('Ctrl+Shift+X');

  await openDialog(page, true);
  await expect(page.locator('#hotkeyInput')).toHaveValue('Ctrl+Shift+X');
  await page.click('#saveSettingsBtn');
  await expect(page.locator('#toast')).toHaveText('Настройки сохранены');
  expect(await calls(page, 'SetDesktopShortcut')).toEqual([[true, 'Ctrl+Shift+X']]);
});

for (const [name, failing, toast] of [
  ['a refused write', { error: 'не удалось добавить сочетание: настройка custom-keybindings закрыта для изменений' },
   'Настройки клавиатуры GNOME: не удалось добавить сочетание: настройка custom-keybindings закрыта для изменений'],
  ['a refused reading', { readError: 'не удалось прочитать сочетание: dconf недоступен' },
   'Настройки клавиатуры GNOME: не удалось прочитать сочетание: dconf недоступен'],
] as const) {
  test(`desktop shortcut: ${name} is a toast saying what failed and why, and the box stays off`, async ({ page }) => {
    await openPage(page, { ops: entryOps });
    await setEntry(page, failing);
    await page.click('#settingsBtn');
    await expect(box(page)).toBeEnabled();
    if ('error' in failing) {
      await expect(page.locator('#toast')).toBeHidden();
      await box(page).click();
    }
    await expect(page.locator('#toast')).toHaveText(toast);
    await expect(box(page)).not.toBeChecked();
    await expect(box(page)).toBeEnabled();
    await expectEntryShown(page, false);
  });
}
