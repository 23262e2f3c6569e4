// How the page puts the capture key in force: asking the host how the key works, then either
// registering the stored combination or, where the desktop binds it, showing the command and
// leaving the stored combination alone.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { hotkeyWayOf } from '../../src/hotkey/way';

/** An element with just what the settings code touches. */
class FakeElement {
  value = '';
  checked = false;
  textContent = '';
  selected = false;
  private readonly classes: Set<string>;
  readonly classList = {
    add: (c: string) => this.classes.add(c),
    remove: (c: string) => this.classes.delete(c),
    contains: (c: string) => this.classes.has(c),
    toggle: (c: string, on: boolean) => (on ? this.classes.add(c) : this.classes.delete(c), on),
  };
  constructor(classes: string[] = []) {
    this.classes = new Set(classes);
  }
  addEventListener(): void {}
  setAttribute(): void {}
  select(): void {
    this.selected = true;
  }
}

const COMMAND = "'/opt/My Apps/quorvane' --capture";
const NO_ANSWER = Symbol('the host has no CaptureHotkeyWay');
type WayAnswer = (() => Promise<unknown>) | typeof NO_ANSWER;

/** The settings dialog's hotkey rows as the page's markup has them, and the toast. */
function dialog() {
  return {
    hotkeyRow: new FakeElement(),
    hotkeyInput: new FakeElement(),
    hotkeyCommandRow: new FakeElement(['hidden']),
    hotkeyCommand: new FakeElement(),
    toast: new FakeElement(['hidden']),
    body: new FakeElement(),
  };
}

/** Installs a page with `way` as the host's answer and a SetCaptureHotkey that echoes. */
function page(way: WayAnswer) {
  const els = dialog();
  const stored: string[] = [];
  const setCaptureHotkey = vi.fn(async (text: string) => text);
  const app: Record<string, unknown> = { SetCaptureHotkey: setCaptureHotkey, SaveSettingsJSON: async () => null };
  if (way !== NO_ANSWER) app.CaptureHotkeyWay = vi.fn(way);
  vi.stubGlobal('window', { App: app, localStorage: { getItem: () => null, setItem: (_k: string, v: string) => stored.push(v) } });
  vi.stubGlobal('document', {
    getElementById: (id: string) => (els as Record<string, FakeElement>)[id] ?? null,
    body: els.body,
  });
  return { els, stored, setCaptureHotkey };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Each test gets its own module graph: the way is remembered for the page's whole life.
async function modules() {
  const hotkey = await import('../../src/settings/captureHotkey');
  const dialogModule = await import('../../src/settings/dialog');
  const store = await import('../../src/settings/store');
  return { ...hotkey, ...dialogModule, settings: store.settings };
}

beforeEach(() => vi.resetModules());
afterEach(() => vi.unstubAllGlobals());

describe("the host's answer", () => {
  it.each([
    ['grab', { kind: 'grab' }, { kind: 'grab' }],
    ['desktop with its command', { kind: 'desktop', command: 'quorvane --capture' }, { kind: 'desktop', command: 'quorvane --capture' }],
    [
      'desktop whose keyboard settings take an entry',
      { kind: 'desktop', command: 'quorvane --capture', offersShortcut: true },
      { kind: 'desktop', command: 'quorvane --capture', offersShortcut: true },
    ],
    [
      'desktop with an offer that is not true',
      { kind: 'desktop', command: 'quorvane --capture', offersShortcut: 'yes' },
      { kind: 'desktop', command: 'quorvane --capture' },
    ],
    ['an offer without a command', { kind: 'desktop', offersShortcut: true }, { kind: 'grab' }],
    ['desktop without a command', { kind: 'desktop' }, { kind: 'grab' }],
    ['desktop with a blank command', { kind: 'desktop', command: '  ' }, { kind: 'grab' }],
    ['desktop with a command that is not text', { kind: 'desktop', command: 7 }, { kind: 'grab' }],
    ['a kind this page does not know', { kind: 'portal', command: 'x' }, { kind: 'grab' }],
    ['null', null, { kind: 'grab' }],
    ['a bare text', 'desktop', { kind: 'grab' }],
  ])('%s', (_name, answer, want) => {
    expect(hotkeyWayOf(answer)).toEqual(want);
  });
});

describe('putting the stored hotkey in force at start-up', () => {
  it.each<[string, WayAnswer, boolean]>([
    ['a host that cannot tell', NO_ANSWER, true],
    ['a host that grabs', async () => ({ kind: 'grab' }), true],
    ['a host whose answer fails', () => Promise.reject('no answer'), true],
    ['a desktop that binds the key', async () => ({ kind: 'desktop', command: COMMAND }), false],
  ])('%s', async (_name, way, registers) => {
    const { els, setCaptureHotkey } = page(way);
    const m = await modules();
    m.settings.hotkey = 'alt+ctrl+k';
    m.registerHotkey();
    await settle();
    expect(setCaptureHotkey.mock.calls).toEqual(registers ? [['alt+ctrl+k']] : []);
    expect(els.hotkeyRow.classList.contains('hidden')).toBe(!registers);
    expect(els.hotkeyCommandRow.classList.contains('hidden')).toBe(registers);
    expect(els.hotkeyCommand.value).toBe(registers ? '' : COMMAND);
    expect(els.toast.textContent).toBe('');
  });

  it('registers at once with a host that cannot tell, as before the question existed', async () => {
    const { setCaptureHotkey } = page(NO_ANSWER);
    const m = await modules();
    m.registerHotkey();
    expect(setCaptureHotkey).toHaveBeenCalledWith('Ctrl+Shift+S');
  });

  it('registers the text stored when asked, not one edited while the host answers', async () => {
    let answer: (way: unknown) => void = () => {};
    const { setCaptureHotkey } = page(() => new Promise((resolve) => (answer = resolve)));
    const m = await modules();
    m.settings.hotkey = 'Alt+F9';
    m.registerHotkey();
    m.settings.hotkey = 'Alt+F10';
    answer({ kind: 'grab' });
    await settle();
    expect(setCaptureHotkey.mock.calls).toEqual([['Alt+F9']]);
  });
});

describe('saving the dialog', () => {
  it.each<[string, WayAnswer, string, string[][]]>([
    // The field is the hotkey: it is read, made canonical, registered and stored.
    ['where the program grabs the key', async () => ({ kind: 'grab' }), 'Ctrl+Shift+X', [['Ctrl+Shift+X']]],
    // The field is hidden: the stored text stays exactly as it was, and nothing is registered.
    ['where the desktop binds it', async () => ({ kind: 'desktop', command: COMMAND }), 'alt+ctrl+k', []],
  ])('%s', async (_name, way, wantHotkey, wantCalls) => {
    const { els, stored, setCaptureHotkey } = page(way);
    const m = await modules();
    m.settings.hotkey = 'alt+ctrl+k';
    m.registerHotkey(); // start-up: the host answers the way
    await settle();
    setCaptureHotkey.mockClear();

    const before = m.settings.hotkey;
    m.fillSettingsDialog();
    expect(m.settings.hotkey).toBe(before);
    els.hotkeyInput.value = 'shift+ctrl+x';
    m.applySettingsDialog();
    await settle();
    expect(m.settings.hotkey).toBe(wantHotkey);
    expect(setCaptureHotkey.mock.calls).toEqual(wantCalls);
    expect(JSON.parse(stored[stored.length - 1]).hotkey).toBe(wantHotkey);
  });
});

describe('copying the command', () => {
  it.each<[string, unknown, string, boolean]>([
    ['to the clipboard', 'ok', 'Команда скопирована', false],
    ['refused by the clipboard', 'refused', 'Буфер: Write permission denied.', true],
    ['without a clipboard', undefined, 'Буфер: буфер обмена недоступен', true],
  ])('%s', async (_name, clipboard, toast, selected) => {
    const { els } = page(async () => ({ kind: 'desktop', command: COMMAND }));
    const copied: string[] = [];
    const writeText = async (text: string) => {
      if (clipboard === 'refused') throw new Error('Write permission denied.');
      copied.push(text);
    };
    vi.stubGlobal('navigator', clipboard === undefined ? {} : { clipboard: { writeText } });
    const m = await modules();
    m.registerHotkey();
    await settle();
    await m.copyHotkeyCommand();
    expect(copied).toEqual(clipboard === 'ok' ? [COMMAND] : []);
    expect(els.toast.textContent).toBe(toast);
    expect(els.hotkeyCommand.selected).toBe(selected);
  });
});
