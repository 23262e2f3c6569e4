// The program's own entry in the desktop's keyboard settings (GNOME's custom shortcuts), where
// the desktop binds the capture key and its settings take one: whether it is there, as the
// host reads it from the desktop, and switching it. The state is the desktop's, not a
// setting: it is read again each time the dialog opens and after every refused switch. The
// dialog shows it as a box (see captureHotkey.ts).
import { callHost, hasHostOp } from '../host/bridge';
import type { HotkeyWay } from '../host/types';

/** Whether the entry is there, as last read from the host or switched through it. */
let on = false;
/**
 * The combination the entry runs on as far as the page knows: what it last wrote, or what
 * the page held when it read the entry as there; null while off.
 */
let boundTo: string | null = null;
/** Counts readings and switches, so an answer overtaken by a later one is dropped. */
let generation = 0;

/** Whether the host can add the entry in this session. */
export function offersShortcut(way: HotkeyWay): boolean {
  return (
    way.kind === 'desktop' &&
    way.offersShortcut === true &&
    hasHostOp('HasDesktopShortcut') &&
    hasHostOp('SetDesktopShortcut')
  );
}

export function shortcutOn(): boolean {
  return on;
}

/** Whether the entry is there and runs on another combination than `hotkey`. */
export function shortcutNeedsRebinding(hotkey: string): boolean {
  return on && boundTo !== hotkey;
}

/**
 * Reads the entry from the desktop; `hotkey` is the combination the page holds now. Answers
 * whether it is there, or null when a later reading or switch overtook this one. A failed
 * reading counts as off and rejects with the host's reason.
 */
export async function readShortcut(hotkey: string): Promise<boolean | null> {
  const mine = ++generation;
  try {
    const there = (await callHost('HasDesktopShortcut')) === true;
    if (mine !== generation) return null;
    on = there;
    boundTo = there ? hotkey : null;
    return there;
  } catch (reason) {
    if (mine === generation) {
      on = false;
      boundTo = null;
    }
    throw reason;
  }
}

/**
 * Writes the entry with `hotkey` (wanted) or removes it; answers the host's form of `hotkey`
 * on, '' off. A refusal rejects with the host's reason once the entry has been read again.
 */
export async function switchShortcut(wanted: boolean, hotkey: string): Promise<string> {
  ++generation;
  const before = boundTo;
  let answer: unknown;
  try {
    answer = await callHost('SetDesktopShortcut', wanted, hotkey);
  } catch (reason) {
    // A refused new combination leaves the old one in place, if any.
    await readShortcut(before ?? hotkey).catch(() => null);
    throw reason;
  }
  on = wanted;
  boundTo = wanted ? hotkey : null;
  return typeof answer === 'string' ? answer : '';
}
