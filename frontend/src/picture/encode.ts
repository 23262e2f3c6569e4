// Turning canvas pixels into the bytes of a picture file, as base64 text. The desktop
// program's own encoder is an order of magnitude faster than the web view's (a 1080p PNG in
// tens of milliseconds instead of seconds) and makes smaller PNGs, so the pixels go there
// when the caller hands in that encoder; the canvas encoder is the fallback.
import type { Box } from '../geometry/shapes';
import { readPixels, releasePixels, type Pixels } from './readback';

/** The host's encoder: RGBA pixels → base64 of the encoded file; rejects with a text. */
export type PixelEncoder = (
  pixels: Uint8ClampedArray,
  width: number,
  height: number,
  mime: string,
  quality: number,
) => Promise<string>;

/** How the pixels are to be encoded; `quality` only counts for the lossy formats. */
export interface Encoding {
  mime: string;
  quality: number | undefined;
}

export const PNG: Encoding = { mime: 'image/png', quality: undefined };

/** A canvas whose pixels can be read back, with the part of it to encode. */
export interface CanvasPart {
  canvas: HTMLCanvasElement;
  rect: Box;
}

/** The bytes of a blob as standard base64 text (RFC 4648 alphabet, padded, one line). */
export function blobToBase64(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    // A data address is "data:<type>;base64,<the bytes>", so the text after the first comma
    // is exactly the bytes' base64, made by the browser instead of a loop over every byte.
    reader.onload = () => {
      const address = String(reader.result ?? '');
      resolve(address.slice(address.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('blob could not be read'));
    reader.readAsDataURL(blob);
  });
}

/** `part` copied 1:1 onto a canvas of its own size (the canvas itself when it is whole). */
export function partCanvas({ canvas, rect }: CanvasPart): HTMLCanvasElement {
  if (rect.x === 0 && rect.y === 0 && rect.w === canvas.width && rect.h === canvas.height) return canvas;
  const out = document.createElement('canvas');
  out.width = rect.w;
  out.height = rect.h;
  out.getContext('2d')?.drawImage(canvas, rect.x, rect.y, rect.w, rect.h, 0, 0, rect.w, rect.h);
  return out;
}

/** The web view's own encoder; null when it produces no blob. */
export function canvasBlob(canvas: HTMLCanvasElement, encoding: Encoding): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob(resolve, encoding.mime, encoding.quality);
    } catch {
      // A tainted or zero-sized canvas throws instead of yielding nothing.
      resolve(null);
    }
  });
}

/** A new canvas holding `pixels`; null where none can be made. */
function canvasOf(pixels: Pixels): HTMLCanvasElement | null {
  try {
    const canvas = document.createElement('canvas');
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    if (!ctx) return null;
    ctx.putImageData(new ImageData(pixels.data, pixels.width, pixels.height), 0, 0);
    return canvas;
  } catch {
    return null;
  }
}

async function viaCanvasEncoder(canvas: HTMLCanvasElement | null, encoding: Encoding): Promise<string | null> {
  const blob = canvas ? await canvasBlob(canvas, encoding) : null;
  return blob ? blobToBase64(blob) : null;
}

/**
 * `part` encoded as `encoding`, as base64; null when nothing could encode it. With a host
 * encoder the pixels go there; should it fail (a format it lacks, a broken connection), the
 * canvas encoder still makes the file from the pixels read, only slower. The canvas is read
 * as it is at the call, never later: it may be the editor's own, which goes on changing.
 */
export async function encodeCanvasPart(
  part: CanvasPart,
  encoding: Encoding,
  hostEncoder?: PixelEncoder,
): Promise<string | null> {
  if (!hostEncoder) return viaCanvasEncoder(partCanvas(part), encoding);
  const pixels = await readPixels(part.canvas, part.rect);
  // Pixels that cannot be read here may still be encoded by the canvas itself.
  if (!pixels) return viaCanvasEncoder(partCanvas(part), encoding);
  try {
    try {
      // The bytes leave the page before the call answers: they may be reused afterwards.
      return await hostEncoder(pixels.data, pixels.width, pixels.height, encoding.mime, encoding.quality ?? 1);
    } catch (e) {
      console.warn('the program could not encode the picture, the page does:', e);
    }
    // Put back, the pixels are the canvas's as they were: getImageData and putImageData give
    // back every premultiplied value.
    return await viaCanvasEncoder(canvasOf(pixels), encoding);
  } finally {
    releasePixels(pixels);
  }
}
