// Pictures as the page passes them around: the host hands over PNG bytes as base64 text
// (a "capture image text"); the page shows and decodes them through data addresses, and
// cuts parts out of decoded pictures and drawn canvases.
import type { Box } from '../geometry/shapes';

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

/** Decodes a capture image text; null when it does not decode. */
export function decodeCapture(base64: string): Promise<HTMLImageElement | null> {
  return decodePicture(pngAddress(base64)).catch(() => null);
}

/** The capture image text of a part of a decoded picture, pixel for pixel. */
export function cutPicture(img: CanvasImageSource, r: { x: number; y: number; width: number; height: number }): string {
  const canvas = document.createElement('canvas');
  canvas.width = r.width;
  canvas.height = r.height;
  canvas.getContext('2d')?.drawImage(img, r.x, r.y, r.width, r.height, 0, 0, r.width, r.height);
  return base64OfAddress(canvas.toDataURL('image/png'));
}

/**
 * Cuts a drawn canvas down to `r` in place and returns the PNG address of what is left.
 * Pixels beyond the canvas's edges read as transparent.
 */
export function cutCanvas(canvas: HTMLCanvasElement, ctx: CanvasRenderingContext2D, r: Box): string {
  const pixels = ctx.getImageData(r.x, r.y, r.w, r.h);
  canvas.width = r.w;
  canvas.height = r.h;
  ctx.putImageData(pixels, 0, 0);
  return canvas.toDataURL('image/png');
}
