// The capture hotkey as a setting: putting the stored text in force the way this session
// takes it (see hotkey/way.ts), and keeping the host's answer in the settings, the dialog's
// field and storage. Where the desktop binds the key, the dialog shows the command to bind
// instead of the field, and the stored text is left as it is, so the same settings file still
// works in a session where the program grabs the key. Where the desktop's keyboard settings
// also take an entry of the program's (see desktopShortcut.ts), a box adds it; while it is on
// the field is back, and its combination is the entry's.
import { showToast } from '../base/toast';
import { errorText } from '../host/bridge';
import type { HotkeyWay } from '../host/types';
import { normalizeHotkey } from '../hotkey/hotkey';
import { registerCaptureHotkey } from '../hotkey/register';
import { knownHotkeyWay, withHotkeyWay } from '../hotkey/way';
import { offersShortcut, readShortcut, shortcutNeedsRebinding, shortcutOn, switchShortcut } from './desktopShortcut';
import { settings, storeSettings } from './store';

export const COMMAND_COPIED = 'Команда скопирована';
const CLIPBOARD_FAILED = 'Буфер: ';
export const SHORTCUT_FAILED = 'Настройки клавиатуры GNOME: ';

function takeHostHotkey(canonical: string): void {
  settings.hotkey = canonical;
  const input = document.getElementById('hotkeyInput') as HTMLInputElement | null;
  if (input) input.value = settings.hotkey;
  void storeSettings();
}

function shortcutBox(): HTMLInputElement | null {
  return document.getElementById('desktopShortcutCheck') as HTMLInputElement | null;
}

/**
 * Shows the dialog's rows for the way: the key field, or the command to bind, with the box
 * that adds the entry where the host offers it, and the field again while the entry is on.
 */
function showHotkeyRow(way: HotkeyWay): void {
  const desktop = way.kind === 'desktop';
  const offered = offersShortcut(way);
  const entryOn = offered && shortcutOn();
  document.getElementById('hotkeyRow')?.classList.toggle('hidden', desktop && !entryOn);
  document.getElementById('hotkeyCommandRow')?.classList.toggle('hidden', !desktop);
  // With the entry on there is nothing left to bind by hand.
  document.getElementById('hotkeyCommandHint')?.classList.toggle('hidden', entryOn);
  document.getElementById('desktopShortcutRow')?.classList.toggle('hidden', !offered);
  const box = shortcutBox();
  if (box) box.checked = entryOn;
  const command = document.getElementById('hotkeyCommand') as HTMLInputElement | null;
  if (command) command.value = desktop ? way.command : '';
}

/**
 * Writes the entry with `hotkey`, or removes it, and shows the outcome: the box and rows as
 * the desktop now has them, a refusal in a toast. On, the host's form of the combination
 * becomes the stored hotkey.
 */
function applyShortcut(way: HotkeyWay, wanted: boolean, hotkey: string): void {
  const box = shortcutBox();
  if (box) box.disabled = true;
  switchShortcut(wanted, hotkey)
    .then(
      (answer) => {
        if (wanted) takeHostHotkey(normalizeHotkey(answer || hotkey));
      },
      (reason) => showToast(SHORTCUT_FAILED + errorText(reason)),
    )
    .finally(() => {
      if (box) box.disabled = false;
      showHotkeyRow(way);
    });
}

/** On opening the dialog: the box shows the entry as the desktop's settings have it now. */
export function showDesktopShortcut(): void {
  withHotkeyWay((way) => {
    showHotkeyRow(way);
    if (!offersShortcut(way)) return;
    const box = shortcutBox();
    if (box) box.disabled = true;
    readShortcut(normalizeHotkey(settings.hotkey)).then(
      (there) => {
        if (there === null) return; // a later reading or switch shows its own
        if (box) box.disabled = false;
        showHotkeyRow(way);
      },
      (reason) => {
        showToast(SHORTCUT_FAILED + errorText(reason));
        if (box) box.disabled = false;
        showHotkeyRow(way);
      },
    );
  });
}

/** The box was ticked or cleared: adds the entry with the field's combination, or removes it. */
export function toggleDesktopShortcut(): void {
  const way = knownHotkeyWay();
  const box = shortcutBox();
  if (!box || !offersShortcut(way)) return;
  const input = document.getElementById('hotkeyInput') as HTMLInputElement | null;
  applyShortcut(way, box.checked, normalizeHotkey(box.checked && input ? input.value : settings.hotkey));
}

/**
 * Puts the stored hotkey in force without waiting: registers it with the host where the
 * program grabs it; where the desktop binds it, asks the host nothing (a refusal would only
 * repeat itself on every start) and the dialog shows the command instead, unless the
 * program's entry in the desktop's settings is on and runs on another combination: then the
 * entry is rewritten.
 */
export function registerHotkey(): void {
  // The text as it is now; a later edit makes its own call.
  const text = settings.hotkey;
  withHotkeyWay((way) => {
    showHotkeyRow(way);
    switch (way.kind) {
      case 'grab':
        registerCaptureHotkey(text, takeHostHotkey);
        return;
      case 'desktop':
        // The field changed the combination while the entry is on: the entry follows.
        if (offersShortcut(way) && shortcutNeedsRebinding(text)) applyShortcut(way, true, text);
        return;
      default: {
        // A new way of the host makes the compiler ask for its case here.
        const unhandled: never = way;
        return unhandled;
      }
    }
  });
}

/**
 * Whether the dialog's key field is the hotkey in force: where the program grabs it, or where
 * the program's entry in the desktop's settings runs on it; not where the user binds it by hand.
 */
export function hotkeyFieldInForce(): boolean {
  const way = knownHotkeyWay();
  return way.kind === 'grab' || (offersShortcut(way) && shortcutOn());
}

/**
 * Puts the command to bind on the clipboard as plain text. Where the clipboard refuses, the
 * toast says why and the command is selected in its box for copying by hand.
 */
export async function copyHotkeyCommand(): Promise<void> {
  const way = knownHotkeyWay();
  if (way.kind !== 'desktop') return;
  try {
    if (!navigator.clipboard?.writeText) throw new Error('буфер обмена недоступен');
    await navigator.clipboard.writeText(way.command);
    showToast(COMMAND_COPIED);
  } catch (reason) {
    showToast(CLIPBOARD_FAILED + errorText(reason));
    (document.getElementById('hotkeyCommand') as HTMLInputElement | null)?.select();
  }
}
