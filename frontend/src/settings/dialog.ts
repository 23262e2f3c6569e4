// The settings dialog: copying the settings into its fields, reading them back on "Сохранить",
// and its own buttons. It has no Escape key and no click-outside closing; closing keeps
// unsaved edits in the fields for the next "Сохранить".
import { showToast } from '../base/toast';
import { normalizeHotkey } from '../hotkey/hotkey';
import { saveAutostart, showAutostart } from './autostart';
import {
  copyHotkeyCommand,
  hotkeyFieldInForce,
  registerHotkey,
  showDesktopShortcut,
  toggleDesktopShortcut,
} from './captureHotkey';
import { DEFAULT_NAME_TEMPLATE, DEFAULT_QUALITY, settings, storeSettings } from './store';
import { applyTheme } from './theme';
import { installUpdateCheck } from './updateCheck';

function field<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

/** Copies the settings into the dialog's fields and applies the theme. */
export function fillSettingsDialog(): void {
  const set = (id: string, value: unknown) => {
    const el = field<HTMLInputElement | HTMLSelectElement>(id);
    if (el) el.value = value == null ? '' : String(value);
  };
  set('themeSelect', settings.theme);
  set('formatSelect', settings.format);
  set('qualityInput', settings.quality);
  set('afterCaptureSelect', settings.afterCapture);
  set('nameTemplate', settings.nameTemplate);
  const autoCopy = field<HTMLInputElement>('autocopyCheck');
  if (autoCopy) autoCopy.checked = settings.autoCopy === true;
  set('hotkeyInput', normalizeHotkey(settings.hotkey));
  applyTheme(settings.theme);
}

/** Quality from the dialog's box: empty, not a number or 0 mean the default; then 0.1 to 1. */
export function qualityFromInput(text: string): number {
  const n = text.trim() === '' ? NaN : Number(text);
  const q = !Number.isFinite(n) || n === 0 ? DEFAULT_QUALITY : n;
  return Math.min(1, Math.max(0.1, q));
}

/**
 * Reads the dialog into the settings, applies the theme, re-registers the hotkey, stores.
 * Where the desktop binds the key the stored hotkey stays as it is.
 */
export function applySettingsDialog(): void {
  const value = (id: string) => field<HTMLInputElement | HTMLSelectElement>(id)?.value ?? '';
  const format = field<HTMLSelectElement>('formatSelect');
  if (format) settings.format = format.value;
  if (field('qualityInput')) settings.quality = qualityFromInput(value('qualityInput'));
  const theme = field<HTMLSelectElement>('themeSelect');
  if (theme) settings.theme = theme.value;
  const after = field<HTMLSelectElement>('afterCaptureSelect');
  if (after) settings.afterCapture = after.value;
  if (field('nameTemplate')) settings.nameTemplate = value('nameTemplate').trim() || DEFAULT_NAME_TEMPLATE;
  const autoCopy = field<HTMLInputElement>('autocopyCheck');
  if (autoCopy) settings.autoCopy = autoCopy.checked;
  if (field('hotkeyInput') && hotkeyFieldInForce()) settings.hotkey = normalizeHotkey(value('hotkeyInput'));
  applyTheme(settings.theme);
  registerHotkey();
  void storeSettings();
}

export function installSettingsDialog(): void {
  const modal = document.getElementById('settingsModal');
  document.getElementById('settingsBtn')?.addEventListener('click', () => {
    modal?.classList.remove('hidden');
    void showAutostart();
    showDesktopShortcut();
  });
  document.getElementById('closeSettingsBtn')?.addEventListener('click', () => modal?.classList.add('hidden'));
  document.getElementById('saveSettingsBtn')?.addEventListener('click', () => {
    applySettingsDialog();
    modal?.classList.add('hidden');
    showToast('Настройки сохранены');
    // After the toast: a refused switch replaces it with the host's reason.
    void saveAutostart();
  });
  document.getElementById('copyHotkeyCommandBtn')?.addEventListener('click', () => void copyHotkeyCommand());
  document.getElementById('desktopShortcutCheck')?.addEventListener('change', toggleDesktopShortcut);
  installUpdateCheck();
}
