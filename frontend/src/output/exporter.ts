// The page's two ways of getting the picture out: save it as a file and copy it to the
// clipboard. Both draw the document afresh without the selection frame (see exportCanvas.ts)
// and hand the pixels to the desktop program's encoder when it offers one, the canvas's
// otherwise. Everything that touches the page or the host comes in through `ExporterDeps`,
// so the steps and their messages can be checked with fakes; index.ts makes the page's one.
import { errorText } from '../host/bridge';
import { PNG, type CanvasPart, type Encoding, type PixelEncoder } from '../picture/encode';
import { exportFormat, proposedFileName } from './formats';
import { pixelSizeText } from './sizeText';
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
  /** The document drawn for export on a canvas of its own; null without a picture. */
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
   * Starts a save of the whole picture and returns once its encoding has been asked for;
   * the rest (the dialog, the message) goes on after. The capture flow relies on this: its
   * "done" message shows before the save dialog opens.
   */
  saveImage(): Promise<void>;
  /** Starts a save like `saveImage` and returns the save's end instead; never rejects. */
  beginSave(): Promise<void>;
  /** Copies the visible part of the picture; true when it reached the clipboard. */
  copyToClipboard(): Promise<boolean>;
}

export function createExporter(deps: ExporterDeps): Exporter {
  async function renderRectToPng(rect: ExportRect): Promise<Blob> {
    const canvas = deps.draw();
    const blob = canvas ? await deps.canvasPng({ canvas, rect }) : null;
    if (!blob) throw new Error(NO_PNG);
    return blob;
  }

  /** Everything after the encoding was asked for: the dialog and its outcome. */
  async function finishSave(encoded: Promise<string | null>, name: string): Promise<void> {
    const steps = deps.host.saveSteps();
    if (steps) return finishSaveInSteps(steps, encoded, name);
    try {
      const base64 = await encoded;
      if (!base64) return;
      const save = deps.host.saveImage();
      if (!save) return;
      const path = await save(base64, name);
      // An empty path is a cancelled dialog: nothing to say.
      if (path) deps.toast(SAVED);
    } catch (e) {
      deps.toast(SAVE_FAILED + errorText(e));
    }
  }

  /**
   * The dialog opens while the picture is still being encoded; the bytes are written once
   * both are there. A cancelled dialog drops the encoding's result.
   */
  async function finishSaveInSteps(steps: SaveSteps, encoded: Promise<string | null>, name: string): Promise<void> {
    // Whatever the dialog answers, the encoding's failure is handled here and nowhere else.
    const outcome = encoded.then(
      (base64) => ({ base64, failure: null as unknown }),
      (failure: unknown) => ({ base64: null, failure: failure ?? new Error('encoding failed') }),
    );
    try {
      // The caller's own messages go first (see saveImage): the dialog is asked for in a
      // later task.
      await new Promise((resolve) => setTimeout(resolve, 0));
      const ticket = await steps.choose(name);
      if (!ticket) return;
      const { base64, failure } = await outcome;
      if (failure !== null) throw failure;
      if (!base64) return;
      const path = await steps.write(ticket, base64);
      if (path) deps.toast(SAVED);
    } catch (e) {
      deps.toast(SAVE_FAILED + errorText(e));
    }
  }

  function beginSave(): Promise<void> {
    const canvas = deps.draw();
    if (!canvas) return Promise.resolve();
    const prefs = deps.prefs();
    const format = exportFormat(prefs.format, prefs.quality);
    // The name carries the time the save was asked for, not the time the dialog opens.
    const name = proposedFileName(prefs.nameTemplate, format, deps.now());
    let encoded: Promise<string | null>;
    try {
      // The encoder is called here, before this function returns (see saveImage).
      const encoding = { mime: format.mime, quality: format.quality };
      encoded = deps.encode({ canvas, rect: wholeCanvas(canvas.width, canvas.height) }, encoding, deps.host.encoder());
    } catch (e) {
      encoded = Promise.reject(e);
    }
    return finishSave(encoded, name);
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
    const size = pixelSizeText(rect.w, rect.h);
    try {
      const copy = deps.host.copyPng();
      if (copy) {
        await copyThroughHost(copy, rect);
        deps.toast(`${size} (изображение + PNG для рабочего стола)`);
      } else {
        // Outside the desktop program the web view's own PNG goes on its clipboard.
        await deps.writeClipboard(await renderRectToPng(rect));
        deps.toast(size);
      }
      return true;
    } catch (e) {
      deps.toast(CLIPBOARD_FAILED + errorText(e));
      return false;
    }
  }

  return { renderRectToPng, saveImage, beginSave, copyToClipboard };
}
