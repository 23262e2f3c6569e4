// Where a shape's drawing can put paint: a box holding every pixel that drawing the shape
// (render.ts) may touch, with room for antialiasing, for stroke ends and for glyphs that
// reach past their advance. The editor's canvas uses it to tell which shapes lie under a
// blur: a box too large only costs a blur pixelated again, one too small would leave a blur
// showing what no longer lies beneath it, so every margin errs on the large side.
import { shapeBounds, type MeasureText } from '../geometry/shapeGeometry';
import { arrowHead, blurArea } from '../geometry/drawRules';
import {
  assertNever, DEFAULT_EMOJI, textLines, TEXT_LINE_HEIGHT, type Box, type Draft, type Shape, type TextShape,
} from '../geometry/shapes';
import { EMOJI_FONTS } from './render';

/** Antialiased edges reach a pixel past the geometry; two leave room for rounding. */
const EDGE_SPILL = 2;

/** A box that holds nothing: the shape draws no pixel. */
export const NO_INK: Box = { x: 0, y: 0, w: 0, h: 0 };

const finite = (...v: number[]): boolean => v.every((n) => typeof n === 'number' && Number.isFinite(n));

function around(xs: number[], ys: number[], pad: number): Box | null {
  if (!finite(...xs, ...ys, pad)) return null;
  const x0 = Math.min(...xs) - pad, y0 = Math.min(...ys) - pad;
  return { x: x0, y: y0, w: Math.max(...xs) + pad - x0, h: Math.max(...ys) + pad - y0 };
}

/** A text shape standing for a one-line label drawn in `font` at `size`, to measure it. */
function label(size: number, family: string): TextShape {
  return { id: 0, type: 'text', x: 0, y: 0, text: '', color: '', fontSize: size, fontFamily: family, bold: false, italic: false, underline: false };
}

/**
 * Glyphs of a centred label: each may reach a whole font size past the measured width on
 * either side (emoji and italics overhang their advance) and a font size above and below the
 * middle.
 */
function centredLabel(cx: number, cy: number, text: string, size: number, family: string, measure: MeasureText): Box | null {
  const half = measure(label(size, family), text) / 2 + size;
  return around([cx - half, cx + half], [cy - size, cy + size], 0);
}

/**
 * The box of every pixel drawing `s` may change, or null when it cannot be told (values that
 * are not numbers): such a shape counts as lying everywhere. `measure` is the width of one
 * line of text as the canvas draws it.
 */
export function inkBounds(s: Shape, measure: MeasureText): Box | null {
  let b: Box | null;
  switch (s.type) {
    case 'line':
    case 'arrow': {
      // Butt ends: the stroke reaches half its width from the segment in every direction.
      const xs = [s.x1, s.x2], ys = [s.y1, s.y2];
      if (s.type === 'arrow') for (const [x, y] of arrowHead(s)) { xs.push(x); ys.push(y); }
      b = around(xs, ys, Math.abs(s.lw) / 2);
      break;
    }
    case 'rect':
    case 'ellipse':
      // Mitred corners of a stroked rectangle reach half the width out along both sides;
      // an ellipse stays inside the same box.
      b = around([s.x, s.x + s.w], [s.y, s.y + s.h], Math.abs(s.lw) / 2);
      break;
    case 'marker': {
      const pts = Array.isArray(s.points) ? s.points : [];
      if (pts.length === 0) return NO_INK;
      // Drawn twice as wide as its size, with round ends and joins.
      b = around(pts.map((p) => p[0]), pts.map((p) => p[1]), Math.abs(s.lw));
      break;
    }
    case 'step': {
      // The disc, its white ring of width 2 and the number over it (drawShape's font).
      const disc = around([s.cx - s.r, s.cx + s.r], [s.cy - s.r, s.cy + s.r], 1);
      const n = finite(s.r) ? centredLabel(s.cx, s.cy, String(s.n), Math.max(12, s.r), 'sans-serif', measure) : null;
      b = disc && n && union(disc, n);
      break;
    }
    case 'smile':
      b = finite(s.r) ? centredLabel(s.cx, s.cy, s.emoji || DEFAULT_EMOJI, Math.max(16, 1.55 * s.r), EMOJI_FONTS, measure) : null;
      break;
    case 'text': {
      // Top baseline: each line's glyphs, accents and underline stay within a font size
      // above its top and two below it; overhangs within a font size of its width.
      const f = s.fontSize, lh = TEXT_LINE_HEIGHT * f;
      const lines = textLines(String(s.text ?? ''));
      const widest = Math.max(0, ...lines.map((line) => measure(s, line)));
      b = around([s.x - f, s.x + widest + f], [s.y - f, s.y + (lines.length - 1) * lh + 2 * f], 0);
      break;
    }
    case 'blur': {
      // Exactly the pixels written back, without any spill.
      const area = blurArea(s);
      return area ?? NO_INK;
    }
    default:
      return assertNever(s);
  }
  return b && outward(b);
}

/** The box grown by the antialiasing spill and rounded out to whole pixels. */
function outward(b: Box): Box {
  const x0 = Math.floor(b.x) - EDGE_SPILL, y0 = Math.floor(b.y) - EDGE_SPILL;
  return { x: x0, y: y0, w: Math.ceil(b.x + b.w) + EDGE_SPILL - x0, h: Math.ceil(b.y + b.h) + EDGE_SPILL - y0 };
}

/**
 * The paint of a box's outline, `half` to either side of each edge: four strips, so a large
 * outline leaves its inside alone; one box when the strips would meet.
 */
function outline(b: Box | null, half: number): Box[] | null {
  if (!b) return null;
  const x0 = Math.min(b.x, b.x + b.w), x1 = Math.max(b.x, b.x + b.w);
  const y0 = Math.min(b.y, b.y + b.h), y1 = Math.max(b.y, b.y + b.h);
  const whole = around([x0, x1], [y0, y1], half);
  if (!whole) return null;
  const reach = half + EDGE_SPILL + 1;
  if (x1 - x0 <= 4 * reach || y1 - y0 <= 4 * reach) return [outward(whole)];
  return [
    around([x0, x1], [y0, y0], half), around([x0, x1], [y1, y1], half),
    around([x0, x0], [y0, y1], half), around([x1, x1], [y0, y1], half),
  ].map((strip) => outward(strip!));
}

/**
 * Where the dashed preview of a shape being drawn (drawDraft) may paint: lines 2 wide, boxes
 * as their outline; a marker's polyline has mitred joins, which reach up to the miter limit
 * (10) times half the width past a sharp turn.
 */
export function draftInk(d: Draft): Box[] | null {
  switch (d.type) {
    case 'marker': {
      if (d.points.length === 0) return [];
      const b = around(d.points.map((p) => p[0]), d.points.map((p) => p[1]), 10);
      return b && [outward(b)];
    }
    case 'line':
    case 'arrow': {
      const b = around([d.x1, d.x2], [d.y1, d.y2], 1);
      return b && [outward(b)];
    }
    case 'rect':
    case 'ellipse':
    case 'blur':
    case 'crop':
      return finite(d.x1, d.y1, d.x2, d.y2) ? outline({ x: d.x1, y: d.y1, w: d.x2 - d.x1, h: d.y2 - d.y1 }, 1) : null;
    default:
      return assertNever(d);
  }
}

/**
 * Where the selection frame of `s` (drawSelection) may paint: the dashed outline of its box,
 * 1.5 wide, with handles of radius 5 at the corners and 6 at a line's ends (which are
 * corners of its box), ringed 1.5 wide.
 */
export function selectionInk(s: Shape, measure: MeasureText): Box[] | null {
  const b = shapeBounds(s, measure);
  if (!b) return [];
  return finite(b.x, b.y, b.w, b.h) ? outline(b, 7) : null;
}

/** The smallest box holding both. */
export function union(a: Box, b: Box): Box {
  const x = Math.min(a.x, b.x), y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/** Whether two boxes share a pixel; a box without area shares none. */
export function boxesMeet(a: Box, b: Box): boolean {
  return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0
    && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
