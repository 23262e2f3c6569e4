// The shape record: one discriminated union over the nine kinds, how each kind is made from
// a press and a release, and how its opacity is read. Pure: no DOM.

export type Point = { x: number; y: number };
export type Box = { x: number; y: number; w: number; h: number };

export interface ArrowShape { id: number; type: 'arrow'; x1: number; y1: number; x2: number; y2: number; color: string; lw: number }
export interface LineShape { id: number; type: 'line'; x1: number; y1: number; x2: number; y2: number; color: string; lw: number }
export interface RectShape { id: number; type: 'rect'; x: number; y: number; w: number; h: number; color: string; lw: number; fill: boolean; opacity?: number }
export interface EllipseShape { id: number; type: 'ellipse'; x: number; y: number; w: number; h: number; color: string; lw: number; fill: boolean; opacity?: number }
/** A blur only gets a colour through the inspector, and is drawn without it. */
export interface BlurShape { id: number; type: 'blur'; x: number; y: number; w: number; h: number; strength: number; color?: string }
export interface MarkerShape { id: number; type: 'marker'; points: Array<[number, number]>; color: string; lw: number; opacity?: number }
export interface StepShape { id: number; type: 'step'; cx: number; cy: number; r: number; n: number; color: string }
export interface SmileShape { id: number; type: 'smile'; cx: number; cy: number; r: number; emoji?: string }
export interface TextShape {
  id: number; type: 'text'; x: number; y: number; text: string; color: string; fontSize: number;
  fontFamily?: string; bold: boolean; italic: boolean; underline: boolean;
}

export type Shape =
  | ArrowShape | LineShape | RectShape | EllipseShape | BlurShape
  | MarkerShape | StepShape | SmileShape | TextShape;
export type ShapeKind = Shape['type'];
export type BoxShape = RectShape | EllipseShape | BlurShape;
export type SegmentShape = ArrowShape | LineShape;

export const SHAPE_KINDS: readonly ShapeKind[] = [
  'arrow', 'line', 'rect', 'ellipse', 'marker', 'blur', 'step', 'smile', 'text',
];

export const DEFAULT_EMOJI = '😀';
export const DEFAULT_COLOR = '#ff4d4f';
export const DEFAULT_SIZE = 4;

export function assertNever(x: never): never {
  throw new Error(`unexpected shape kind: ${JSON.stringify(x)}`);
}

export function isSegment(s: Shape): s is SegmentShape {
  return s.type === 'line' || s.type === 'arrow';
}

/** Values that every new shape takes from the editor: colour C and size S. */
export interface Brush { color: string; size: number }

/** The kinds drawn by dragging from a press point P to a release point Q. */
export type DragKind = 'arrow' | 'line' | 'rect' | 'ellipse' | 'blur';

export function normalisedBox(p: Point, q: Point): Box {
  return { x: Math.min(p.x, q.x), y: Math.min(p.y, q.y), w: Math.abs(p.x - q.x), h: Math.abs(p.y - q.y) };
}

export function makeDragShape(kind: DragKind, id: number, p: Point, q: Point, b: Brush): Shape {
  switch (kind) {
    case 'arrow':
    case 'line':
      return { id, type: kind, x1: p.x, y1: p.y, x2: q.x, y2: q.y, color: b.color, lw: b.size };
    case 'rect':
    case 'ellipse': {
      const { x, y, w, h } = normalisedBox(p, q);
      return { id, type: kind, x, y, w, h, color: b.color, lw: b.size, fill: false, opacity: 100 };
    }
    case 'blur': {
      const { x, y, w, h } = normalisedBox(p, q);
      return { id, type: 'blur', x, y, w, h, strength: b.size };
    }
    default:
      return assertNever(kind);
  }
}

export function makeMarker(id: number, points: Array<[number, number]>, b: Brush): MarkerShape {
  return { id, type: 'marker', points, color: b.color, lw: b.size, opacity: 55 };
}

export function makeStep(id: number, p: Point, n: number, b: Brush): StepShape {
  return { id, type: 'step', cx: p.x, cy: p.y, r: Math.max(14, 2 * b.size), n, color: b.color };
}

export function makeSmile(id: number, p: Point, emoji: string, b: Brush): SmileShape {
  return { id, type: 'smile', cx: p.x, cy: p.y, r: Math.max(16, 2 * b.size), emoji: emoji || DEFAULT_EMOJI };
}

export function makeText(id: number, p: Point, text: string, b: Brush): TextShape {
  return {
    id, type: 'text', x: p.x, y: p.y, text, color: b.color, fontSize: Math.max(12, 4 * b.size),
    fontFamily: 'sans-serif', bold: false, italic: false, underline: false,
  };
}

const clamp01 = (v: number): number => Math.min(1, Math.max(0, v));

/**
 * An opacity percentage as a fraction 0..1. Absent or empty values take the default; a value
 * that is not a finite number also falls back to it rather than poisoning the canvas alpha.
 */
export function opacityFraction(value: unknown, defaultPercent = 100): number {
  if (value === undefined || value === null || value === '') return clamp01(defaultPercent / 100);
  const n = Number(value);
  return Number.isFinite(n) ? clamp01(n / 100) : clamp01(defaultPercent / 100);
}

export function shapeOpacity(s: Shape): number {
  const raw = (s as { opacity?: unknown }).opacity;
  return opacityFraction(raw, s.type === 'marker' ? 55 : 100);
}

/** Deep copies through JSON text, so no copy shares a list or record with the source. */
export function cloneShapes(list: readonly Shape[]): Shape[] {
  return list.map((s) => JSON.parse(JSON.stringify(s)) as Shape);
}

export function cloneShape<S extends Shape>(s: S): S {
  return JSON.parse(JSON.stringify(s)) as S;
}

/** Text split into the lines it is drawn on. */
export function textLines(text: string): string[] {
  return text.split(/\r\n|\r|\n/);
}

/** Distance between the baselines of two lines of a multi-line text, in font sizes. */
export const TEXT_LINE_HEIGHT = 1.25;

/** A preview of a shape being drawn (never part of the document). */
export type Draft =
  | { type: 'arrow' | 'line' | 'rect' | 'ellipse' | 'blur' | 'crop'; x1: number; y1: number; x2: number; y2: number }
  | { type: 'marker'; points: Array<[number, number]> };
