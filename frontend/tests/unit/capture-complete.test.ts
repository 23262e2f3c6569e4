// The end of a capture without a browser: what the editor is handed, which text the
// after-capture step receives, and in which order. The overlay and the after-capture step
// are replaced by stand-ins; the flow, the held pictures and the encoder helper are real.
import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from 'vitest';
import { completeCapture, DONE, NOT_ENCODED } from '../../src/capture/flow';
import { actions, provideActions } from '../../src/base/actions';
import { LAYOUT_QUIET_MS } from '../../src/base/layout';
import { selectRegion, WHOLE_DISPLAY } from '../../src/capture/region';
import type { PageEditor } from '../../src/editor';
import { pngAddress, resolvePicture } from '../../src/picture/picture';

vi.mock('../../src/capture/region', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../src/capture/region')>()),
  selectRegion: vi.fn(),
}));
// Every function of the after-capture module becomes a stand-in, whatever it is called,
// that notes what it was handed in `passedOn` (only the step the flow calls is handed any)
// and answers `afterAnswer` (whether the copy went through).
vi.mock('../../src/capture/after', async (importOriginal) => {
  const real = await importOriginal<Record<string, unknown>>();
  return Object.fromEntries(Object.keys(real).map((k) => [k, async (...args: unknown[]) => {
    const shared = globalThis as unknown as { passedOn: unknown[][]; log: string[]; afterAnswer: boolean };
    shared.passedOn.push(args);
    shared.log.push('after capture');
    return shared.afterAnswer;
  }]));
});

/** What happened, in order: host calls by name, the editor's load and the step. */
let log: string[] = [];
/** The arguments of each call of the after-capture step. */
let passedOn: unknown[][] = [];

/** A 3×2 canvas stand-in whose pixels read back as 0..23. */
function cutCanvas(): HTMLCanvasElement {
  const data = Uint8ClampedArray.from({ length: 24 }, (_, i) => i);
  return {
    width: 3,
    height: 2,
    getContext: () => ({ getImageData: (_x: number, _y: number, w: number, h: number) => ({ data, width: w, height: h }) }),
  } as unknown as HTMLCanvasElement;
}

function fakeEditor(): PageEditor & { loadPicture: Mock } {
  return {
    loadPicture: vi.fn(async () => { log.push('loadPicture'); }),
  } as unknown as PageEditor & { loadPicture: Mock };
}

/** The page's window: its resize events go through `resizes`. */
let resizes: EventTarget;

function installHost(encode?: (...a: unknown[]) => Promise<string>, shown: () => void = () => {}): Mock | undefined {
  const app: Record<string, unknown> = {
    ShowMainWindow: async () => { log.push('ShowMainWindow'); shown(); return null; },
  };
  const spy = encode ? vi.fn(async (...a: unknown[]) => { log.push('EncodePicture'); return encode(...a); }) : undefined;
  if (spy) app.EncodePicture = spy;
  vi.stubGlobal('window', {
    App: app,
    addEventListener: resizes.addEventListener.bind(resizes),
    removeEventListener: resizes.removeEventListener.bind(resizes),
  });
  return spy;
}

/** The toast and the status line, as the page's elements. */
let shownText: Record<string, { textContent: string; classList: { add(): void; remove(): void } }>;

beforeEach(() => {
  log = [];
  passedOn = [];
  resizes = new EventTarget();
  const element = () => ({ textContent: '', classList: { add: () => {}, remove: () => {} } });
  shownText = { toast: element(), statusMain: element() };
  vi.stubGlobal('log', log);
  vi.stubGlobal('passedOn', passedOn);
  vi.stubGlobal('afterAnswer', true);
  vi.stubGlobal('document', { getElementById: (id: string) => shownText[id] ?? null });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('completing a region capture', () => {
  it('hands the editor the cut-out itself and passes the program\'s PNG text on once the window is back', async () => {
    const canvas = cutCanvas();
    vi.mocked(selectRegion).mockResolvedValue(canvas);
    const encode = installHost(async () => 'PNG of the cut-out');
    const editor = fakeEditor();
    await completeCapture(editor, 0, 'whole display shot', 'region');
    // The editor got an address that resolves to the very canvas, nothing decoded.
    const address = editor.loadPicture.mock.calls[0][0] as string;
    expect(await resolvePicture(address)).toBe(canvas);
    const [pixels, w, h, mime] = encode!.mock.calls[0];
    expect([Array.from(pixels as Uint8ClampedArray), w, h, mime]).toEqual([Array.from({ length: 24 }, (_, i) => i), 3, 2, 'image/png']);
    expect(passedOn).toEqual([['PNG of the cut-out']]);
    expect(log).toEqual(['loadPicture', 'EncodePicture', 'ShowMainWindow', 'after capture']);
  });

  it('passes the whole display on as shot', async () => {
    vi.mocked(selectRegion).mockResolvedValue(WHOLE_DISPLAY);
    const encode = installHost(async () => 'never');
    const editor = fakeEditor();
    await completeCapture(editor, 0, 'the shot', 'region');
    expect(editor.loadPicture.mock.calls).toEqual([[pngAddress('the shot')]]);
    expect(encode!.mock.calls).toEqual([]);
    expect(passedOn).toEqual([['the shot']]);
  });

  it('fails, window shown and nothing passed on, when no encoder can make the PNG', async () => {
    vi.mocked(selectRegion).mockResolvedValue(cutCanvas());
    // The program's encoder fails and the stand-in canvas has no encoder of its own.
    installHost(() => Promise.reject('encoder broke'));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(completeCapture(fakeEditor(), 0, 'the shot', 'region')).rejects.toThrow(NOT_ENCODED);
    expect(log).toEqual(['loadPicture', 'EncodePicture', 'ShowMainWindow']);
    expect(passedOn).toEqual([]);
  });
});

describe('the end of a capture, once the window is back', () => {
  const savedFit = actions.fitView;
  afterEach(() => provideActions({ fitView: savedFit }));

  it('fits the picture to the window again once it has stopped changing size, then the after-capture step', async () => {
    vi.useFakeTimers();
    vi.mocked(selectRegion).mockResolvedValue(WHOLE_DISPLAY);
    provideActions({ fitView: async () => { log.push('fit'); } });
    // The window system resizes the window shown again, twice, 150 ms apart, after the show.
    installHost(undefined, () => {
      for (const at of [50, 200]) setTimeout(() => { log.push('resize'); resizes.dispatchEvent(new Event('resize')); }, at);
    });
    const done = completeCapture(fakeEditor(), 0, 'the shot', 'region');
    await vi.advanceTimersByTimeAsync(2000);
    await done;
    expect(log).toEqual(['loadPicture', 'ShowMainWindow', 'resize', 'resize', 'fit', 'after capture']);
  });

  it('starts the after-capture step a quiet while after the show when the size stays', async () => {
    vi.useFakeTimers();
    vi.mocked(selectRegion).mockResolvedValue(WHOLE_DISPLAY);
    let shownAt = 0;
    installHost(undefined, () => { shownAt = Date.now(); });
    const done = completeCapture(fakeEditor(), 0, 'the shot', 'region');
    await vi.advanceTimersByTimeAsync(2000);
    await done;
    expect(passedOn).toEqual([['the shot']]);
    expect(Date.now() - shownAt).toBeGreaterThanOrEqual(LAYOUT_QUIET_MS);
  });

  it.each([
    { copied: true, toast: DONE },
    // The copy's own toast (its error) stays; the status line tells the capture is done.
    { copied: false, toast: 'the copy\'s error' },
  ])('with the copy going through $copied the toast says "$toast"', async ({ copied, toast }) => {
    vi.useFakeTimers();
    vi.mocked(selectRegion).mockResolvedValue(WHOLE_DISPLAY);
    vi.stubGlobal('afterAnswer', copied);
    installHost();
    shownText.toast.textContent = 'the copy\'s error';
    const done = completeCapture(fakeEditor(), 0, 'the shot', 'region');
    await vi.advanceTimersByTimeAsync(2000);
    await done;
    expect(shownText.toast.textContent).toBe(toast);
    expect(shownText.statusMain.textContent).toBe(copied ? '' : DONE);
  });
});
