// The capture flow: hide the program, photograph the displays, let the user choose a display
// and a mode, and load the result into the editor.
import { callHost, errorText, hasHostOp, hostOp } from '../host/bridge';
import type { Monitor } from '../host/types';
import type { PageEditor } from '../editor';
import { encodeCanvasPart, PNG } from '../picture/encode';
import { holdPicture, releasePicture } from '../picture/held';
import { pngAddress } from '../picture/picture';
import { actions } from '../base/actions';
import { setStatus } from '../base/status';
import { showToast } from '../base/toast';
import { runAfterCaptureActions } from './after';
import { endPermissionQuestion, explainedRefusal } from './permission';
import { chooseCaptureMode, type CaptureMode } from './mode';
import { showMonitorPicker } from './picker';
import { selectRegion, WHOLE_DISPLAY, type RegionChoice } from './region';

export const DESKTOP_ONLY = 'Захват экрана доступен только в настольной программе Quorvane (Qt WebEngine)';
export const CANCELLED = 'Захват отменён';
export const NO_MONITORS = 'Мониторы не найдены';
export const DONE = 'Снимок готов';
export const ERROR_PREFIX = 'Ошибка: ';
export const NOT_ENCODED = 'снимок не удалось закодировать в PNG';

/** Wait after asking the host to hide the window when it cannot say when it is gone. */
const FALLBACK_HIDE_MS = 400;
/** Between loading the picture and showing the window again. */
const SETTLE_MS = 1200;

const sleep = (ms: number): Promise<void> => new Promise((r) => setTimeout(r, ms));

/** Display index → its capture image text, or "" when its capture failed. */
export const monitorShots = new Map<number, string>();

export async function startCapture(editor: PageEditor): Promise<void> {
  if (!hasHostOp('ListMonitors')) {
    showToast(DESKTOP_ONLY);
    return;
  }
  try {
    if (hasHostOp('PrepareCapture')) {
      await callHost('PrepareCapture');
    } else {
      await callHost('HideToTray');
      await sleep(FALLBACK_HIDE_MS);
    }
    const monitors = await callHost('ListMonitors');
    if (!monitors || monitors.length === 0) {
      await showWindowQuietly();
      showToast(NO_MONITORS);
      return;
    }
    if (monitors.length === 1) {
      let shot: string;
      try {
        shot = (await callHost('CaptureMonitor', 0)) ?? '';
      } finally {
        endPermissionQuestion();
      }
      await callHost('ShowMainWindow');
      const mode = await chooseCaptureMode();
      if (!mode) {
        setStatus(CANCELLED);
        return;
      }
      await completeCapture(editor, 0, shot, mode);
      return;
    }
    await captureAll(monitors);
    endPermissionQuestion();
    await callHost('ShowMainWindow');
    // Every display refused for a refusal the desktop keeps: the picker could only fail again.
    if (![...monitorShots.values()].some(Boolean) && (await explainedRefusal())) return;
    showMonitorPicker(monitors, monitorShots, (index, shot, mode) => {
      completeCapture(editor, index, shot, mode).catch((e: unknown) => showToast(ERROR_PREFIX + errorText(e)));
    });
    setStatus('Выберите экран');
  } catch (e) {
    // The window may still be hidden here; bring it back so the message is seen.
    await showWindowQuietly();
    if (await explainedRefusal()) return;
    showToast(ERROR_PREFIX + errorText(e));
  }
}

/** Every display at once, while the window is hidden; a failed one is kept as "". */
async function captureAll(monitors: Monitor[]): Promise<void> {
  monitorShots.clear();
  await Promise.all(
    monitors.map(async (m) => {
      let shot = '';
      try {
        shot = (await callHost('CaptureMonitor', m.index)) ?? '';
      } catch {
        // The picker shows no thumbnail; choosing the display captures it again.
      }
      monitorShots.set(m.index, shot);
    }),
  );
}

async function showWindowQuietly(): Promise<void> {
  try {
    await callHost('ShowMainWindow');
  } catch {
    // Nothing more to do about it; the toast follows either way.
  }
}

export async function completeCapture(editor: PageEditor, index: number, shot = '', mode: CaptureMode = 'full'): Promise<void> {
  let picture = shot;
  if (!picture) picture = (await callHost('CaptureMonitor', index)) ?? '';
  let cutOut: HTMLCanvasElement | null = null;
  if (mode === 'region') {
    const region = await chooseRegion(index, picture);
    if (region === null) {
      setStatus(CANCELLED);
      return;
    }
    if (region !== WHOLE_DISPLAY) cutOut = region;
  }
  // The capture image text: the shot as taken, or the cut-out's, encoded during the settling
  // pause (the editor already shows the cut-out's pixels; the program's encoder needs tens
  // of milliseconds).
  let text: Promise<string | null>;
  if (cutOut) {
    text = (await showCutOut(editor, cutOut)).text;
  } else {
    await editor.loadPicture(pngAddress(picture));
    text = Promise.resolve(picture);
  }
  await sleep(SETTLE_MS);
  picture = await encodedText(text);
  await callHost('ShowMainWindow');
  actions.captureShown();
  await runAfterCaptureActions(picture);
  showToast(DONE);
}

/** The capture image text once encoded; without one the window comes back and it fails. */
async function encodedText(text: Promise<string | null>): Promise<string> {
  const encoded = await text;
  if (encoded !== null) return encoded;
  await showWindowQuietly();
  throw new Error(NOT_ENCODED);
}

/** Runs the region overlay over `shot`, in the host's region mode when it has one. */
async function chooseRegion(index: number, shot: string): Promise<RegionChoice> {
  let entered = false;
  if (hasHostOp('EnterRegionMode')) {
    try {
      await callHost('EnterRegionMode', index);
      entered = true;
    } catch (e) {
      console.warn('полноэкранный режим выделения:', e);
      await callHost('ShowMainWindow');
    }
  }
  try {
    return await selectRegion(shot);
  } finally {
    if (entered) {
      try {
        await callHost('ExitRegionMode');
      } catch {
        // Leaving the mode never fails on the host; a broken bridge changes nothing here.
      }
    }
  }
}

/**
 * Makes the cut-out the editor's picture as it is, held as pixels (no PNG round trip), then
 * starts encoding it as PNG text through the program's encoder. The pixels are read before
 * this returns, so the editor may release the canvas later without harm.
 */
async function showCutOut(editor: PageEditor, cutOut: HTMLCanvasElement): Promise<{ text: Promise<string | null> }> {
  const address = holdPicture(cutOut);
  try {
    await editor.loadPicture(address);
  } catch (e) {
    releasePicture(address);
    throw e;
  }
  const whole = { x: 0, y: 0, w: cutOut.width, h: cutOut.height };
  const text = encodeCanvasPart({ canvas: cutOut, rect: whole }, PNG, hostOp('EncodePicture')).catch(() => null);
  return { text };
}
