import { describe, expect, it } from 'vitest';
import {
  cornerHandleAt, cropRect, displaySize, fitZoom, hitShape, hitTest, moveShape, offsetCopy,
  pagePointToPicture, resizeBox, resizeLine, resizeShape, segmentDistance, setLineEnd, shapeBounds,
  type HandleName, type MeasureText,
} from '../../src/geometry/shapeGeometry';
import type { Shape } from '../../src/geometry/shapes';

// Text is measured as 10 picture pixels per character, so boxes are predictable.
const measure: MeasureText = (_s, line) => line.length * 10;

const rect = (x: number, y: number, w: number, h: number, id = 1): Shape =>
  ({ id, type: 'rect', x, y, w, h, color: '#ff4d4f', lw: 4, fill: false, opacity: 100 });
const ellipse = (x: number, y: number, w: number, h: number): Shape =>
  ({ id: 2, type: 'ellipse', x, y, w, h, color: '#ff4d4f', lw: 4, fill: false, opacity: 100 });
const line = (x1: number, y1: number, x2: number, y2: number, id = 3, type: 'line' | 'arrow' = 'line'): Shape =>
  ({ id, type, x1, y1, x2, y2, color: '#ff4d4f', lw: 4 });
const step = (cx: number, cy: number, r: number): Shape => ({ id: 4, type: 'step', cx, cy, r, n: 1, color: '#ff4d4f' });
const smile = (cx: number, cy: number, r: number): Shape => ({ id: 5, type: 'smile', cx, cy, r, emoji: '😀' });
const text = (x: number, y: number, t: string, fontSize = 16): Shape => ({
  id: 6, type: 'text', x, y, text: t, color: '#ff4d4f', fontSize, fontFamily: 'sans-serif', bold: false, italic: false, underline: false,
});
const marker = (points: Array<[number, number]>, lw = 4): Shape =>
  ({ id: 7, type: 'marker', points, color: '#ff4d4f', lw, opacity: 55 });

describe('segmentDistance', () => {
  it.each([
    { p: [5, 5], a: [0, 0], b: [10, 0], d: 5 },
    { p: [-3, 4], a: [0, 0], b: [10, 0], d: 5 }, // before the first end
    { p: [13, 4], a: [0, 0], b: [10, 0], d: 5 }, // past the second end
    { p: [3, 4], a: [0, 0], b: [0, 0], d: 5 }, // degenerate segment: distance to the end
  ])('$p to $a–$b is $d', ({ p, a, b, d }) => {
    expect(segmentDistance({ x: p[0], y: p[1] }, { x: a[0], y: a[1] }, { x: b[0], y: b[1] })).toBeCloseTo(d);
  });
});

describe('canvasPoint mapping', () => {
  it('maps through the displayed size: a 10×10 picture shown at 80×80', () => {
    const r = { left: 100, top: 50, width: 80, height: 80 };
    expect(pagePointToPicture(100, 50, r, 10, 10)).toEqual({ x: 0, y: 0 });
    expect(pagePointToPicture(140, 90, r, 10, 10)).toEqual({ x: 5, y: 5 });
    expect(pagePointToPicture(176, 58, r, 10, 10)).toEqual({ x: 9.5, y: 1 });
    expect(pagePointToPicture(90, 40, r, 10, 10)).toEqual({ x: -1.25, y: -1.25 }); // outside stays outside
  });
});

describe('shapeBounds', () => {
  it.each([
    { name: 'rect', s: rect(10, 20, 30, 40), box: { x: 10, y: 20, w: 30, h: 40 } },
    { name: 'line, ends in any order', s: line(50, 10, 20, 40), box: { x: 20, y: 10, w: 30, h: 30 } },
    { name: 'step', s: step(100, 100, 14), box: { x: 86, y: 86, w: 28, h: 28 } },
    { name: 'marker with 2×lw margin', s: marker([[10, 10], [30, 50]], 4), box: { x: 2, y: 2, w: 36, h: 56 } },
    { name: 'text: measured width, 1.35 × font size', s: text(5, 6, 'abc', 20), box: { x: 5, y: 6, w: 30, h: 27 } },
    { name: 'text: at least 8 wide and 12 high', s: text(5, 6, '', 8), box: { x: 5, y: 6, w: 8, h: 12 } },
    { name: 'text on two lines: widest line, one more line height', s: text(0, 0, 'ab\nabcd', 16), box: { x: 0, y: 0, w: 40, h: 16 * 1.35 + 20 } },
  ])('$name', ({ s, box }) => {
    const b = shapeBounds(s, measure)!;
    expect(b.x).toBeCloseTo(box.x); expect(b.y).toBeCloseTo(box.y);
    expect(b.w).toBeCloseTo(box.w); expect(b.h).toBeCloseTo(box.h);
  });
});

describe('hitShape', () => {
  const S = 4; // current size: tolerance is max(14, S + 8) = 14
  it.each([
    { name: 'inside an unfilled rect', s: rect(0, 0, 100, 50), p: [50, 25], hit: true },
    { name: 'rect edge included', s: rect(0, 0, 100, 50), p: [100, 50], hit: true },
    { name: 'just outside a rect', s: rect(0, 0, 100, 50), p: [100.5, 25], hit: false },
    { name: 'ellipse centre', s: ellipse(0, 0, 100, 50), p: [50, 25], hit: true },
    { name: 'ellipse box corner, outside the ellipse', s: ellipse(0, 0, 100, 50), p: [3, 3], hit: false },
    { name: 'ellipse rim within 1.05', s: ellipse(0, 0, 100, 100), p: [50 + 50 * Math.SQRT1_2 * 1.02, 50 + 50 * Math.SQRT1_2 * 1.02], hit: true },
    { name: 'ellipse narrower than 2 is never hit', s: ellipse(0, 0, 1.9, 50), p: [0.95, 25], hit: false },
    { name: 'step hit up to r + 4', s: step(0, 0, 14), p: [18, 0], hit: true },
    { name: 'step missed past r + 4', s: step(0, 0, 14), p: [18.1, 0], hit: false },
    { name: 'smile hit up to r + 4', s: smile(0, 0, 16), p: [0, 20], hit: true },
    { name: 'thick line hit only within 14', s: { ...line(0, 0, 100, 0), lw: 30 } as Shape, p: [50, 14], hit: true },
    { name: 'thick line not hit at 15', s: { ...line(0, 0, 100, 0), lw: 30 } as Shape, p: [50, 15], hit: false },
    { name: 'marker near a segment', s: marker([[0, 0], [100, 0], [100, 100]]), p: [110, 50], hit: true },
    { name: 'marker with one point is never hit', s: marker([[0, 0]]), p: [0, 0], hit: false },
    { name: 'text inside its box', s: text(0, 0, 'abcd', 20), p: [39, 26], hit: true },
    { name: 'text outside its box', s: text(0, 0, 'abcd', 20), p: [41, 10], hit: false },
  ])('$name', ({ s, p, hit }) => {
    expect(hitShape({ x: p[0], y: p[1] }, s, S, measure)).toBe(hit);
  });

  it('a larger current size widens the stroke tolerance', () => {
    expect(hitShape({ x: 50, y: 20 }, line(0, 0, 100, 0), 12, measure)).toBe(true);
    expect(hitShape({ x: 50, y: 20.5 }, line(0, 0, 100, 0), 12, measure)).toBe(false);
  });
});

describe('cornerHandleAt', () => {
  const box = { x: 0, y: 0, w: 100, h: 50 };
  it.each([
    { p: [0, 0], h: 'nw' }, { p: [107, -7], h: 'ne' }, { p: [100, 60], h: 'se' }, { p: [-6, 58], h: 'sw' },
    { p: [111, 0], h: null }, { p: [50, 25], h: null },
  ])('$p → $h', ({ p, h }) => {
    expect(cornerHandleAt({ x: p[0], y: p[1] }, box)).toBe(h);
  });
  it('tests the corners in the order nw, ne, se, sw', () => {
    expect(cornerHandleAt({ x: 2, y: 2 }, { x: 0, y: 0, w: 4, h: 4 })).toBe('nw');
  });
});

describe('hitTest', () => {
  const ctx = (shapes: Shape[], selectedId: number | null, tool = 'select') =>
    ({ shapes, selectedId, tool, currentSize: 4, measure });

  it('a press 10 from a corner of the selected rect resizes; 11 outside hits nothing', () => {
    const r = rect(100, 100, 100, 50, 1);
    expect(hitTest({ x: 90, y: 100 }, ctx([r], 1))).toEqual({ kind: 'resize', id: 1, handle: 'nw' });
    expect(hitTest({ x: 89, y: 100 }, ctx([r], 1))).toBeNull();
  });

  it('the shape added last wins where shapes overlap', () => {
    expect(hitTest({ x: 50, y: 50 }, ctx([rect(0, 0, 100, 100, 1), rect(40, 40, 20, 20, 9)], null))).toEqual({ kind: 'shape', id: 9 });
  });

  it('a selected line is grabbed anywhere in its box before a shape on top of it', () => {
    const l = line(0, 0, 200, 100, 3);
    const onTop = rect(90, 40, 20, 20, 9);
    expect(hitTest({ x: 100, y: 10 }, ctx([l, onTop], 3))).toEqual({ kind: 'shape', id: 3 });
    expect(hitTest({ x: 100, y: 50 }, ctx([l, onTop], null))).toEqual({ kind: 'shape', id: 9 });
  });

  it('line ends come before box corners; the other corners resize the box', () => {
    const l = line(0, 0, 200, 100, 3, 'arrow');
    expect(hitTest({ x: 3, y: 3 }, ctx([l], 3))).toEqual({ kind: 'handle-line', id: 3, end: 1 });
    expect(hitTest({ x: 198, y: 99 }, ctx([l], 3))).toEqual({ kind: 'handle-line', id: 3, end: 2 });
    expect(hitTest({ x: 205, y: 0 }, ctx([l], 3))).toEqual({ kind: 'resize-line', id: 3, handle: 'ne' });
  });

  it('the ends of a flat line always win over its coinciding corners', () => {
    const l = line(0, 50, 100, 50, 3);
    expect(hitTest({ x: 0, y: 50 }, ctx([l], 3))).toEqual({ kind: 'handle-line', id: 3, end: 1 });
    expect(hitTest({ x: 100, y: 52 }, ctx([l], 3))).toEqual({ kind: 'handle-line', id: 3, end: 2 });
  });

  it('finds nothing in any tool but select', () => {
    expect(hitTest({ x: 50, y: 50 }, ctx([rect(0, 0, 100, 100)], null, 'rect'))).toBeNull();
  });
});

describe('moving', () => {
  it.each([
    { s: rect(1, 2, 3, 4), want: { x: 11, y: 22 } },
    { s: line(1, 2, 3, 4), want: { x1: 11, y1: 22, x2: 13, y2: 24 } },
    { s: step(1, 2, 14), want: { cx: 11, cy: 22 } },
    { s: text(1, 2, 'a'), want: { x: 11, y: 22 } },
    { s: marker([[1, 2], [3, 4]]), want: { points: [[11, 22], [13, 24]] } },
  ])('$s.type moves by (10, 20)', ({ s, want }) => {
    moveShape(s, 10, 20);
    expect(s).toMatchObject(want);
  });

  it('a duplicate moves every coordinate field by 14 and keeps a step number', () => {
    const m = marker([[0, 0], [10, 5]]);
    offsetCopy(m, 14);
    expect(m).toMatchObject({ points: [[14, 14], [24, 19]] });
    const st = step(5, 5, 14);
    offsetCopy(st, 14);
    expect(st).toMatchObject({ cx: 19, cy: 19, n: 1, r: 14 });
    const l = line(0, 0, 10, 10);
    offsetCopy(l, 14);
    expect(l).toMatchObject({ x1: 14, y1: 14, x2: 24, y2: 24 });
  });

  it('an end move puts only that end at the pointer, also off the horizontal', () => {
    const l = line(0, 50, 100, 50);
    setLineEnd(l, 2, { x: 140, y: 90 });
    expect(l).toMatchObject({ x1: 0, y1: 50, x2: 140, y2: 90 });
  });
});

describe('resizeBox', () => {
  const start = { x: 100, y: 100, w: 100, h: 50 };
  it.each<{ h: HandleName; d: [number, number]; want: object }>([
    { h: 'se', d: [10, 20], want: { x: 100, y: 100, w: 110, h: 70 } },
    { h: 'nw', d: [10, 20], want: { x: 110, y: 120, w: 90, h: 30 } },
    { h: 'ne', d: [10, 20], want: { x: 100, y: 120, w: 110, h: 30 } },
    { h: 'sw', d: [10, 20], want: { x: 110, y: 100, w: 90, h: 70 } },
    // Past the opposite edge the side stays 4 and the moved edge follows the pointer.
    { h: 'nw', d: [200, 0], want: { x: 300, y: 100, w: 4, h: 50 } },
    { h: 'se', d: [-500, -500], want: { x: 100, y: 100, w: 4, h: 4 } },
  ])('$h by $d', ({ h, d, want }) => {
    expect(resizeBox(start, h, d[0], d[1])).toEqual(want);
  });
});

describe('resizeShape', () => {
  it.each([
    { name: 'text grows by (dx + dy) / 8', s: text(0, 0, 'a', 16), d: [8, 8], field: 'fontSize', want: 18 },
    { name: 'text stops at 10', s: text(0, 0, 'a', 16), d: [-80, -80], field: 'fontSize', want: 10 },
    { name: 'step grows by (dx + dy) / 6', s: step(0, 0, 14), d: [6, 6], field: 'r', want: 16 },
    { name: 'smile keeps radius 10', s: smile(0, 0, 16), d: [-100, -100], field: 'r', want: 10 },
    { name: 'step radius is not rounded', s: step(0, 0, 14), d: [1, 0], field: 'r', want: 14 + 1 / 6 },
  ])('$name', ({ s, d, field, want }) => {
    const st = JSON.parse(JSON.stringify(s)) as Shape;
    resizeShape(s, 'se', d[0], d[1], st, measure);
    expect((s as unknown as Record<string, number>)[field]).toBeCloseTo(want);
  });

  it('a marker dragged at nw keeps the bottom-right of its box', () => {
    const m = marker([[10, 10], [110, 60]], 2); // box 6,6 – 114,64 (108 × 58)
    const st = JSON.parse(JSON.stringify(m)) as Shape;
    resizeShape(m, 'nw', 54, 29, st, measure); // halves the box
    const b = shapeBounds(st, measure)!;
    const pts = (m as { points: number[][] }).points;
    // Every point moves toward the anchor (114, 64) by the factor 0.5.
    expect(pts[0][0]).toBeCloseTo(114 + (10 - 114) * 0.5);
    expect(pts[1][1]).toBeCloseTo(64 + (60 - 64) * 0.5);
    expect(b.x + b.w).toBe(114);
    expect((m as { lw: number }).lw).toBeCloseTo(1);
  });

  it('a marker stops shrinking at factor 0.2 and its width at 1', () => {
    const m = marker([[0, 0], [100, 100]], 3); // box -6..106 = 112
    const st = JSON.parse(JSON.stringify(m)) as Shape;
    resizeShape(m, 'se', -1000, -1000, st, measure);
    const pts = (m as { points: number[][] }).points;
    expect(pts[1][0]).toBeCloseTo(-6 + 106 * 0.2);
    expect((m as { lw: number }).lw).toBe(1);
  });

  it('a marker box narrower than 2 does not change', () => {
    const m = { ...marker([[0, 0], [0, 100]], 0.4) } as Shape; // box 1.6 wide
    const st = JSON.parse(JSON.stringify(m)) as Shape;
    resizeShape(m, 'se', 50, 50, st, measure);
    expect(m).toEqual(st);
  });
});

describe('resizeLine', () => {
  it('the "ne" corner of an arrow from (0,0) to (100,100) dragged by (20, 10)', () => {
    const a = line(0, 0, 100, 100, 1, 'arrow');
    const st = JSON.parse(JSON.stringify(a)) as Shape;
    resizeLine(a, 'ne', 20, 10, st, measure);
    expect(a).toMatchObject({ x1: 0, y1: 10, x2: 120, y2: 100 });
  });

  it('keeps its direction and does not flip past the opposite corner', () => {
    const l = line(0, 100, 100, 0);
    const st = JSON.parse(JSON.stringify(l)) as Shape;
    resizeLine(l, 'se', -500, 0, st, measure);
    expect(l).toMatchObject({ x1: 0, y1: 100, x2: 10, y2: 0 });
  });

  it('a flat line is not changed through its box', () => {
    const l = line(0, 50, 100, 50);
    const st = JSON.parse(JSON.stringify(l)) as Shape;
    resizeLine(l, 'se', 30, 30, st, measure);
    expect(l).toEqual(st);
  });
});

describe('crop rectangle', () => {
  it.each([
    { p: [10, 10], q: [110, 60], want: { x: 10, y: 10, w: 100, h: 50 } },
    { p: [100, 50], q: [-50, 20], want: { x: 0, y: 20, w: 150, h: 30 } },
    { p: [33.7, 44.2], q: [33.7, 44.2], want: { x: 33, y: 44, w: 2, h: 2 } }, // a click: 2 × 2
    { p: [5, 5], q: [6, 50], want: { x: 5, y: 5, w: 2, h: 45 } },
  ])('$p → $q', ({ p, q, want }) => {
    expect(cropRect({ x: p[0], y: p[1] }, { x: q[0], y: q[1] })).toEqual(want);
  });
});

describe('fitting the view', () => {
  it.each([
    { pic: [100, 100], area: [1000, 700], zoom: 6 }, // 6.84 held to 6
    { pic: [4000, 3000], area: [1000, 700], zoom: 684 / 3000 }, // the height less 8 on each side
    { pic: [100000, 10], area: [1000, 700], zoom: 0.15 },
    { pic: [100, 100], area: [50, 50], zoom: 1.2 }, // the area is taken as at least 120
  ])('$pic in $area', ({ pic, area, zoom }) => {
    expect(fitZoom(pic[0], pic[1], area[0], area[1])).toBeCloseTo(zoom, 6);
  });

  it('4000×3000 in 1000×700 is 23 %', () => {
    expect(Math.round(fitZoom(4000, 3000, 1000, 700) * 100)).toBe(23);
  });

  it('the canvas is displayed at least 80 page pixels', () => {
    expect(displaySize(10, 6)).toBe(80);
    expect(displaySize(1920, 0.5)).toBe(960);
  });
});
