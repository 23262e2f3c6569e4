// What the shape inspector shows for each kind and how its values map to shape fields.
// Pure: no DOM.
import { assertNever, type Shape, type ShapeKind } from '../geometry/shapes';

export interface InspectorControls {
  color: boolean;
  size: boolean;
  opacity: boolean;
  fill: boolean;
  textSize: boolean;
  font: boolean;
  styles: boolean;
}

export function inspectorControls(kind: ShapeKind): InspectorControls {
  const none: InspectorControls = { color: false, size: false, opacity: false, fill: false, textSize: false, font: false, styles: false };
  switch (kind) {
    case 'smile': return { ...none, size: true };
    case 'text': return { ...none, color: true, textSize: true, font: true, styles: true };
    case 'marker': return { ...none, color: true, size: true, opacity: true };
    case 'rect':
    case 'ellipse': return { ...none, color: true, size: true, opacity: true, fill: true };
    // A blur is drawn without colour; its colour control is shown all the same, like the
    // other shapes', so the panel keeps one layout for every box-like kind.
    case 'blur':
    case 'step':
    case 'arrow':
    case 'line': return { ...none, color: true, size: true };
    default: return assertNever(kind);
  }
}

export interface SizeRange { min: number; max: number; step: number; value: number }

const hold = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));
const num = (v: unknown, dflt: number): number => (typeof v === 'number' && Number.isFinite(v) ? v : dflt);

/** The size slider's range for a shape and the value it shows (held to the range). */
export function sizeRangeFor(s: Shape): SizeRange {
  const r = (min: number, max: number, step: number, raw: number): SizeRange =>
    ({ min, max, step, value: hold(raw, min, max) });
  switch (s.type) {
    case 'smile': return r(8, 200, 1, Math.round(num(s.r, 24)));
    case 'step': return r(8, 80, 1, Math.round(num(s.r, 16)));
    case 'blur': return r(1, 20, 1, Math.round(num(s.strength, 6)));
    case 'marker': return r(1, 40, 0.5, num(s.lw, 4));
    case 'arrow': case 'line': case 'rect': case 'ellipse': case 'text':
      return r(1, 40, 1, Math.round(num((s as { lw?: number }).lw, 4)));
    default: return assertNever(s);
  }
}

/** Applies the size slider's value v to the shape's size field. */
export function applySize(s: Shape, v: number): void {
  switch (s.type) {
    case 'step': case 'smile': s.r = Math.max(8, v); return;
    case 'blur': s.strength = Math.max(1, v); return;
    case 'arrow': case 'line': case 'rect': case 'ellipse': case 'marker': s.lw = Math.max(1, v); return;
    case 'text': return;
    default: assertNever(s);
  }
}

/** The number field's text as a font size: empty reads as 0, everything is held to 10..220. */
export function textSizeFromField(value: string): number | null {
  const v = value.trim() === '' ? 0 : Number(value);
  if (Number.isNaN(v)) return null;
  return hold(v, 10, 220);
}

export const FONT_CHOICES: ReadonlyArray<readonly [string, string]> = [
  ['sans-serif', 'Sans'], ['serif', 'Serif'], ['monospace', 'Mono'],
  ["'Segoe UI'", 'Segoe UI'], ["'Arial'", 'Arial'], ["'Times New Roman'", 'Times'],
  ["'Trebuchet MS'", 'Trebuchet'], ["'Verdana'", 'Verdana'], ["'Courier New'", 'Courier'],
  ["'Georgia'", 'Georgia'],
];

/** Inspector top-left: 44 page pixels above the box's top-left, at least 8 from the window edge. */
export function inspectorPosition(
  canvasRect: { left: number; top: number; width: number; height: number },
  pixelW: number, pixelH: number, box: { x: number; y: number },
): { left: number; top: number } {
  const fx = pixelW > 0 ? canvasRect.width / pixelW : 1;
  const fy = pixelH > 0 ? canvasRect.height / pixelH : 1;
  return {
    left: Math.max(8, canvasRect.left + box.x * fx),
    top: Math.max(8, canvasRect.top + box.y * fy - 44),
  };
}

export const EMOJI_LIST: readonly string[] = [
  '😀', '😁', '😂', '🤣', '😃', '😄', '😅', '😆', '😉', '😊', '😋', '😎', '😍', '🥰', '😘', '😗', '😙', '😚', '🙂', '🤗',
  '🤩', '🤔', '🤨', '😐', '😑', '😶', '🙄', '😏', '😣', '😥', '😮', '🤐', '😯', '😪', '😫', '🥱', '😴', '😌', '😛', '😜',
  '😝', '🤤', '😒', '😓', '😔', '😕', '🙃', '🫠', '🤑', '😲', '☹️', '🙁', '😖', '😞', '😟', '😤', '😢', '😭', '😦', '😧',
  '😨', '😩', '🤯', '😬', '😰', '😱', '🥵', '🥶', '😳', '🤪', '😵', '🫨', '😡', '😠', '🤬', '😷', '🤒', '🤕', '🤢', '🤮',
  '🤧', '😇', '🥳', '🥸', '😈', '👿', '🤡', '💩', '👻', '💀', '☠️', '👽', '🤖', '🎃', '😺', '😸', '😹', '😻', '😼', '😽',
  '🙀', '😿', '😾',
];
