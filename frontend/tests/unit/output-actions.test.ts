// The save and copy steps and their messages, with fakes for the canvas, the encoders, the
// host and the clipboard; and the after-capture sequence over fake page actions.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { actions, provideActions, type PageActions } from '../../src/base/actions';
import { runAfterCaptureActions, useAfterCapturePrefs } from '../../src/capture/after';
import { createExporter, type ExporterDeps, type ExportPrefs } from '../../src/output/exporter';
import { copiedText } from '../../src/output/copiedText';
import type { CanvasPart, Encoding, PixelEncoder } from '../../src/picture/encode';

/** A promise with its resolve and reject at hand, to hold a step back. */
function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

interface Fakes {
  toasts: string[];
  encodes: Array<{ rect: CanvasPart['rect']; encoding: Encoding; hostEncoder?: PixelEncoder }>;
  saves: Array<[string, string]>;
  /** The two-step save's calls, in order: "choose name" and "write ticket bytes". */
  steps: string[];
  copies: string[];
  clipboard: Blob[];
  pngRects: Array<CanvasPart['rect']>;
}

interface Setup {
  picture?: boolean;
  prefs?: Partial<ExportPrefs>;
  encode?: () => Promise<string | null>;
  /** The host's SaveImage; null: the host has none. */
  save?: ((b64: string, name: string) => Promise<string>) | null;
  /** The host's two-step save; absent: the host has none. */
  steps?: { choose: (name: string) => Promise<string>; write: (ticket: string, b64: string) => Promise<string> };
  /** The host's clipboard operation; null: the host has none (a plain browser). */
  copy?: ((b64: string) => Promise<unknown>) | null;
  encoder?: PixelEncoder | null;
  canvasPng?: () => Promise<Blob | null>;
  writeClipboard?: (png: Blob) => Promise<void>;
}

const hostEncoder: PixelEncoder = async () => 'host-bytes';
const png = new Blob(['png'], { type: 'image/png' });

function exporterWith(s: Setup = {}) {
  const f: Fakes = { toasts: [], encodes: [], saves: [], steps: [], copies: [], clipboard: [], pngRects: [] };
  const canvas = { width: 300, height: 200 } as HTMLCanvasElement;
  const save = s.save === undefined ? async (_b64: string, name: string) => `/home/u/${name}` : s.save;
  const copy = s.copy === undefined ? async () => null : s.copy;
  const encoder = s.encoder === undefined ? hostEncoder : s.encoder;
  const deps: ExporterDeps = {
    hasPicture: () => s.picture !== false,
    draw: () => (s.picture === false ? null : canvas),
    visibleRect: () => ({ x: 10, y: 20, w: 120, h: 80 }),
    prefs: () => ({ format: 'png', quality: 0.9, nameTemplate: 'shot_YYYY-MM-DD_HH-mm-ss', ...s.prefs }),
    host: {
      encoder: () => encoder ?? undefined,
      saveImage: () => (save ? async (b64, name) => { f.saves.push([b64, name]); return save(b64, name); } : undefined),
      saveSteps: () =>
        s.steps && {
          choose: async (name) => { f.steps.push(`choose ${name}`); return s.steps!.choose(name); },
          write: async (ticket, b64) => { f.steps.push(`write ${ticket} ${b64}`); return s.steps!.write(ticket, b64); },
        },
      copyPng: () => (copy ? async (b64) => { f.copies.push(b64); return copy(b64); } : undefined),
    },
    encode: (part, encoding, he) => {
      expect(part.canvas).toBe(canvas);
      f.encodes.push({ rect: part.rect, encoding, hostEncoder: he });
      return s.encode ? s.encode() : Promise.resolve('encoded');
    },
    canvasPng: (part) => {
      f.pngRects.push(part.rect);
      return s.canvasPng ? s.canvasPng() : Promise.resolve(png);
    },
    writeClipboard: async (blob) => {
      f.clipboard.push(blob);
      if (s.writeClipboard) await s.writeClipboard(blob);
    },
    toast: (t) => f.toasts.push(t),
    now: () => new Date(2026, 0, 2, 3, 4, 5),
  };
  return { exporter: createExporter(deps), f };
}

describe('save', () => {
  it('does nothing at all without a picture', async () => {
    const { exporter, f } = exporterWith({ picture: false });
    await exporter.beginSave();
    expect(f).toEqual({ toasts: [], encodes: [], saves: [], steps: [], copies: [], clipboard: [], pngRects: [] });
  });

  it.each([
    { name: 'PNG', prefs: { format: 'png', quality: 0.4 }, encoding: { mime: 'image/png', quality: undefined }, file: 'shot_2026-01-02_03-04-05.png' },
    { name: 'JPEG at the quality setting', prefs: { format: 'jpeg', quality: 0.4 }, encoding: { mime: 'image/jpeg', quality: 0.4 }, file: 'shot_2026-01-02_03-04-05.jpg' },
    { name: 'WebP', prefs: { format: 'webp', quality: 0.75, nameTemplate: 'a$&b_HH' }, encoding: { mime: 'image/webp', quality: 0.75 }, file: 'a$&b_03.webp' },
  ])('$name: encodes the whole picture through the host encoder and proposes the name', async ({ prefs, encoding, file }) => {
    const { exporter, f } = exporterWith({ prefs });
    await exporter.beginSave();
    expect(f.encodes).toEqual([{ rect: { x: 0, y: 0, w: 300, h: 200 }, encoding, hostEncoder }]);
    expect(f.saves).toEqual([['encoded', file]]);
    expect(f.toasts).toEqual(['Файл сохранён']);
  });

  it('hands no host encoder over when the host has none', async () => {
    const { exporter, f } = exporterWith({ encoder: null });
    await exporter.beginSave();
    expect(f.encodes[0].hostEncoder).toBeUndefined();
    expect(f.saves).toHaveLength(1);
  });

  it.each([
    { name: 'a cancelled dialog says nothing', setup: { save: async () => '' }, saves: 1, toasts: [] },
    { name: 'a failing dialog says why', setup: { save: () => Promise.reject('disk full') }, saves: 1, toasts: ['Не удалось сохранить: disk full'] },
    { name: 'a failing encoder says why', setup: { encode: () => Promise.reject(new Error('out of memory')) }, saves: 0, toasts: ['Не удалось сохранить: out of memory'] },
    { name: 'an encoder that yields nothing stops quietly', setup: { encode: async () => null }, saves: 0, toasts: [] },
    { name: 'without the host operation the picture goes nowhere', setup: { save: null }, saves: 0, toasts: [] },
  ])('$name', async ({ setup, saves, toasts }) => {
    const { exporter, f } = exporterWith(setup as Setup);
    await expect(exporter.beginSave()).resolves.toBeUndefined();
    expect(f.encodes).toHaveLength(1);
    expect(f.saves).toHaveLength(saves);
    expect(f.toasts).toEqual(toasts);
  });

  it('returns once the encoding was asked for; the dialog comes after the encoding', async () => {
    const encoding = deferred<string | null>();
    const dialog = deferred<string>();
    const { exporter, f } = exporterWith({ encode: () => encoding.promise, save: () => dialog.promise });
    await exporter.saveImage();
    expect(f.encodes).toHaveLength(1);
    expect(f.saves).toHaveLength(0);
    encoding.resolve('bytes');
    await flush();
    expect(f.saves).toEqual([['bytes', 'shot_2026-01-02_03-04-05.png']]);
    expect(f.toasts).toEqual([]);
    dialog.resolve('/tmp/x.png');
    await flush();
    expect(f.toasts).toEqual(['Файл сохранён']);
  });
});

describe('save in two steps', () => {
  const NAME = 'shot_2026-01-02_03-04-05.png';
  const steps = (choose: () => Promise<string>, write: () => Promise<string> = async () => '/home/u/x.png') => ({ choose, write });

  it('asks for the file while the picture is still being encoded, then writes it', async () => {
    const encoding = deferred<string | null>();
    const order: string[] = [];
    const { exporter, f } = exporterWith({
      encode: () => { order.push('encode'); return encoding.promise; },
      steps: steps(async () => { order.push('choose'); return 'T1'; }),
    });
    await exporter.saveImage();
    // The caller's messages go first: no dialog and no drawing yet when saveImage returns.
    expect(order).toEqual([]);
    await flush();
    // The dialog is asked for, and its request has left the page, before the picture is
    // drawn and read for the encoder.
    expect(order).toEqual(['choose']);
    await flush();
    expect(order).toEqual(['choose', 'encode']);
    expect(f.steps).toEqual([`choose ${NAME}`]);
    encoding.resolve('bytes');
    await flush();
    expect(f.steps).toEqual([`choose ${NAME}`, 'write T1 bytes']);
    expect(f.saves).toEqual([]);
    expect(f.toasts).toEqual(['Файл сохранён']);
  });

  interface StepCase {
    name: string;
    choose: () => Promise<string>;
    encode: () => Promise<string | null>;
    write?: () => Promise<string>;
    writes: number;
    toasts: string[];
  }
  it.each<StepCase>([
    { name: 'a cancelled dialog writes nothing and says nothing, even when the encoding fails', choose: async () => '', encode: () => Promise.reject(new Error('out of memory')), writes: 0, toasts: [] },
    { name: 'a failing dialog says why', choose: () => Promise.reject('no window'), encode: async () => 'bytes', writes: 0, toasts: ['Не удалось сохранить: no window'] },
    { name: 'a failing encoder says why after the file was chosen', choose: async () => 'T', encode: () => Promise.reject(new Error('out of memory')), writes: 0, toasts: ['Не удалось сохранить: out of memory'] },
    { name: 'an encoder that yields nothing stops quietly', choose: async () => 'T', encode: async () => null, writes: 0, toasts: [] },
    { name: 'a failing write says why', choose: async () => 'T', encode: async () => 'bytes', write: () => Promise.reject('write file failed: disk full'), writes: 1, toasts: ['Не удалось сохранить: write file failed: disk full'] },
  ])('$name', async ({ choose, encode, write, writes, toasts }) => {
    const { exporter, f } = exporterWith({ encode, steps: steps(choose, write) });
    await expect(exporter.beginSave()).resolves.toBeUndefined();
    expect(f.steps.filter((c) => c.startsWith('write'))).toHaveLength(writes);
    expect(f.toasts).toEqual(toasts);
  });
});

describe('copy', () => {
  it('is false and does nothing without a picture', async () => {
    const { exporter, f } = exporterWith({ picture: false });
    expect(await exporter.copyToClipboard()).toBe(false);
    expect(f).toEqual({ toasts: [], encodes: [], saves: [], steps: [], copies: [], clipboard: [], pngRects: [] });
  });

  it('through the host: the visible part as PNG, as picture and file', async () => {
    const { exporter, f } = exporterWith();
    expect(await exporter.copyToClipboard()).toBe(true);
    expect(f.encodes).toEqual([{ rect: { x: 10, y: 20, w: 120, h: 80 }, encoding: { mime: 'image/png', quality: undefined }, hostEncoder }]);
    expect(f.copies).toEqual(['encoded']);
    expect(f.clipboard).toEqual([]);
    expect(f.toasts).toEqual(['Скопировано: видимая область 120×80px (изображение + PNG для рабочего стола)']);
  });

  it("in a browser: the web view's PNG of the visible part on the clipboard", async () => {
    const { exporter, f } = exporterWith({ copy: null });
    expect(await exporter.copyToClipboard()).toBe(true);
    expect(f.pngRects).toEqual([{ x: 10, y: 20, w: 120, h: 80 }]);
    expect(f.clipboard).toEqual([png]);
    expect(f.encodes).toEqual([]);
    expect(f.toasts).toEqual(['Скопировано: видимая область 120×80px']);
  });

  it.each([
    { name: 'the host refuses', setup: { copy: () => Promise.reject('clipboard owner gone') }, text: 'clipboard owner gone' },
    { name: 'no PNG for the host', setup: { encode: async () => null }, text: 'не удалось сформировать PNG' },
    { name: 'no PNG in a browser', setup: { copy: null, canvasPng: async () => null }, text: 'не удалось сформировать PNG' },
    { name: 'the browser refuses', setup: { copy: null, writeClipboard: () => Promise.reject(new Error('Document is not focused.')) }, text: 'Document is not focused.' },
  ])('$name: false, and the message says why', async ({ setup, text }) => {
    const { exporter, f } = exporterWith(setup as Setup);
    expect(await exporter.copyToClipboard()).toBe(false);
    expect(f.toasts).toEqual(['Буфер: ' + text]);
  });
});

describe('PNG of a rectangle', () => {
  it('is the web view PNG of that part of the exported drawing', async () => {
    const { exporter, f } = exporterWith();
    await expect(exporter.renderRectToPng({ x: 1, y: 2, w: 3, h: 4 })).resolves.toBe(png);
    expect(f.pngRects).toEqual([{ x: 1, y: 2, w: 3, h: 4 }]);
  });

  it.each([
    { name: 'the encoder yields nothing', setup: { canvasPng: async () => null } },
    { name: 'there is no picture', setup: { picture: false } },
  ])('rejects when $name', async ({ setup }) => {
    const { exporter } = exporterWith(setup as Setup);
    await expect(exporter.renderRectToPng({ x: 0, y: 0, w: 1, h: 1 })).rejects.toThrow(new Error('не удалось сформировать PNG'));
  });
});

it.each([
  { withFile: true, text: 'Скопировано: видимая область 1920×1080px (изображение + PNG для рабочего стола)' },
  { withFile: false, text: 'Скопировано: видимая область 1920×1080px' },
])('the copy toast with the file form $withFile', ({ withFile, text }) => {
  expect(copiedText(1920, 1080, withFile)).toBe(text);
});

describe('after a capture', () => {
  const saved: Partial<PageActions> = {
    copyToClipboard: actions.copyToClipboard,
    saveImage: actions.saveImage,
    addToHistory: actions.addToHistory,
  };
  afterEach(() => {
    provideActions(saved);
    useAfterCapturePrefs(() => ({ autoCopy: false, afterCapture: 'editor' }));
  });

  /**
   * Page actions that log their start and end; the copy ends only when `copyDone` resolves.
   * The history is logged with the picture it got.
   */
  function logActions(copyDone: Promise<void> = Promise.resolve()) {
    const log: string[] = [];
    provideActions({
      addToHistory: (picture) => { log.push(`history ${picture}`); },
      copyToClipboard: async () => { log.push('copy'); await copyDone; log.push('copied'); },
      saveImage: async () => { log.push('save'); },
    });
    return log;
  }

  it.each([
    { autoCopy: false, afterCapture: 'editor', want: ['history picture'] },
    { autoCopy: true, afterCapture: 'editor', want: ['history picture', 'copy', 'copied'] },
    { autoCopy: false, afterCapture: 'copy', want: ['history picture', 'copy', 'copied'] },
    { autoCopy: true, afterCapture: 'copy', want: ['history picture', 'copy', 'copied'] },
    { autoCopy: false, afterCapture: 'save', want: ['history picture', 'save'] },
    { autoCopy: true, afterCapture: 'save', want: ['history picture', 'copy', 'copied', 'save'] },
    // Stored settings are not validated: only a real true turns the copy on.
    { autoCopy: 'true', afterCapture: 'editor', want: ['history picture'] },
  ])('autoCopy $autoCopy, then "$afterCapture": $want', async ({ autoCopy, afterCapture, want }) => {
    const log = logActions();
    useAfterCapturePrefs(() => ({ autoCopy, afterCapture }));
    await runAfterCaptureActions('picture');
    expect(log).toEqual(want);
  });

  it('waits for the copy before starting the save', async () => {
    const copy = deferred<void>();
    const log = logActions(copy.promise);
    useAfterCapturePrefs(() => ({ autoCopy: true, afterCapture: 'save' }));
    const run = runAfterCaptureActions('picture');
    await flush();
    expect(log).toEqual(['history picture', 'copy']);
    copy.resolve();
    await run;
    expect(log).toEqual(['history picture', 'copy', 'copied', 'save']);
  });

  it('answers whether the copy went through, and saves either way', async () => {
    for (const outcome of [true, false]) {
      const log: string[] = [];
      provideActions({
        addToHistory: () => {},
        copyToClipboard: async () => { log.push('copy'); return outcome; },
        saveImage: async () => { log.push('save'); },
      });
      useAfterCapturePrefs(() => ({ autoCopy: true, afterCapture: 'save' }));
      expect(await runAfterCaptureActions('picture')).toBe(outcome);
      expect(log).toEqual(['copy', 'save']);
    }
  });

  it('never fails, even when an action throws', async () => {
    provideActions({ copyToClipboard: () => Promise.reject(new Error('broken')) });
    useAfterCapturePrefs(() => ({ autoCopy: true, afterCapture: 'editor' }));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    // Nothing was reported by the copy itself, so the capture's own message may follow.
    await expect(runAfterCaptureActions('picture')).resolves.toBe(true);
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
  });
});
