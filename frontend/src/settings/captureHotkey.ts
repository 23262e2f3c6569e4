// The capture hotkey as a setting: putting the stored text in force the way this session
// takes it (see hotkey/way.ts), and keeping the host's answer in the settings, the dialog's
// field and storage. Where the desktop binds the key, the dialog shows the command to bind
// instead of the field, and the stored text is left as it is, so the same settings file still
// works in a session where the program grabs the key.
import { showToast } from '../base/toast';
import { errorText } from '../host/bridge';
import type { HotkeyWay } from '../host/types';
import { registerCaptureHotkey } from '../hotkey/register';
import { knownHotkeyWay, withHotkeyWay } from '../hotkey/way';
import { settings, storeSettings } from './store';

export const COMMAND_COPIED = 'Команда скопирована';
const CLIPBOARD_FAILED = 'Буфер: ';

function takeHostHotkey(canonical: string): void {
  settings.hotkey = canonical;
  const input = document.getElementById('hotkeyInput') as HTMLInputElement | null;
  if (input) input.value = settings.hotkey;
  void storeSettings();
}

/** Shows the dialog's row for the way: the key field, or the command to bind. */
function showHotkeyRow(way: HotkeyWay): void {
  const desktop = way.kind === 'desktop';
  document.getElementById('hotkeyRow')?.classList.toggle('hidden', desktop);
  document.getElementById('hotkeyCommandRow')?.classList.toggle('hidden', !desktop);
  const command = document.getElementById('hotkeyCommand') as HTMLInputElement | null;
  if (command) command.value = desktop ? way.command : '';
}

/**
 * Puts the stored hotkey in force without waiting: registers it with the host where the
 * program grabs it; where the desktop binds it, asks the host nothing (a refusal would only
 * repeat itself on every start) and the dialog shows the command instead.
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
        return;
      default: {
        // A new way of the host makes the compiler ask for its case here.
        const unhandled: never = way;
        return unhandled;
      }
    }
  });
}

/** Whether the dialog's key field is the hotkey in force (not where the desktop binds it). */
export function hotkeyFieldInForce(): boolean {
  return knownHotkeyWay().kind === 'grab';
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
