// A canvas keeps its pixels premultiplied by alpha; getImageData hands them out divided back,
// rounded the browser's way. To give exactly getImageData's bytes from a canvas's own bytes,
// that rounding is learnt from getImageData itself over every pair of alpha and
// premultiplied value (readback.ts reads one picture both ways), never assumed.
// Pure arithmetic on byte arrays, so it can be checked without a browser.

/** The order of the four bytes of a pixel as the canvas holds them. */
export type ByteOrder = 'BGRA' | 'RGBA';

/**
 * What getImageData gives for each alpha a and premultiplied value v: at a × 256 + v,
 * KNOWN | the value; 0 where the pair was never seen.
 */
export type UnpremultiplyTable = Uint16Array;

const KNOWN = 0x100;

/** The side of the square picture the table is learnt from. */
export const CALIBRATION_SIDE = 256;

/**
 * The picture the table is learnt from, as RGBA bytes to put on a canvas: every alpha with
 * every colour value. Red runs 0…255 along a row, green the other way, blue in another
 * order; alpha is the row. Each alpha a premultiplies these into every value 0…a.
 */
export function calibrationPixels(): Uint8ClampedArray<ArrayBuffer> {
  const d = new Uint8ClampedArray(CALIBRATION_SIDE * CALIBRATION_SIDE * 4);
  for (let a = 0; a < 256; a++) {
    for (let v = 0; v < 256; v++) {
      const i = (a * 256 + v) * 4;
      d[i] = v;
      d[i + 1] = 255 - v;
      d[i + 2] = (v * 167 + 13) & 255;
      d[i + 3] = a;
    }
  }
  return d;
}

/** The byte offsets of red and blue in a pixel of `order`; green and alpha are 1 and 3 in both. */
function redBlue(order: ByteOrder): [number, number] {
  return order === 'BGRA' ? [2, 0] : [0, 2];
}

/**
 * Learns the table from one picture read both ways: `raw` as the canvas holds it, in
 * `order`, and `read` as getImageData gives it. Null when the two ways do not fit a rule of
 * one value per channel and alpha (a conversion that mixes channels), when they disagree on
 * alpha, when opaque pixels do not come out as they are, or when some value 0…a of some
 * alpha a was not seen: the table then cannot stand in for getImageData.
 */
export function learnUnpremultiply(raw: Uint8Array, read: Uint8ClampedArray, order: ByteOrder): UnpremultiplyTable | null {
  if (raw.length !== read.length || raw.length % 4 !== 0) return null;
  const [red, blue] = redBlue(order);
  const table = new Uint16Array(256 * 256);
  for (let i = 0; i < raw.length; i += 4) {
    const a = raw[i + 3];
    if (read[i + 3] !== a) return null;
    const pairs: Array<[number, number]> = [[raw[i + red], read[i]], [raw[i + 1], read[i + 1]], [raw[i + blue], read[i + 2]]];
    for (const [premultiplied, value] of pairs) {
      const at = (a << 8) | premultiplied;
      const entry = KNOWN | value;
      if (table[at] !== 0 && table[at] !== entry) return null;
      table[at] = entry;
    }
  }
  for (let a = 0; a < 256; a++) {
    for (let v = 0; v <= a; v++) if (table[(a << 8) | v] === 0) return null;
  }
  for (let v = 0; v < 256; v++) if (table[(255 << 8) | v] !== (KNOWN | v)) return null;
  return table;
}

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/**
 * Turns `bytes` (whole pixels in `order`, premultiplied, as the canvas holds them) into
 * getImageData's bytes in place. False when a pixel holds a pair the table does not know;
 * the bytes are then partly converted and of no use.
 */
export function unpremultiplyInPlace(bytes: Uint8Array | Uint8ClampedArray, order: ByteOrder, table: UnpremultiplyTable): boolean {
  if (bytes.byteOffset % 4 !== 0 || bytes.length % 4 !== 0) return false;
  if (!littleEndian) return unpremultiplyBytes(bytes, order, table);
  // A pixel read as one little-endian number holds byte 0 in its lowest 8 bits and alpha in
  // its highest. Nearly every pixel of a screenshot is opaque: only its red and blue change
  // places, or nothing at all.
  const pixels = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
  const swap = order === 'BGRA';
  for (let i = 0, n = pixels.length; i < n; i++) {
    const p = pixels[i];
    const a = p >>> 24;
    if (a === 255) {
      if (swap) pixels[i] = (p & 0xff00ff00) | ((p >>> 16) & 0xff) | ((p & 0xff) << 16);
      continue;
    }
    const row = a << 8;
    const low = table[row | (p & 0xff)];
    const green = table[row | ((p >>> 8) & 0xff)];
    const high = table[row | ((p >>> 16) & 0xff)];
    if ((low & green & high & KNOWN) === 0) return false;
    const r = swap ? high : low;
    const b = swap ? low : high;
    pixels[i] = (a << 24) | ((b & 0xff) << 16) | ((green & 0xff) << 8) | (r & 0xff);
  }
  return true;
}

/** The same, a byte at a time, for a machine that stores numbers the other way round. */
function unpremultiplyBytes(bytes: Uint8Array | Uint8ClampedArray, order: ByteOrder, table: UnpremultiplyTable): boolean {
  const [red, blue] = redBlue(order);
  for (let i = 0; i < bytes.length; i += 4) {
    const row = bytes[i + 3] << 8;
    const r = table[row | bytes[i + red]];
    const g = table[row | bytes[i + 1]];
    const b = table[row | bytes[i + blue]];
    if ((r & g & b & KNOWN) === 0) return false;
    bytes[i] = r & 0xff;
    bytes[i + 1] = g & 0xff;
    bytes[i + 2] = b & 0xff;
  }
  return true;
}
