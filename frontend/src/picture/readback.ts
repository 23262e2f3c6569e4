// Pixels out of a canvas at about the cost of a memory copy, exactly as getImageData gives
// them (RGBA, not premultiplied).
//
// In the desktop program's web view (Chromium 102, a canvas in memory: no GPU under the
// program's X servers) getImageData of a whole 3840×2160 canvas takes ~135 ms, whether the
// context asked for willReadFrequently or not, in one call or in strips of 256 rows, on an
// OffscreenCanvas too: ~7× copying the same 33 MB into a new array (~19 ms). A VideoFrame
// made from the canvas hands over the canvas's own bytes, premultiplied B,G,R,A: ~2 ms into
// memory already written once, ~16 ms into a new array; turning them into getImageData's
// bytes here takes ~7–11 ms more (unpremultiply.ts). A whole read: ~14 ms into a kept array,
// ~25 ms into a new one (0.8× and 1.4× the copy).
//
// Each read is noted as a performance measure named READ_BACK, with the rectangle's size and
// the way taken in its detail, for the output benchmark.
import type { Box } from '../geometry/shapes';
import {
  calibrationPixels, learnUnpremultiply, unpremultiplyInPlace, CALIBRATION_SIDE, type ByteOrder, type UnpremultiplyTable,
} from './unpremultiply';

export const READ_BACK = 'read-back';

/** Pixels as getImageData gives them: RGBA rows top to bottom, not premultiplied. */
export interface Pixels {
  data: Uint8ClampedArray<ArrayBuffer>;
  width: number;
  height: number;
}

/** How a read got its pixels: through a video frame, or getImageData where that could not. */
export type ReadWay = 'frame' | 'getImageData';

export interface ReadBackDetail {
  width: number;
  height: number;
  way: ReadWay;
}

/** The way's table once learnt; null until then, and for good where the way cannot be trusted. */
let table: UnpremultiplyTable | null = null;
let learning: Promise<boolean> | null = null;

function byteOrder(format: string | null): ByteOrder | null {
  return format === 'BGRA' || format === 'RGBA' ? format : null;
}

function frameOf(canvas: HTMLCanvasElement, r: Box): VideoFrame | null {
  if (typeof VideoFrame === 'undefined') return null;
  try {
    return new VideoFrame(canvas, { timestamp: 0, visibleRect: { x: r.x, y: r.y, width: r.w, height: r.h } });
  } catch {
    // Outside the canvas, a canvas of size 0, or none the browser makes frames of.
    return null;
  }
}

// Fresh memory is expensive here, as the host measured too (host/platform/big_buffer.h): a
// read into a new 4K array takes ~14 ms more than one into an array written before. The array
// of a read whose bytes are no longer needed (releasePixels) is therefore kept a minute, and
// the next read that fits in it takes it.
const KEEP_SPARE_MS = 60_000;
let spare: ArrayBuffer | null = null;
let spareTimer: ReturnType<typeof setTimeout> | undefined;

function takeArray(bytes: number): Uint8ClampedArray<ArrayBuffer> {
  const kept = spare;
  if (!kept || kept.byteLength < bytes) return new Uint8ClampedArray(bytes);
  spare = null;
  clearTimeout(spareTimer);
  return new Uint8ClampedArray(kept, 0, bytes);
}

/**
 * Hands back the pixels of a read that nobody uses any more, so that a later read may write
 * over them instead of into new memory. Only the larger of two arrays is kept.
 */
export function releasePixels(pixels: Pixels): void {
  const buffer = pixels.data.buffer;
  if (spare && spare.byteLength >= buffer.byteLength) return;
  spare = buffer;
  clearTimeout(spareTimer);
  spareTimer = setTimeout(() => { spare = null; }, KEEP_SPARE_MS);
}

/** The frame's bytes, tightly packed rows in its own order; null when they do not come so. */
async function frameBytes(frame: VideoFrame, w: number, h: number): Promise<Uint8ClampedArray<ArrayBuffer> | null> {
  const data = takeArray(w * h * 4);
  const layout = await frame.copyTo(data);
  return layout.length === 1 && layout[0].offset === 0 && layout[0].stride === w * 4 ? data : null;
}

async function learn(): Promise<boolean> {
  const canvas = document.createElement('canvas');
  canvas.width = CALIBRATION_SIDE;
  canvas.height = CALIBRATION_SIDE;
  // The same kind of canvas as the ones read: every canvas of the page's is kept in memory.
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  if (!ctx) return false;
  ctx.putImageData(new ImageData(calibrationPixels(), CALIBRATION_SIDE, CALIBRATION_SIDE), 0, 0);
  const read = ctx.getImageData(0, 0, CALIBRATION_SIDE, CALIBRATION_SIDE).data;
  const frame = frameOf(canvas, { x: 0, y: 0, w: CALIBRATION_SIDE, h: CALIBRATION_SIDE });
  if (!frame) return false;
  try {
    const order = byteOrder(frame.format);
    const raw = order ? await frameBytes(frame, CALIBRATION_SIDE, CALIBRATION_SIDE) : null;
    table = raw && order ? learnUnpremultiply(new Uint8Array(raw.buffer), read, order) : null;
  } finally {
    frame.close();
  }
  return table !== null;
}

/**
 * Learns the quick way's rounding once (a 256×256 picture read both ways, a few milliseconds),
 * unless that is under way or done; resolves with whether reads take the quick way. Until it
 * has resolved, reads use getImageData.
 */
export function prepareReadBack(): Promise<boolean> {
  learning ??= learn().catch(() => false);
  return learning;
}

function viaImageData(canvas: HTMLCanvasElement, r: Box): Pixels | null {
  const ctx = canvas.getContext('2d');
  if (!ctx) return null;
  try {
    const read = ctx.getImageData(r.x, r.y, r.w, r.h);
    return { data: read.data, width: read.width, height: read.height };
  } catch {
    return null;
  }
}

async function viaFrame(frame: VideoFrame, order: ByteOrder, learnt: UnpremultiplyTable, r: Box): Promise<Pixels | null> {
  try {
    const data = await frameBytes(frame, r.w, r.h);
    return data && unpremultiplyInPlace(data, order, learnt) ? { data, width: r.w, height: r.h } : null;
  } finally {
    frame.close();
  }
}

function noted(start: number, r: Box, way: ReadWay, pixels: Pixels | null): Pixels | null {
  if (pixels) {
    const detail: ReadBackDetail = { width: r.w, height: r.h, way };
    performance.measure(READ_BACK, { start, detail });
  }
  return pixels;
}

/**
 * The pixels of `r` (whole pixels) of `canvas`, exactly as getImageData gives them; null
 * when they cannot be read. The canvas is read as it is at the call; only where the quick way
 * fails halfway (a frame the browser made but cannot copy) is it read again, as it is then.
 */
export async function readPixels(canvas: HTMLCanvasElement, r: Box): Promise<Pixels | null> {
  const start = performance.now();
  const learnt = table;
  const frame = learnt ? frameOf(canvas, r) : null;
  const order = frame ? byteOrder(frame.format) : null;
  if (frame && order && learnt) {
    const pixels = await viaFrame(frame, order, learnt, r).catch(() => null);
    if (pixels) return noted(start, r, 'frame', pixels);
  } else {
    frame?.close();
  }
  return noted(start, r, 'getImageData', viaImageData(canvas, r));
}
