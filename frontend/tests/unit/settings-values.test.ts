import { describe, expect, it } from 'vitest';
import { qualityFromInput } from '../../src/settings/dialog';
import { defaultSettings, mergeSettings } from '../../src/settings/store';

describe('settings defaults', () => {
  it('has exactly the seven keys in their order', () => {
    expect(JSON.stringify(defaultSettings(), null, 2)).toBe(
      [
        '{',
        '  "format": "png",',
        '  "quality": 0.9,',
        '  "theme": "dark",',
        '  "afterCapture": "editor",',
        '  "nameTemplate": "screenshot_YYYY-MM-DD_HH-mm-ss",',
        '  "autoCopy": false,',
        '  "hotkey": "Ctrl+Shift+S"',
        '}',
      ].join('\n'),
    );
  });
});

describe('quality box', () => {
  it.each([
    ['0', 0.9],
    ['', 0.9],
    ['  ', 0.9],
    ['abc', 0.9],
    ['0.05', 0.1],
    ['-3', 0.1],
    ['5', 1],
    ['0.55', 0.55],
    ['1', 1],
    ['0.1', 0.1],
  ])('%j gives %d', (text, want) => {
    expect(qualityFromInput(text)).toBe(want);
  });
});

describe('merging stored settings', () => {
  it('keeps the default order, overwrites known keys and appends unknown ones', () => {
    const s = defaultSettings();
    mergeSettings(s, { theme: 'royal', extra: { a: 1 }, quality: 0.5 });
    expect(Object.keys(s)).toEqual(['format', 'quality', 'theme', 'afterCapture', 'nameTemplate', 'autoCopy', 'hotkey', 'extra']);
    expect(s.theme).toBe('royal');
    expect(s.quality).toBe(0.5);
    expect(s.extra).toEqual({ a: 1 });
  });

  it('treats "__proto__" from stored text as a plain key', () => {
    const s = defaultSettings();
    mergeSettings(s, JSON.parse('{"__proto__": {"polluted": true}, "theme": "light"}'));
    expect(Object.getPrototypeOf(s)).toBe(Object.prototype);
    expect((s as Record<string, unknown>).polluted).toBeUndefined();
    expect(JSON.parse(JSON.stringify(s)).__proto__).toEqual({ polluted: true });
    expect(s.theme).toBe('light');
  });
});
