import { describe, expect, it } from 'vitest';
import {
  EMOJI_LIST, FONT_CHOICES, applySize, inspectorControls, inspectorPosition, sizeRangeFor, textSizeFromField,
} from '../../src/editor/inspectorRules';
import { inlineEditorRect } from '../../src/editor/inlineEditor';
import type { Shape, ShapeKind } from '../../src/geometry/shapes';

describe('controls shown per kind', () => {
  // colour, size, opacity, fill, text size, font, B/I/U
  it.each<[ShapeKind, string]>([
    ['smile', '.S.....'],
    ['step', 'CS.....'],
    ['marker', 'CSO....'],
    ['rect', 'CSOF...'],
    ['ellipse', 'CSOF...'],
    ['text', 'C...TFB'],
    ['arrow', 'CS.....'],
    ['line', 'CS.....'],
    ['blur', 'CS.....'],
  ])('%s → %s', (kind, want) => {
    const c = inspectorControls(kind);
    const got = [c.color && 'C', c.size && 'S', c.opacity && 'O', c.fill && 'F', c.textSize && 'T', c.font && 'F', c.styles && 'B']
      .map((v) => v || '.').join('');
    expect(got).toBe(want);
  });
});

describe('size slider', () => {
  const s = (o: object) => o as Shape;
  it.each([
    { name: 'smile', shape: s({ type: 'smile', r: 16.4 }), range: { min: 8, max: 200, step: 1, value: 16 } },
    { name: 'smile without r', shape: s({ type: 'smile' }), range: { min: 8, max: 200, step: 1, value: 24 } },
    { name: 'step resized to 100 shows 80', shape: s({ type: 'step', r: 100 }), range: { min: 8, max: 80, step: 1, value: 80 } },
    { name: 'step without r', shape: s({ type: 'step' }), range: { min: 8, max: 80, step: 1, value: 16 } },
    { name: 'blur', shape: s({ type: 'blur', strength: 4 }), range: { min: 1, max: 20, step: 1, value: 4 } },
    { name: 'blur without strength', shape: s({ type: 'blur' }), range: { min: 1, max: 20, step: 1, value: 6 } },
    { name: 'marker keeps halves', shape: s({ type: 'marker', lw: 2.5 }), range: { min: 1, max: 40, step: 0.5, value: 2.5 } },
    { name: 'marker below 1 shows 1', shape: s({ type: 'marker', lw: 0.5 }), range: { min: 1, max: 40, step: 0.5, value: 1 } },
    { name: 'rect rounds', shape: s({ type: 'rect', lw: 6.6 }), range: { min: 1, max: 40, step: 1, value: 7 } },
    { name: 'arrow without lw', shape: s({ type: 'arrow' }), range: { min: 1, max: 40, step: 1, value: 4 } },
  ])('$name', ({ shape, range }) => {
    expect(sizeRangeFor(shape)).toEqual(range);
  });

  it('showing the range does not change the shape', () => {
    const step = { type: 'step', r: 100 } as Shape;
    sizeRangeFor(step);
    expect(step).toEqual({ type: 'step', r: 100 });
  });

  it.each([
    { shape: { type: 'step', r: 14 }, v: 3, field: 'r', want: 8 },
    { shape: { type: 'smile', r: 16 }, v: 40, field: 'r', want: 40 },
    { shape: { type: 'blur', strength: 4 }, v: 0, field: 'strength', want: 1 },
    { shape: { type: 'marker', lw: 4 }, v: 2.5, field: 'lw', want: 2.5 },
    { shape: { type: 'line', lw: 4 }, v: 0.2, field: 'lw', want: 1 },
  ])('applying $v to a $shape.type sets $field = $want', ({ shape, v, field, want }) => {
    applySize(shape as Shape, v);
    expect((shape as Record<string, unknown>)[field]).toBe(want);
  });
});

describe('text size field', () => {
  it.each([
    { text: '24', size: 24 }, { text: '300', size: 220 }, { text: '5', size: 10 }, { text: '', size: 10 },
    { text: '  ', size: 10 }, { text: '15.5', size: 15.5 }, { text: 'abc', size: null },
  ])('"$text" → $size', ({ text, size }) => {
    expect(textSizeFromField(text)).toBe(size);
  });
});

describe('placing the floating controls', () => {
  const canvas = { left: 100, top: 80, width: 500, height: 250 }; // a 1000×500 picture at 50 %

  it.each([
    { box: { x: 200, y: 300 }, pos: { left: 200, top: 186 } },
    { box: { x: 200, y: 10 }, pos: { left: 200, top: 41 } },
    { box: { x: 200, y: -100 }, pos: { left: 200, top: 8 } }, // stays 8 below the window's top
    { box: { x: -400, y: 300 }, pos: { left: 8, top: 186 } },
  ])('inspector over $box', ({ box, pos }) => {
    expect(inspectorPosition(canvas, 1000, 500, box)).toEqual(pos);
  });

  it('the inline editor of a 16-pixel text at 50 % is at least 360 × 140 at the box corner', () => {
    const r = inlineEditorRect(canvas, 1000, 500, { x: 200, y: 300, w: 120, h: 21.6 });
    expect(r).toEqual({ left: 200, top: 230, width: 360, height: 140 });
    const big = inlineEditorRect(canvas, 1000, 500, { x: 0, y: 0, w: 900, h: 400 });
    expect([big.width, big.height]).toEqual([490, 248]);
  });
});

describe('lists', () => {
  it('has the 103 emoji in order, two with the variation selector', () => {
    expect(EMOJI_LIST).toHaveLength(103);
    expect(new Set(EMOJI_LIST).size).toBe(103);
    expect([EMOJI_LIST[0], EMOJI_LIST[47], EMOJI_LIST[102]]).toEqual(['😀', '🫠', '😾']);
    expect(EMOJI_LIST.filter((e) => e.endsWith('\uFE0F'))).toEqual(['\u2639\uFE0F', '\u2620\uFE0F']);
  });

  it('offers the ten font families with their quoted values', () => {
    expect(FONT_CHOICES.map(([v]) => v)).toEqual([
      'sans-serif', 'serif', 'monospace', "'Segoe UI'", "'Arial'", "'Times New Roman'", "'Trebuchet MS'", "'Verdana'", "'Courier New'", "'Georgia'",
    ]);
  });
});
