// Hotkey text on the page: the canonical form the settings keep ("Ctrl+Shift+S"), naming a
// key press, and matching a press against a stored hotkey. The host has its own, stricter
// grammar; the page only normalises and leaves key checking to it.

export const DEFAULT_HOTKEY = 'Ctrl+Shift+S';

/** The parts of a key press the hotkey code reads (a KeyboardEvent has them all). */
export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

const MODIFIER_OF: Record<string, 'ctrl' | 'shift' | 'alt' | 'win'> = {
  CTRL: 'ctrl',
  CONTROL: 'ctrl',
  SHIFT: 'shift',
  ALT: 'alt',
  WIN: 'win',
  META: 'win',
  CMD: 'win',
};

function pieces(text: string): string[] {
  return text
    .split('+')
    .map((p) => p.trim())
    .filter((p) => p !== '');
}

function joinCanonical(mods: { ctrl: boolean; shift: boolean; alt: boolean; win: boolean }, key: string): string {
  const parts: string[] = [];
  if (mods.ctrl) parts.push('Ctrl');
  if (mods.shift) parts.push('Shift');
  if (mods.alt) parts.push('Alt');
  if (mods.win) parts.push('Win');
  parts.push(key);
  return parts.join('+');
}

/**
 * Canonical hotkey text: modifiers once each in the order Ctrl, Shift, Alt, Win, then the key
 * upper-cased. Anything without a key falls back to the default. The key itself is not
 * checked (the host refuses keys it cannot register).
 */
export function normalizeHotkey(text: unknown): string {
  const raw = typeof text === 'string' ? text.trim() : text == null ? '' : String(text).trim();
  if (raw === '') return DEFAULT_HOTKEY;
  const mods = { ctrl: false, shift: false, alt: false, win: false };
  let key = '';
  for (const piece of pieces(raw)) {
    const upper = piece.toUpperCase();
    const mod = MODIFIER_OF[upper];
    if (mod) mods[mod] = true;
    else key = upper; // a later key replaces an earlier one
  }
  if (key === '') return DEFAULT_HOTKEY;
  return joinCanonical(mods, key);
}

const FUNCTION_KEY = /^F([1-9]|1[0-2])$/;

/**
 * The key's name for a hotkey, or "". The physical key code comes first so that a Cyrillic
 * layout still names the Latin letter printed on the same key.
 */
export function hotkeyKeyName(press: Pick<KeyPress, 'key' | 'code'>): string {
  const code = press.code ?? '';
  let m = /^Key([A-Za-z])$/.exec(code);
  if (m) return m[1].toUpperCase();
  m = /^Digit([0-9])$/.exec(code);
  if (m) return m[1];
  if (FUNCTION_KEY.test(code)) return code;
  const key = press.key ?? '';
  const upper = key.toUpperCase();
  if (/^[A-Z0-9]$/.test(upper)) return upper;
  if (FUNCTION_KEY.test(key)) return key;
  return '';
}

/** Hotkey text for a press (held modifiers, then the key), or "" when the key has no name. */
export function hotkeyFromKeyEvent(press: KeyPress): string {
  const key = hotkeyKeyName(press);
  if (key === '') return '';
  return joinCanonical({ ctrl: press.ctrlKey, shift: press.shiftKey, alt: press.altKey, win: press.metaKey }, key);
}

/** Whether a press is exactly the hotkey: the same key and the same set of modifiers. */
export function matchesHotkey(press: KeyPress, hotkey: unknown): boolean {
  const parts = pieces(normalizeHotkey(hotkey)).map((p) => p.toUpperCase());
  const key = parts.pop() ?? '';
  const mods = new Set(parts);
  return (
    mods.has('CTRL') === press.ctrlKey &&
    mods.has('SHIFT') === press.shiftKey &&
    mods.has('ALT') === press.altKey &&
    mods.has('WIN') === press.metaKey &&
    hotkeyKeyName(press) === key
  );
}
