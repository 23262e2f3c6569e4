// Turning a canvas's own premultiplied bytes into getImageData's: the table learnt from the
// calibration picture read both ways, over browsers that round differently, and the cases
// where the table must refuse to stand in for getImageData.
import { describe, expect, it } from 'vitest';
import {
  calibrationPixels, learnUnpremultiply, unpremultiplyInPlace, type ByteOrder,
} from '../../src/picture/unpremultiply';

/** How a browser premultiplies a value on putImageData and divides it back on getImageData. */
interface Rounding {
  name: string;
  premultiply(v: number, a: number): number;
  unpremultiply(c: number, a: number): number;
}

const ROUNDINGS: Rounding[] = [
  {
    name: 'to nearest',
    premultiply: (v, a) => Math.round((v * a) / 255),
    unpremultiply: (c, a) => (a === 0 ? 0 : Math.min(255, Math.round((c * 255) / a))),
  },
  {
    // Not what any browser does as far as is known: a rule the page must learn, not assume.
    name: 'down',
    premultiply: (v, a) => Math.floor((v * a + 127) / 255),
    unpremultiply: (c, a) => (a === 0 ? 0 : Math.min(255, Math.floor((c * 255) / a))),
  },
];

/** What a canvas holds for RGBA bytes `rgba` put on it: premultiplied, in `order`. */
function held(rgba: Uint8ClampedArray, order: ByteOrder, r: Rounding): Uint8Array {
  const out = new Uint8Array(rgba.length);
  for (let i = 0; i < rgba.length; i += 4) {
    const a = rgba[i + 3];
    const [red, green, blue] = [0, 1, 2].map((k) => r.premultiply(rgba[i + k], a));
    out.set(order === 'BGRA' ? [blue, green, red, a] : [red, green, blue, a], i);
  }
  return out;
}

/** What getImageData gives for bytes a canvas holds in `order`. */
function readBack(raw: Uint8Array, order: ByteOrder, r: Rounding): Uint8ClampedArray {
  const out = new Uint8ClampedArray(raw.length);
  for (let i = 0; i < raw.length; i += 4) {
    const a = raw[i + 3];
    const [red, blue] = order === 'BGRA' ? [raw[i + 2], raw[i]] : [raw[i], raw[i + 2]];
    out.set([r.unpremultiply(red, a), r.unpremultiply(raw[i + 1], a), r.unpremultiply(blue, a), a], i);
  }
  return out;
}

/** Pixels of a picture with shapes drawn half-transparent over it: every kind of pixel once. */
function mixedPixels(): Uint8ClampedArray {
  const rgba = new Uint8ClampedArray(4 * 5000);
  for (let i = 0; i < rgba.length; i += 4) {
    const n = i / 4;
    // Opaque, fully transparent and everything between; colours that differ by channel.
    const a = n % 7 === 0 ? 255 : n % 11 === 0 ? 0 : (n * 37) % 256;
    rgba.set([(n * 13) % 256, (n * 101 + 7) % 256, (n * 59 + 200) % 256, a], i);
  }
  return rgba;
}

describe('learning getImageData\'s rounding', () => {
  for (const rounding of ROUNDINGS) {
    for (const order of ['BGRA', 'RGBA'] as ByteOrder[]) {
      it(`rounding ${rounding.name}, bytes ${order}: converted pixels are getImageData's`, () => {
        const raw = held(calibrationPixels(), order, rounding);
        const table = learnUnpremultiply(raw, readBack(raw, order, rounding), order);
        expect(table).not.toBeNull();
        const bytes = held(mixedPixels(), order, rounding);
        const want = readBack(bytes, order, rounding);
        expect(unpremultiplyInPlace(bytes, order, table!)).toBe(true);
        expect(Array.from(bytes)).toEqual(Array.from(want));
      });
    }
  }

  const order: ByteOrder = 'BGRA';
  const [rounding] = ROUNDINGS;
  const raw = () => held(calibrationPixels(), order, rounding);
  const read = (bytes: Uint8Array) => readBack(bytes, order, rounding);

  it.each([
    {
      name: 'alpha read back differently',
      spoil: (_raw: Uint8Array, out: Uint8ClampedArray) => { out[4 * 1000 + 3] ^= 1; },
    },
    {
      // A colour conversion: red read back depends on green too, not on red and alpha alone.
      name: 'a channel mixed into another',
      spoil: (r: Uint8Array, out: Uint8ClampedArray) => {
        for (let i = 0; i < out.length; i += 4) out[i] = Math.min(255, out[i] + (r[i + 1] >> 6));
      },
    },
    {
      name: 'opaque pixels changed',
      spoil: (_raw: Uint8Array, out: Uint8ClampedArray) => {
        const i = (255 * 256 + 100) * 4;
        out[i + 1] = out[i + 1] === 0 ? 1 : out[i + 1] - 1;
      },
    },
    {
      // Every pixel of alpha 200 turned transparent: its values were never seen.
      name: 'some premultiplied value never seen',
      spoil: (r: Uint8Array, out: Uint8ClampedArray) => {
        for (let i = 200 * 256 * 4; i < 201 * 256 * 4; i += 4) {
          r.fill(0, i, i + 4);
          out.fill(0, i, i + 4);
        }
      },
    },
  ])('refuses to stand in for getImageData: $name', ({ spoil }) => {
    const bytes = raw();
    const out = read(bytes);
    spoil(bytes, out);
    expect(learnUnpremultiply(bytes, out, order)).toBeNull();
  });

  it('refuses pictures of different sizes', () => {
    const bytes = raw();
    expect(learnUnpremultiply(bytes, read(bytes).subarray(4), order)).toBeNull();
  });

  it('a pixel the table does not know is refused, not guessed', () => {
    const bytes = raw();
    const table = learnUnpremultiply(bytes, read(bytes), order)!;
    // Premultiplied values above alpha never come out of a canvas, nor into the table.
    const odd = new Uint8Array([10, 20, 200, 100, 5, 5, 5, 255]);
    expect(unpremultiplyInPlace(odd, order, table)).toBe(false);
  });

  it('opaque pixels only change places; fully transparent ones read as zero', () => {
    const bytes = raw();
    const table = learnUnpremultiply(bytes, read(bytes), order)!;
    const pixels = new Uint8Array([1, 2, 3, 255, 0, 0, 0, 0, 250, 128, 7, 255]);
    expect(unpremultiplyInPlace(pixels, order, table)).toBe(true);
    expect(Array.from(pixels)).toEqual([3, 2, 1, 255, 0, 0, 0, 0, 7, 128, 250, 255]);
  });
});
