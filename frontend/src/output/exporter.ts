// The page's two ways of getting the picture out: save it as a file and copy it to the
// clipboard. Both take the document without the selection frame (see exportCanvas.ts)
// and hand the pixels to the desktop program's encoder when it offers one, the canvas's
// otherwise. Everything that touches the page or the host comes in through `ExporterDeps`,
// so the steps and their messages can be checked with fakes; index.ts makes the page's one.
import { errorText } from '../host/bridge';
import { PNG, type CanvasPart, type Encoding, type PixelEncoder } from '../picture/encode';
import { exportFormat, proposedFileName } from './formats';
import { copiedText } from './copiedText';
import { wholeCanvas, type ExportRect } from './visibleRect';

export const SAVED = 'Файл сохранён';
export const SAVE_FAILED = 'Не удалось сохранить: ';
export const CLIPBOARD_FAILED = 'Буфер: ';
export const NO_PNG = 'не удалось сформировать PNG';

/** The settings a save reads, as stored (not validated). */
export interface ExportPrefs {
  format: string;
  quality: number;
  nameTemplate: string;
}

/**
 * A save in two steps: `choose` shows the dialog and answers a ticket for the chosen file
 * (empty on cancel), `write` writes the encoded picture for a ticket and answers the path.
 */
export interface SaveSteps {
  choose(suggestedName: string): Promise<string>;
  write(ticket: string, base64: string): Promise<string>;
}

/** The host's operations an export uses, looked up at each use: undefined when not offered. */
export interface ExportHost {
  encoder(): PixelEncoder | undefined;
  saveImage(): ((base64: string, suggestedName: string) => Promise<string>) | undefined;
  /** The two-step save, when the host offers both steps. */
  saveSteps(): SaveSteps | undefined;
  copyPng(): ((pngBase64: string) => Promise<unknown>) | undefined;
}

export interface ExporterDeps {
  hasPicture(): boolean;
  /**
   * A canvas holding the document as exported, to be read at once: the editor's own where it
   * shows just that, else one of its own; null without a picture.
   */
  draw(): HTMLCanvasElement | null;
  /** The part of the canvas the user sees, in canvas pixels: what a copy takes. */
  visibleRect(): ExportRect;
  prefs(): ExportPrefs;
  host: ExportHost;
  /** A part of a canvas as base64 of `encoding`, through `hostEncoder` when given; null when nothing could. */
  encode(part: CanvasPart, encoding: Encoding, hostEncoder?: PixelEncoder): Promise<string | null>;
  /** The web view's own PNG of a part of a canvas; null when it yields none. */
  canvasPng(part: CanvasPart): Promise<Blob | null>;
  /** Puts a PNG on the clipboard through the web view (outside the desktop program). */
  writeClipboard(png: Blob): Promise<void>;
  toast(text: string): void;
  now(): Date;
}

export interface Exporter {
  /** A PNG of `rect` of the picture as exported; rejects when the encoder yields none. */
  renderRectToPng(rect: ExportRect): Promise<Blob>;
  /**
   * Starts a save of the whole picture and returns before the dialog is asked for: the
   * encoding is asked for at once when the dialog waits for the bytes, in a later task when
   * the dialog opens first. The capture flow relies on this: its "done" message shows
   * before the save dialog opens.
   */
  saveImage(): Promise<void>;
  /** Starts a save like `saveImage` and returns the save's end instead; never rejects. */
  beginSave(): Promise<void>;
  /** Copies the visible part of the picture; true when it reached the clipboard. */
  copyToClipboard(): Promise<boolean>;
}

/** Resolves in a later task, after everything queued until now (messages, host calls). */
function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

export function createExporter(deps: ExporterDeps): Exporter {
  async function renderRectToPng(rect: ExportRect): Promise<Blob> {
    const canvas = deps.draw();
    const blob = canvas ? await deps.canvasPng({ canvas, rect }) : null;
    if (!blob) throw new Error(NO_PNG);
    return blob;
  }

  /** What a save writes: the format from the settings and the name proposed for it. */
  function savePlan(): { encoding: Encoding; name: string } {
    const prefs = deps.prefs();
    const format = exportFormat(prefs.format, prefs.quality);
    // The name carries the time the save was asked for, not the time the dialog opens.
    return { encoding: { mime: format.mime, quality: format.quality }, name: proposedFileName(prefs.nameTemplate, format, deps.now()) };
  }

  /** Draws the whole picture for export and starts its encoding; never throws. */
  function encodeWhole(encoding: Encoding): Promise<string | null> {
    try {
      const canvas = deps.draw();
      if (!canvas) return Promise.resolve(null);
      return deps.encode({ canvas, rect: wholeCanvas(canvas.width, canvas.height) }, encoding, deps.host.encoder());
    } catch (e) {
      return Promise.reject(e);
    }
  }

  /** Through SaveImage: the encoding first, then the dialog and the write in one call. */
  async function saveInOneStep(save: (base64: string, name: string) => Promise<string>): Promise<void> {
    const { encoding, name } = savePlan();
    // The encoder is asked for before this returns its promise (see saveImage).
    const encoded = encodeWhole(encoding);
    try {
      const base64 = await encoded;
      if (!base64) return;
      const path = await save(base64, name);
      // An empty path is a cancelled dialog: nothing to say.
      if (path) deps.toast(SAVED);
    } catch (e) {
      deps.toast(SAVE_FAILED + errorText(e));
    }
  }

  /**
   * Through the two steps: the dialog is asked for first and the picture is drawn and
   * encoded while it is open; the bytes are written once both are there. A cancelled dialog
   * drops the encoding's result.
   */
  async function saveInSteps(steps: SaveSteps): Promise<void> {
    const { encoding, name } = savePlan();
    // The caller's own messages go first (see saveImage): the dialog is asked for in a
    // later task.
    await nextTask();
    const ticket = steps.choose(name);
    // A dialog that fails at once is answered below, after the encoding has started; until
    // then its rejection must not count as unhandled.
    ticket.catch(() => undefined);
    // The request leaves the page only once this task ends; drawing and reading the picture
    // take a while, so they wait for the next one.
    await nextTask();
    const encoded = encodeWhole(encoding);
    // Whatever the dialog answers, the encoding's failure is handled here and nowhere else.
    const outcome = encoded.then(
      (base64) => ({ base64, failure: null as unknown }),
      (failure: unknown) => ({ base64: null, failure: failure ?? new Error('encoding failed') }),
    );
    try {
      const chosen = await ticket;
      if (!chosen) return;
      const { base64, failure } = await outcome;
      if (failure !== null) throw failure;
      if (!base64) return;
      const path = await steps.write(chosen, base64);
      if (path) deps.toast(SAVED);
    } catch (e) {
      deps.toast(SAVE_FAILED + errorText(e));
    }
  }

  function beginSave(): Promise<void> {
    if (!deps.hasPicture()) return Promise.resolve();
    const steps = deps.host.saveSteps();
    if (steps) return saveInSteps(steps);
    const save = deps.host.saveImage();
    // Without a way to write the file the picture is still encoded, as the page always did.
    return save ? saveInOneStep(save) : saveInOneStep(async () => '');
  }

  async function saveImage(): Promise<void> {
    void beginSave();
  }

  /** Through the host: the program puts the PNG on the clipboard as picture and as file. */
  async function copyThroughHost(copy: (pngBase64: string) => Promise<unknown>, rect: ExportRect): Promise<void> {
    const canvas = deps.draw();
    const base64 = canvas ? await deps.encode({ canvas, rect }, PNG, deps.host.encoder()) : null;
    if (!base64) throw new Error(NO_PNG);
    await copy(base64);
  }

  async function copyToClipboard(): Promise<boolean> {
    if (!deps.hasPicture()) return false;
    const rect = deps.visibleRect();
    try {
      const copy = deps.host.copyPng();
      if (copy) {
        await copyThroughHost(copy, rect);
        deps.toast(copiedText(rect.w, rect.h, true));
      } else {
        // Outside the desktop program the web view's own PNG goes on its clipboard.
        await deps.writeClipboard(await renderRectToPng(rect));
        deps.toast(copiedText(rect.w, rect.h, false));
      }
      return true;
    } catch (e) {
      deps.toast(CLIPBOARD_FAILED + errorText(e));
      return false;
    }
  }

  return { renderRectToPng, saveImage, beginSave, copyToClipboard };
}
