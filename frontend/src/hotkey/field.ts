// The hotkey field of the settings dialog: it records key presses instead of taking text.
import { showToast } from '../base/toast';
import { hotkeyFromKeyEvent, normalizeHotkey } from './hotkey';

export const HOTKEY_HELP = 'Поддерживаются: A-Z, 0-9, F1-F12 + модификаторы Ctrl/Shift/Alt/Win';

/**
 * Makes the field record presses. `savedHotkey` reads the hotkey in force, which Escape
 * puts back into the field.
 */
export function installHotkeyField(savedHotkey: () => unknown): void {
  const input = document.getElementById('hotkeyInput') as HTMLInputElement | null;
  if (!input) return;
  input.addEventListener('focus', () => input.select());
  input.addEventListener('keydown', (e) => {
    // The field owns every press: nothing is typed and the page's key router never sees it.
    e.preventDefault();
    e.stopPropagation();
    if (e.key === 'Tab') return;
    if (e.key === 'Escape') {
      input.value = normalizeHotkey(savedHotkey());
      return;
    }
    if (e.key === 'Backspace' || e.key === 'Delete') {
      input.value = '';
      return;
    }
    const text = hotkeyFromKeyEvent(e);
    if (text === '') showToast(HOTKEY_HELP);
    else input.value = text;
  });
}
