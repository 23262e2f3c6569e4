// The user's preferences: one flat object kept in two copies, the settings file (through the
// host) and the web view's local storage. The file wins whenever it has content; local
// storage carries the settings where there is no file or it cannot be read or written.
import { callHost, errorText, hostOp } from '../host/bridge';
import { DEFAULT_HOTKEY } from '../hotkey/hotkey';
import { showToast } from '../base/toast';

export const FORMATS = ['png', 'jpeg', 'webp'] as const;
export const AFTER_CAPTURE = ['editor', 'copy', 'save'] as const;
export const DEFAULT_NAME_TEMPLATE = 'screenshot_YYYY-MM-DD_HH-mm-ss';
export const DEFAULT_QUALITY = 0.9;

/** Local-storage key of the settings copy; the suffix is the copy's format version. */
export const SETTINGS_STORAGE_KEY = 'quorvane.settings.v1';

export const SETTINGS_DAMAGED = 'Настройки повреждены, применены значения по умолчанию';

export interface Settings {
  format: string;
  quality: number;
  theme: string;
  afterCapture: string;
  nameTemplate: string;
  autoCopy: boolean;
  hotkey: string;
  /** Keys from storage this version does not know: kept and written back. */
  [key: string]: unknown;
}

export function defaultSettings(): Settings {
  return {
    format: 'png',
    quality: DEFAULT_QUALITY,
    theme: 'dark',
    afterCapture: 'editor',
    nameTemplate: DEFAULT_NAME_TEMPLATE,
    autoCopy: false,
    hotkey: DEFAULT_HOTKEY,
  };
}

/**
 * The page's settings. Stored values are not validated on load (only the dialog's save
 * clamps them), so readers should not trust the types beyond what they need.
 * NOTE: one shared object, mutated in place; other modules hold a reference to it.
 */
export const settings: Settings = defaultSettings();

/**
 * Copies every top-level key of a parsed settings value over the object. Keys are defined
 * as own data properties, so a key such as "__proto__" stays a plain key and cannot change
 * the object's prototype.
 */
export function mergeSettings(target: Settings, parsed: Record<string, unknown>): void {
  for (const key of Object.keys(parsed)) {
    Object.defineProperty(target, key, { value: parsed[key], writable: true, enumerable: true, configurable: true });
  }
}

function readStorage(): string {
  try {
    return window.localStorage.getItem(SETTINGS_STORAGE_KEY) ?? '';
  } catch {
    return '';
  }
}

function isPlainObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** Fills `settings` from the file (through the host) or else from local storage. */
export async function loadSettings(): Promise<void> {
  let text = '';
  if (hostOp('LoadSettingsJSON')) {
    try {
      text = (await callHost('LoadSettingsJSON')) ?? '';
    } catch (reason) {
      showToast('Файл настроек: ' + errorText(reason));
      text = '';
    }
  }
  if (typeof text !== 'string') text = '';
  if (text === '') text = readStorage();
  if (text === '') return;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    showToast(SETTINGS_DAMAGED);
    return;
  }
  if (parsed === null) return; // an explicit "no settings": the defaults stay
  if (!isPlainObject(parsed)) {
    // Valid JSON that is not an object (a number, a list) cannot be settings.
    showToast(SETTINGS_DAMAGED);
    return;
  }
  mergeSettings(settings, parsed);
}

export function settingsText(): string {
  return JSON.stringify(settings, null, 2);
}

/** Writes the local-storage copy, then the file. A failed file write leaves the copy written. */
export async function storeSettings(): Promise<void> {
  const text = settingsText();
  try {
    window.localStorage.setItem(SETTINGS_STORAGE_KEY, text);
  } catch (reason) {
    console.warn('настройки: локальная копия не записана:', reason);
  }
  if (!hostOp('SaveSettingsJSON')) return;
  try {
    await callHost('SaveSettingsJSON', text);
  } catch (reason) {
    showToast('Сохранение настроек: ' + errorText(reason));
  }
}
