// The capture hotkey as a setting: registering the stored text with the host and keeping
// the host's answer in the settings, the dialog's field and storage.
import { registerCaptureHotkey } from '../hotkey/register';
import { settings, storeSettings } from './store';

function takeHostHotkey(canonical: string): void {
  settings.hotkey = canonical;
  const input = document.getElementById('hotkeyInput') as HTMLInputElement | null;
  if (input) input.value = settings.hotkey;
  void storeSettings();
}

/** Registers the stored hotkey without waiting for the host. */
export function registerHotkey(): void {
  registerCaptureHotkey(settings.hotkey, takeHostHotkey);
}
