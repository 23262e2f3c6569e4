// Shape geometry in picture pixels: boxes, hit tests, handles, moving and resizing. Pure:
// text width comes in through a measuring function, so this runs without a browser.
import {
  assertNever, isSegment, textLines, TEXT_LINE_HEIGHT,
  type Box, type Point, type Shape, type TextShape,
} from './shapes';

export type HandleName = 'nw' | 'ne' | 'se' | 'sw';
export const HANDLE_ORDER: readonly HandleName[] = ['nw', 'ne', 'se', 'sw'];

export const HANDLE_RADIUS = 10;
export const ROUND_HIT_MARGIN = 4;
export const ELLIPSE_SLACK = 1.05;
export const MIN_BOX_SIDE = 4;
export const MIN_FONT_SIZE = 10;
export const MIN_ROUND_RADIUS = 10;
export const MIN_MARKER_SCALE = 0.2;
export const MIN_LINE_SCALE = 0.1;

/** Width in picture pixels of the widest line of a text shape drawn in its own font. */
export type MeasureText = (shape: TextShape, line: string) => number;

export type HitResult =
  | { kind: 'shape'; id: number }
  | { kind: 'resize'; id: number; handle: HandleName }
  | { kind: 'handle-line'; id: number; end: 1 | 2 }
  | { kind: 'resize-line'; id: number; handle: HandleName };

/** Maps a page position to the picture through the canvas element's displayed rectangle. */
export function pagePointToPicture(
  clientX: number, clientY: number,
  rect: { left: number; top: number; width: number; height: number },
  pixelWidth: number, pixelHeight: number,
): Point {
  const sx = rect.width > 0 ? pixelWidth / rect.width : 1;
  const sy = rect.height > 0 ? pixelHeight / rect.height : 1;
  return { x: (clientX - rect.left) * sx, y: (clientY - rect.top) * sy };
}

export function segmentDistance(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  if (len2 < 0.000001) return Math.hypot(p.x - a.x, p.y - a.y);
  let t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  t = Math.max(0, Math.min(1, t));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

/** Height of a text's box: one line is 1.35 font sizes; each further line adds a line height. */
export function textBoxHeight(s: TextShape): number {
  const extra = (textLines(s.text).length - 1) * TEXT_LINE_HEIGHT * s.fontSize;
  return Math.max(1.35 * s.fontSize + extra, 12);
}

export function textBoxWidth(s: TextShape, measure: MeasureText): number {
  let w = 0;
  for (const line of textLines(s.text)) w = Math.max(w, measure(s, line));
  return Math.max(8, w);
}

export function shapeBounds(s: Shape, measure: MeasureText): Box | null {
  switch (s.type) {
    case 'rect':
    case 'ellipse':
    case 'blur':
      return { x: s.x, y: s.y, w: s.w, h: s.h };
    case 'line':
    case 'arrow':
      return {
        x: Math.min(s.x1, s.x2), y: Math.min(s.y1, s.y2),
        w: Math.abs(s.x1 - s.x2), h: Math.abs(s.y1 - s.y2),
      };
    case 'text':
      return { x: s.x, y: s.y, w: textBoxWidth(s, measure), h: textBoxHeight(s) };
    case 'step':
    case 'smile':
      return { x: s.cx - s.r, y: s.cy - s.r, w: 2 * s.r, h: 2 * s.r };
    case 'marker': {
      if (!Array.isArray(s.points) || s.points.length === 0) return null;
      const a = 2 * s.lw;
      let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
      for (const [x, y] of s.points) {
        minX = Math.min(minX, x); minY = Math.min(minY, y);
        maxX = Math.max(maxX, x); maxY = Math.max(maxY, y);
      }
      return { x: minX - a, y: minY - a, w: maxX - minX + 2 * a, h: maxY - minY + 2 * a };
    }
    default:
      return assertNever(s);
  }
}

export function corner(b: Box, h: HandleName): Point {
  switch (h) {
    case 'nw': return { x: b.x, y: b.y };
    case 'ne': return { x: b.x + b.w, y: b.y };
    case 'se': return { x: b.x + b.w, y: b.y + b.h };
    case 'sw': return { x: b.x, y: b.y + b.h };
    default: return assertNever(h);
  }
}

export function cornerHandleAt(p: Point, b: Box): HandleName | null {
  for (const h of HANDLE_ORDER) {
    const c = corner(b, h);
    if (Math.hypot(p.x - c.x, p.y - c.y) <= HANDLE_RADIUS) return h;
  }
  return null;
}

const inBox = (p: Point, b: Box): boolean =>
  p.x >= b.x && p.x <= b.x + b.w && p.y >= b.y && p.y <= b.y + b.h;

/** Stroke hit tolerance: independent of a shape's own width, so thick lines are not easier. */
export function hitTolerance(currentSize: number): number {
  return Math.max(14, currentSize + 8);
}

export function hitShape(p: Point, s: Shape, currentSize: number, measure: MeasureText): boolean {
  const tol = hitTolerance(currentSize);
  switch (s.type) {
    case 'rect':
    case 'blur':
      return inBox(p, s);
    case 'ellipse': {
      if (!inBox(p, s)) return false;
      const rx = Math.abs(s.w) / 2;
      const ry = Math.abs(s.h) / 2;
      if (rx < 1 || ry < 1) return false;
      const cx = s.x + s.w / 2;
      const cy = s.y + s.h / 2;
      return ((p.x - cx) / rx) ** 2 + ((p.y - cy) / ry) ** 2 <= ELLIPSE_SLACK;
    }
    case 'line':
    case 'arrow':
      return segmentDistance(p, { x: s.x1, y: s.y1 }, { x: s.x2, y: s.y2 }) <= tol;
    case 'text': {
      const b = shapeBounds(s, measure);
      return b !== null && inBox(p, b);
    }
    case 'step':
    case 'smile':
      return Math.hypot(p.x - s.cx, p.y - s.cy) <= s.r + ROUND_HIT_MARGIN;
    case 'marker': {
      const pts = Array.isArray(s.points) ? s.points : [];
      for (let i = 1; i < pts.length; i++) {
        const a = { x: pts[i - 1][0], y: pts[i - 1][1] };
        const b = { x: pts[i][0], y: pts[i][1] };
        if (segmentDistance(p, a, b) <= tol) return true;
      }
      return false;
    }
    default:
      return assertNever(s);
  }
}

/** The topmost shape under the point, ignoring handles. */
export function topShapeAt(p: Point, shapes: readonly Shape[], currentSize: number, measure: MeasureText): Shape | null {
  for (let i = shapes.length - 1; i >= 0; i--) {
    if (hitShape(p, shapes[i], currentSize, measure)) return shapes[i];
  }
  return null;
}

export interface HitContext {
  shapes: readonly Shape[];
  selectedId: number | null;
  tool: string;
  currentSize: number;
  measure: MeasureText;
}

export function hitTest(p: Point, c: HitContext): HitResult | null {
  if (c.tool !== 'select') return null;
  const sel = c.selectedId === null ? undefined : c.shapes.find((s) => s.id === c.selectedId);
  if (sel) {
    const box = shapeBounds(sel, c.measure);
    if (box) {
      if (isSegment(sel)) {
        if (Math.hypot(p.x - sel.x1, p.y - sel.y1) <= HANDLE_RADIUS) return { kind: 'handle-line', id: sel.id, end: 1 };
        if (Math.hypot(p.x - sel.x2, p.y - sel.y2) <= HANDLE_RADIUS) return { kind: 'handle-line', id: sel.id, end: 2 };
        const h = cornerHandleAt(p, box);
        if (h) return { kind: 'resize-line', id: sel.id, handle: h };
        // A selected line stays grabbable anywhere inside its box, even under other shapes.
        if (inBox(p, box)) return { kind: 'shape', id: sel.id };
      } else {
        const h = cornerHandleAt(p, box);
        if (h) return { kind: 'resize', id: sel.id, handle: h };
      }
    }
  }
  const top = topShapeAt(p, c.shapes, c.currentSize, c.measure);
  return top ? { kind: 'shape', id: top.id } : null;
}

// NOTE: moveShape, resizeShape, resizeLine and setLineEnd mutate the record in place; the
// pointer code holds the live record from `shapes` and redraws after each call.

export function moveShape(s: Shape, dx: number, dy: number): void {
  switch (s.type) {
    case 'rect':
    case 'ellipse':
    case 'blur':
    case 'text':
      s.x += dx; s.y += dy;
      return;
    case 'line':
    case 'arrow':
      s.x1 += dx; s.y1 += dy; s.x2 += dx; s.y2 += dy;
      return;
    case 'step':
    case 'smile':
      s.cx += dx; s.cy += dy;
      return;
    case 'marker':
      for (const pt of s.points) { pt[0] += dx; pt[1] += dy; }
      return;
    default:
      assertNever(s);
  }
}

export function resizeBox(
  start: Box, handle: HandleName, dx: number, dy: number,
): Box {
  const { x: x0, y: y0, w: w0, h: h0 } = start;
  const m = MIN_BOX_SIDE;
  switch (handle) {
    case 'se': return { x: x0, y: y0, w: Math.max(m, w0 + dx), h: Math.max(m, h0 + dy) };
    case 'nw': return { x: x0 + dx, y: y0 + dy, w: Math.max(m, w0 - dx), h: Math.max(m, h0 - dy) };
    case 'ne': return { x: x0, y: y0 + dy, w: Math.max(m, w0 + dx), h: Math.max(m, h0 - dy) };
    case 'sw': return { x: x0 + dx, y: y0, w: Math.max(m, w0 - dx), h: Math.max(m, h0 + dy) };
    default: return assertNever(handle);
  }
}

/** Anchor corner (opposite the handle) and the signs with which dx, dy grow the box. */
function handleSigns(h: HandleName): { sx: 1 | -1; sy: 1 | -1; anchor: HandleName } {
  switch (h) {
    case 'se': return { sx: 1, sy: 1, anchor: 'nw' };
    case 'nw': return { sx: -1, sy: -1, anchor: 'se' };
    case 'ne': return { sx: 1, sy: -1, anchor: 'sw' };
    case 'sw': return { sx: -1, sy: 1, anchor: 'ne' };
    default: return assertNever(h);
  }
}

/**
 * Resizes any kind but line and arrow. `s` must already hold a copy of `start` (the record
 * at the press); the whole displacement since the press is applied, so nothing accumulates.
 */
export function resizeShape(
  s: Shape, handle: HandleName, dx: number, dy: number, start: Shape, measure: MeasureText,
): void {
  switch (s.type) {
    case 'rect':
    case 'ellipse':
    case 'blur': {
      const st = start as typeof s;
      Object.assign(s, resizeBox({ x: st.x, y: st.y, w: st.w, h: st.h }, handle, dx, dy));
      return;
    }
    case 'text': {
      const st = start as typeof s;
      s.fontSize = Math.max(MIN_FONT_SIZE, Math.round(st.fontSize + (dx + dy) / 8));
      return;
    }
    case 'step':
    case 'smile': {
      const st = start as typeof s;
      s.r = Math.max(MIN_ROUND_RADIUS, st.r + (dx + dy) / 6);
      return;
    }
    case 'marker': {
      const st = start as typeof s;
      const b = shapeBounds(st, measure);
      if (!b || b.w < 2 || b.h < 2) return;
      const { sx, sy, anchor } = handleSigns(handle);
      const fx = Math.max(MIN_MARKER_SCALE, (b.w + sx * dx) / b.w);
      const fy = Math.max(MIN_MARKER_SCALE, (b.h + sy * dy) / b.h);
      const a = corner(b, anchor);
      s.points = st.points.map(([x, y]) => [a.x + (x - a.x) * fx, a.y + (y - a.y) * fy] as [number, number]);
      s.lw = Math.max(1, st.lw * ((fx + fy) / 2));
      return;
    }
    case 'line':
    case 'arrow':
      // Lines resize through resizeLine or their ends.
      return;
    default:
      assertNever(s);
  }
}

/** Resizes a line or arrow through a corner of its box; it keeps its direction and never flips. */
export function resizeLine(
  s: Shape, handle: HandleName, dx: number, dy: number, start: Shape, measure: MeasureText,
): void {
  if (!isSegment(s) || !isSegment(start)) return;
  const b = shapeBounds(start, measure);
  if (!b || b.w < 1 || b.h < 1) return;
  let left = b.x, top = b.y, right = b.x + b.w, bottom = b.y + b.h;
  switch (handle) {
    case 'se': right += dx; bottom += dy; break;
    case 'nw': left += dx; top += dy; break;
    case 'ne': right += dx; top += dy; break;
    case 'sw': left += dx; bottom += dy; break;
    default: assertNever(handle);
  }
  const fx = Math.max(MIN_LINE_SCALE, (right - left) / b.w);
  const fy = Math.max(MIN_LINE_SCALE, (bottom - top) / b.h);
  s.x1 = left + (start.x1 - b.x) * fx;
  s.y1 = top + (start.y1 - b.y) * fy;
  s.x2 = left + (start.x2 - b.x) * fx;
  s.y2 = top + (start.y2 - b.y) * fy;
}

export function setLineEnd(s: Shape, end: 1 | 2, p: Point): void {
  if (!isSegment(s)) return;
  if (end === 1) { s.x1 = p.x; s.y1 = p.y; } else { s.x2 = p.x; s.y2 = p.y; }
}

/** Offset used by duplication: every coordinate field the record has moves by (d, d). */
export function offsetCopy(s: Shape, d: number): void {
  const r = s as unknown as Record<string, unknown>;
  const shift = (k: string): void => { if (typeof r[k] === 'number') r[k] = (r[k] as number) + d; };
  if ('x' in r) { shift('x'); shift('y'); }
  if ('x1' in r) { shift('x1'); shift('y1'); shift('x2'); shift('y2'); }
  if ('cx' in r) { shift('cx'); shift('cy'); }
  if (Array.isArray(r.points)) for (const pt of r.points as number[][]) { pt[0] += d; pt[1] += d; }
}

/** The crop rectangle in whole pixels: at least 2 by 2, never left of or above the picture. */
export function cropRect(p: Point, q: Point): Box {
  const left = Math.max(0, Math.min(p.x, q.x));
  const top = Math.max(0, Math.min(p.y, q.y));
  const w = Math.max(2, Math.abs(p.x - q.x));
  const h = Math.max(2, Math.abs(p.y - q.y));
  return { x: Math.trunc(left), y: Math.trunc(top), w: Math.trunc(w), h: Math.trunc(h) };
}

export const ZOOM_MIN = 0.15;
export const ZOOM_MAX = 6;
export const clampZoom = (z: number): number => Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));

/** Page pixels the scroll fill keeps free on every side of the canvas. */
export const VIEW_MARGIN = 8;

/**
 * Zoom that fits a picture into an area (inner size) together with the margin the scroll
 * fill keeps on every side, so a fitted picture is wholly visible; the area is taken as at
 * least 120 by 120.
 */
export function fitZoom(pictureW: number, pictureH: number, areaW: number, areaH: number): number {
  const aw = Math.max(120, areaW - 2 * VIEW_MARGIN);
  const ah = Math.max(120, areaH - 2 * VIEW_MARGIN);
  return clampZoom(Math.min(aw / pictureW, ah / pictureH));
}

/** Displayed size of the canvas element at a zoom: never under 80 page pixels. */
export function displaySize(pixel: number, zoom: number): number {
  return Math.max(80, Math.round(pixel * zoom));
}
