// Which changes a blur's tile key follows: the picture, the blur itself and whatever may
// paint into its area beneath it, blurs beneath it through their own keys.
import { describe, expect, it } from 'vitest';
import type { MeasureText } from '../../src/geometry/shapeGeometry';
import type { Shape } from '../../src/geometry/shapes';
import { blurKeys, shapeText } from '../../src/render/blurTiles';
import { inkBounds } from '../../src/render/ink';

const measure: MeasureText = (_s, line) => line.length * 10;

const blur = (id: number, x: number, y: number, w: number, h: number, strength = 4): Shape =>
  ({ id, type: 'blur', x, y, w, h, strength });
const rect = (id: number, x: number, y: number, w: number, h: number, lw = 4): Shape =>
  ({ id, type: 'rect', x, y, w, h, color: '#ff4d4f', lw, fill: false, opacity: 100 });

const keysOf = (shapes: Shape[], picture = 'p'): string[] =>
  blurKeys(shapes, shapes.map(shapeText), shapes.map((s) => inkBounds(s, measure)), picture);

/** The key of the blur at `index` in `shapes`, over picture `picture`. */
function keyOf(shapes: Shape[], index: number, picture = 'p1:400x300'): string {
  return keysOf(shapes, picture)[index];
}

describe('blur tile keys', () => {
  // The document: a rectangle R, blur B1 at (100, 100, 100 × 100), a rectangle above it.
  const base = (): Shape[] => [rect(1, 120, 120, 40, 40), blur(2, 100, 100, 100, 100), rect(3, 130, 130, 20, 20)];

  // What changes, the change, whether B1's key follows it.
  const cases: Array<{ what: string; change: (d: Shape[]) => void; follows: boolean }> = [
    { what: 'R moved inside the blur', change: (d) => { (d[0] as { x: number }).x += 5; }, follows: true },
    { what: 'R recoloured', change: (d) => { (d[0] as { color: string }).color = '#000'; }, follows: true },
    { what: 'R moved away, out of reach', change: (d) => { (d[0] as { x: number }).x = 300; }, follows: true },
    { what: 'the blur moved', change: (d) => { (d[1] as { x: number }).x += 1; }, follows: true },
    { what: 'the blur made stronger', change: (d) => { (d[1] as { strength: number }).strength = 9; }, follows: true },
    { what: 'the rectangle above it moved', change: (d) => { (d[2] as { x: number }).x += 5; }, follows: false },
    { what: 'a far rectangle beneath added', change: (d) => { d.unshift(rect(4, 300, 10, 20, 20)); }, follows: false },
    // Its stroke, 20 wide, reaches 10 pixels beyond the box: into the blur.
    { what: 'a thick rectangle beneath whose stroke reaches in', change: (d) => { d.unshift(rect(4, 40, 100, 50, 50, 20)); }, follows: true },
    { what: 'a rectangle beneath with a size that is not a number', change: (d) => { d.unshift(rect(4, 300, 10, 20, NaN)); }, follows: true },
  ];
  it.each(cases)('$what: the key follows: $follows', ({ change, follows }) => {
    const before = base();
    const after = base();
    change(after);
    const i = after.findIndex((s) => s.type === 'blur');
    expect(keyOf(after, i) !== keyOf(before, 1)).toBe(follows);
  });

  it('follows the picture and its size', () => {
    const d = base();
    expect(keyOf(d, 1, 'p2:400x300')).not.toBe(keyOf(d, 1, 'p1:400x300'));
    expect(keyOf(d, 1, 'p1:400x301')).not.toBe(keyOf(d, 1, 'p1:400x300'));
  });

  it('follows a change under a blur beneath it that its own area does not reach', () => {
    // B1 (100..200) lies beneath B2 (195..300). R is under B1 near B2's edge but outside B2:
    // B1's pixelation spreads a block's first pixel over the block, so R's colour can reach
    // B2's area through B1.
    const doc = (): Shape[] => [rect(1, 180, 150, 8, 8, 2), blur(2, 100, 100, 100, 100, 8), blur(3, 195, 100, 105, 100)];
    const a = doc();
    const b = doc();
    (b[0] as { color: string }).color = '#123456';
    expect(keyOf(b, 2)).not.toBe(keyOf(a, 2));
  });

  it('gives shapes other than blurs no key', () => {
    expect(keysOf(base()).map((k) => k !== '')).toEqual([false, true, false]);
  });
});

describe('shapeText', () => {
  it('tells numbers that JSON writes alike apart: NaN, infinities and null draw differently', () => {
    const texts = [NaN, Infinity, -Infinity, null].map((x) => shapeText({ ...rect(1, 0, 0, 5, 5), x } as unknown as Shape));
    expect(new Set(texts).size).toBe(4);
  });
});
