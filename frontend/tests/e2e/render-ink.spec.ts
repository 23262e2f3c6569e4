// The ink boxes against real paint: every pixel that drawing a shape, a draft or a selection
// frame changes lies inside the box given for it. The editor's canvas trusts those boxes to
// know which blurs a change reaches and which part of the canvas to paint again.
import { test, expect } from './page';
import { openModules } from './source-page';
import type { Drawn, InkCheck } from './entries/ink-check';
import type { Shape } from '../../src/geometry/shapes';

const C = '#ff4d4f';
const text = (t: string, fontSize: number, more: Partial<Record<'fontFamily' | 'bold' | 'italic' | 'underline', unknown>> = {}): Shape =>
  ({ id: 1, type: 'text', x: 300, y: 250, text: t, color: C, fontSize, fontFamily: 'sans-serif', bold: false, italic: false, underline: false, ...more } as Shape);

// Shapes at the limits of what each kind draws: thick strokes, strokes at angles, arrow heads
// longer than their shaft, boxes drawn from the far corner, sharp marker turns, numbers wider
// than their badge, emoji sequences, glyphs reaching past their advance and below the line.
const cases: Array<[string, Shape]> = [
  ['a thick diagonal line', { id: 1, type: 'line', x1: 300, y1: 300, x2: 420, y2: 380, color: C, lw: 30 }],
  ...([[1, 0], [0, 1], [-1, 0], [0, -1], [1, 1], [-1, -1]] as const).map(([dx, dy]): [string, Shape] =>
    [`an arrow pointing ${dx}, ${dy}`, { id: 1, type: 'arrow', x1: 450, y1: 350, x2: 450 + 120 * dx, y2: 350 + 120 * dy, color: C, lw: 6 }]),
  ['an arrow shorter than its head', { id: 1, type: 'arrow', x1: 450, y1: 350, x2: 458, y2: 352, color: C, lw: 20 }],
  ['a thick rectangle drawn from its far corner', { id: 1, type: 'rect', x: 500, y: 400, w: -200, h: -150, color: C, lw: 24, fill: false, opacity: 100 }],
  ['a filled rectangle', { id: 1, type: 'rect', x: 200, y: 150, w: 300, h: 200, color: C, lw: 2, fill: true, opacity: 40 }],
  ['a thick flat ellipse', { id: 1, type: 'ellipse', x: 200, y: 300, w: 400, h: 20, color: C, lw: 18, fill: false, opacity: 100 }],
  ['a marker with sharp turns', { id: 1, type: 'marker', points: [[300, 300], [500, 310], [310, 320], [520, 500], [300, 500]], color: C, lw: 12, opacity: 55 }],
  ['a marker of one point', { id: 1, type: 'marker', points: [[300, 300]], color: C, lw: 12, opacity: 55 }],
  ['a step badge', { id: 1, type: 'step', cx: 400, cy: 300, r: 14, n: 7, color: C }],
  ['a step number wider than its badge', { id: 1, type: 'step', cx: 400, cy: 300, r: 14, n: 123456, color: C }],
  ['a large step badge', { id: 1, type: 'step', cx: 400, cy: 300, r: 80, n: 88, color: C }],
  ['a smile', { id: 1, type: 'smile', cx: 400, cy: 300, r: 16, emoji: '😀' }],
  ['a large smile', { id: 1, type: 'smile', cx: 400, cy: 300, r: 120, emoji: '🤯' }],
  ['an emoji family', { id: 1, type: 'smile', cx: 400, cy: 300, r: 40, emoji: '👨‍👩‍👧‍👦' }],
  ['a flag and a sign', { id: 1, type: 'smile', cx: 400, cy: 300, r: 40, emoji: '🇷🇺⚠️' }],
  ['two lines of text', text('Важно проверить\nэтот участок', 16)],
  ['italic bold serif, underlined', text('ffjgyQ Жёлтый', 48, { fontFamily: 'serif', bold: true, italic: true, underline: true })],
  ['large italic descenders', text('gjpqy/|', 90, { italic: true })],
  ['accents above capitals', text('ÅÉÎ Й̈ Ǻ', 60, { fontFamily: 'monospace', underline: true })],
  ['a blur', { id: 1, type: 'blur', x: 200.7, y: 150.2, w: 301.5, h: 199.9, strength: 9 }],
];

const box = { x1: 420.5, y1: 380.2, x2: 200.3, y2: 150.7 };
const overlays: Array<[string, Drawn]> = [
  ...(['rect', 'ellipse', 'blur', 'crop', 'line', 'arrow'] as const).map((type): [string, Drawn] => [`a ${type} preview`, { draft: { type, ...box } }]),
  // A turn of 15 degrees inside a dash: the mitred join reaches 7.7 times half the width past
  // the corner.
  ['a marker preview with sharp turns', { draft: { type: 'marker', points: [[300, 300], [503, 300], [303, 353.6]] } }],
  ['the frame of a line', { frame: { id: 1, type: 'line', x1: 500, y1: 200, x2: 300, y2: 400, color: C, lw: 4 } }],
  ['the frame of a rectangle', { frame: { id: 1, type: 'rect', x: 200, y: 150, w: 300, h: 200, color: C, lw: 4, fill: false, opacity: 100 } }],
  ['the frame of a text', { frame: text('Важно\nпроверить', 30) }],
];
const all: Array<[string, Drawn]> = [...cases.map(([what, shape]): [string, Drawn] => [what, { shape }]), ...overlays];

test('every pixel a shape, a preview or a selection frame paints lies within its ink box', async ({ page }) => {
  await openModules(page, 'ink-check.ts');
  const results = await page.evaluate((drawn) =>
    (window as unknown as { __inkCheck: (d: Drawn[]) => InkCheck[] }).__inkCheck(drawn), all.map((c) => c[1]));
  results.forEach(({ painted, ink, outside, firstOutside }, i) => {
    const [what, drawn] = all[i];
    if ('shape' in drawn && drawn.shape.type === 'marker' && drawn.shape.points.length === 1) {
      // One point strokes nothing.
      expect(painted, what).toBeNull();
      return;
    }
    expect(painted, `${what} paints`).not.toBeNull();
    expect(ink, `${what} has ink boxes`).not.toBeNull();
    expect(outside, `${what}: painted ${JSON.stringify(painted)}, first pixel outside ${JSON.stringify(firstOutside)}, boxes ${JSON.stringify(ink)}`).toBe(0);
  });
});
