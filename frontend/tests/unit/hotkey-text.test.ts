import { describe, expect, it } from 'vitest';
import {
  hotkeyFromKeyEvent,
  hotkeyKeyName,
  matchesHotkey,
  normalizeHotkey,
  type KeyPress,
} from '../../src/hotkey/hotkey';

function press(code: string, key: string, mods: Partial<KeyPress> = {}): KeyPress {
  return { code, key, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...mods };
}

describe('normalizeHotkey', () => {
  it.each([
    ['Ctrl+Shift+S', 'Ctrl+Shift+S'],
    ['ctrl + shift + s', 'Ctrl+Shift+S'],
    ['  CONTROL+SHIFT+s  ', 'Ctrl+Shift+S'],
    ['shift+ctrl+s', 'Ctrl+Shift+S'],
    ['Win+Alt+Shift+Ctrl+f5', 'Ctrl+Shift+Alt+Win+F5'],
    ['meta+a', 'Win+A'],
    ['cmd+1', 'Win+1'],
    ['Ctrl+Ctrl+Q', 'Ctrl+Q'],
    ['Ctrl+A+B', 'Ctrl+B'], // a later key replaces an earlier one
    ['Ctrl++S', 'Ctrl+S'],
    ['s', 'S'],
    ['Ctrl+Space', 'Ctrl+SPACE'], // the page does not check keys; the host refuses this one
    ['Ctrl+Shift+F13', 'Ctrl+Shift+F13'],
    ['', 'Ctrl+Shift+S'],
    ['   ', 'Ctrl+Shift+S'],
    ['+++', 'Ctrl+Shift+S'],
    ['Ctrl+Shift', 'Ctrl+Shift+S'],
    [undefined, 'Ctrl+Shift+S'],
    [null, 'Ctrl+Shift+S'],
  ])('%j gives %j', (text, want) => {
    expect(normalizeHotkey(text)).toBe(want);
  });
});

describe('hotkeyKeyName', () => {
  it.each([
    // the physical key wins over the character, so a Russian layout names the Latin letter
    ['KeyS', 'ы', 'S'],
    ['KeyA', 'A', 'A'],
    ['Digit7', '&', '7'],
    ['F12', 'F12', 'F12'],
    ['F1', 'F1', 'F1'],
    ['Numpad3', '3', '3'], // no Key/Digit code: the character counts
    ['', 'q', 'Q'],
    ['', 'F9', 'F9'],
    ['F13', 'F13', ''],
    ['Space', ' ', ''],
    ['ShiftLeft', 'Shift', ''],
    ['ControlLeft', 'Control', ''],
    ['ArrowUp', 'ArrowUp', ''],
    ['Semicolon', 'ж', ''],
  ])('code %j key %j gives %j', (code, key, want) => {
    expect(hotkeyKeyName({ code, key })).toBe(want);
  });
});

describe('hotkeyFromKeyEvent', () => {
  it.each([
    [press('KeyS', 'S', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+S'],
    [press('KeyS', 'ы', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+S'],
    [press('F5', 'F5', { altKey: true, metaKey: true, ctrlKey: true }), 'Ctrl+Alt+Win+F5'],
    [press('Digit2', '@', { shiftKey: true }), 'Shift+2'],
    [press('ControlLeft', 'Control', { ctrlKey: true }), ''],
    [press('Space', ' ', { ctrlKey: true }), ''],
  ])('%j gives %j', (p, want) => {
    expect(hotkeyFromKeyEvent(p)).toBe(want);
  });
});

describe('matchesHotkey', () => {
  const ctrlShiftS = press('KeyS', 's', { ctrlKey: true, shiftKey: true });
  it.each([
    ['exact', ctrlShiftS, 'Ctrl+Shift+S', true],
    ['stored text in another spelling', ctrlShiftS, ' control + SHIFT + s ', true],
    ['host form', ctrlShiftS, 'CTRL+SHIFT+S', true],
    ['Russian layout on the same key', press('KeyS', 'ы', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+S', true],
    ['an extra modifier held', press('KeyS', 's', { ctrlKey: true, shiftKey: true, altKey: true }), 'Ctrl+Shift+S', false],
    ['a modifier missing', press('KeyS', 's', { ctrlKey: true }), 'Ctrl+Shift+S', false],
    ['another key', press('KeyD', 'd', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+S', false],
    ['Win maps to meta', press('F2', 'F2', { metaKey: true }), 'Win+F2', true],
    ['empty text means the default', ctrlShiftS, '', true],
  ])('%s', (_name, p, hotkey, want) => {
    expect(matchesHotkey(p, hotkey)).toBe(want);
  });
});
