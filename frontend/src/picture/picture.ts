// Pictures as the page passes them around: the host hands over PNG bytes as base64 text
// (a "capture image text"); the page shows and decodes them through data addresses, and
// cuts parts out of decoded pictures and drawn canvases into canvases of their own, which
// it holds under addresses of their own (held.ts) instead of encoding them.
import type { Box } from '../geometry/shapes';
import { heldPicture, isHeldAddress, type HeldPicture } from './held';

/** A picture the page's editor shows: a decoded image or a held canvas. */
export type PagePicture = HTMLImageElement | HeldPicture;

export const PNG_ADDRESS_PREFIX = 'data:image/png;base64,';

/** The data address of a capture image text. */
export function pngAddress(base64: string): string {
  return PNG_ADDRESS_PREFIX + base64;
}

/** The base64 text of a data address (what follows the comma), or "" when it has none. */
export function base64OfAddress(address: string): string {
  const comma = address.indexOf(',');
  return comma < 0 ? '' : address.slice(comma + 1);
}

/** Decodes a picture from an address; rejects when it cannot be decoded or is empty. */
export function decodePicture(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      if (img.naturalWidth > 0 && img.naturalHeight > 0) resolve(img);
      else reject(new Error('empty picture'));
    };
    img.onerror = () => reject(new Error('undecodable picture'));
    img.src = src;
  });
}

/**
 * The picture behind an address: a held canvas as it is, without decoding; any other
 * address decoded. Rejects when it cannot be had.
 */
export function resolvePicture(src: string): Promise<PagePicture> {
  if (!isHeldAddress(src)) return decodePicture(src);
  const held = heldPicture(src);
  return held ? Promise.resolve(held) : Promise.reject(new Error('picture no longer held'));
}

/** Decodes a capture image text; null when it does not decode. */
export function decodeCapture(base64: string): Promise<HTMLImageElement | null> {
  return decodePicture(pngAddress(base64)).catch(() => null);
}

/**
 * A part of a decoded picture, pixel for pixel, on a canvas of its own size. Its pixels are
 * read for the capture image text: the canvas is kept in memory like every canvas the page
 * reads (readback.ts learns its rounding on such a canvas), never on a graphics card.
 */
export function cutPicture(img: CanvasImageSource, r: { x: number; y: number; width: number; height: number }): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = r.width;
  canvas.height = r.height;
  canvas.getContext('2d', { willReadFrequently: true })?.drawImage(img, r.x, r.y, r.width, r.height, 0, 0, r.width, r.height);
  return canvas;
}

/**
 * The part `r` of a drawn canvas, copied onto a canvas of its own size; the drawn canvas is
 * left as it is. Pixels beyond its edges stay transparent. The canvas's own premultiplied
 * values are copied as they are, with nothing read back: the same pixels as reading the part
 * with getImageData and writing it with putImageData, as the PNG route before it did (that
 * round trip gives back every premultiplied value), in a fraction of a millisecond where
 * the reading alone took ~130 ms at 4K.
 */
export function cutCanvas(source: HTMLCanvasElement, r: Box): HTMLCanvasElement {
  const out = document.createElement('canvas');
  out.width = r.w;
  out.height = r.h;
  const ctx = out.getContext('2d', { willReadFrequently: true });
  if (ctx) {
    // Whole pixels onto whole pixels: no sample may fall between two.
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(source, r.x, r.y, r.w, r.h, 0, 0, r.w, r.h);
  }
  return out;
}
