// Drawing a document on a canvas: the base picture, each shape kind, blur pixelation, the
// draft preview and the selection frame. renderScene draws from scratch and keeps nothing
// between renders (pictures that leave the editor are drawn so); the editor's canvas keeps
// layers between its redraws (sceneCache.ts). Nothing here knows about the page around the
// canvas.
import { shapeBounds, type MeasureText } from '../geometry/shapeGeometry';
import {
  assertNever, isSegment, shapeOpacity, textLines, DEFAULT_EMOJI, TEXT_LINE_HEIGHT,
  type Draft, type Shape, type TextShape,
} from '../geometry/shapes';
import { arrowHead, blurArea, blurBlock, pixelateBuffer, textFont } from '../geometry/drawRules';
export const ACCENT = '#66a3ff';
const HANDLE_FILL = '#fff';
/** Colour emoji families: Windows, macOS, then the Linux one, before the generic fallback. */
export const EMOJI_FONTS = '"Segoe UI Emoji", "Apple Color Emoji", "Noto Color Emoji", sans-serif';

const contexts = new WeakMap<HTMLCanvasElement, CanvasRenderingContext2D>();

/**
 * The canvas's 2D context, made once per element. Blur shapes read pixels back on every
 * redraw, so the context asks for a canvas kept in memory where reads are cheap.
 */
export function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D | null {
  let ctx = contexts.get(canvas);
  if (!ctx) {
    ctx = canvas.getContext('2d', { willReadFrequently: true }) ?? undefined;
    if (ctx) contexts.set(canvas, ctx);
  }
  return ctx ?? null;
}

let scratch: CanvasRenderingContext2D | null = null;

/**
 * Measures one line of a text shape in its font on the given canvas's context (a scratch
 * canvas when there is none), so widths match what that canvas draws.
 */
export function textMeasurer(canvas: () => HTMLCanvasElement | null): MeasureText {
  return (s, line) => {
    const c = canvas();
    let ctx = c ? context2d(c) : null;
    if (!ctx) {
      scratch ??= document.createElement('canvas').getContext('2d');
      ctx = scratch;
    }
    if (!ctx) return 0;
    ctx.save();
    ctx.font = textFont(s);
    const w = ctx.measureText(line).width;
    ctx.restore();
    return w;
  };
}

function drawText(ctx: CanvasRenderingContext2D, s: TextShape): void {
  ctx.fillStyle = s.color;
  ctx.font = textFont(s);
  ctx.textBaseline = 'top';
  const lines = textLines(String(s.text ?? ''));
  const lh = TEXT_LINE_HEIGHT * s.fontSize;
  lines.forEach((line, i) => ctx.fillText(line, s.x, s.y + i * lh));
  if (!s.underline) return;
  ctx.strokeStyle = s.color;
  ctx.lineWidth = Math.max(1, s.fontSize / 16);
  lines.forEach((line, i) => {
    const w = ctx.measureText(line).width;
    const y = s.y + i * lh + 1.12 * s.fontSize;
    ctx.beginPath();
    ctx.moveTo(s.x, y);
    ctx.lineTo(s.x + w, y);
    ctx.stroke();
  });
}

export function drawShape(ctx: CanvasRenderingContext2D, s: Shape): void {
  ctx.save();
  ctx.globalAlpha *= shapeOpacity(s);
  switch (s.type) {
    case 'line':
    case 'arrow': {
      ctx.strokeStyle = s.color;
      ctx.lineWidth = s.lw;
      ctx.beginPath();
      ctx.moveTo(s.x1, s.y1);
      ctx.lineTo(s.x2, s.y2);
      ctx.stroke();
      if (s.type === 'arrow') {
        const [a, b, c] = arrowHead(s);
        ctx.fillStyle = s.color;
        ctx.beginPath();
        ctx.moveTo(a[0], a[1]);
        ctx.lineTo(b[0], b[1]);
        ctx.lineTo(c[0], c[1]);
        ctx.closePath();
        ctx.fill();
      }
      break;
    }
    case 'rect':
      ctx.strokeStyle = s.color;
      ctx.lineWidth = s.lw;
      if (s.fill) {
        ctx.fillStyle = s.color;
        ctx.fillRect(s.x, s.y, s.w, s.h);
      }
      ctx.strokeRect(s.x, s.y, s.w, s.h);
      break;
    case 'ellipse':
      ctx.strokeStyle = s.color;
      ctx.lineWidth = s.lw;
      ctx.beginPath();
      ctx.ellipse(s.x + s.w / 2, s.y + s.h / 2, Math.abs(s.w) / 2, Math.abs(s.h) / 2, 0, 0, Math.PI * 2);
      if (s.fill) {
        ctx.fillStyle = s.color;
        ctx.fill();
      }
      ctx.stroke();
      break;
    case 'text':
      drawText(ctx, s);
      break;
    case 'marker': {
      const pts = Array.isArray(s.points) ? s.points : [];
      if (pts.length === 0) break;
      ctx.strokeStyle = s.color;
      ctx.lineWidth = 2 * s.lw;
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.beginPath();
      ctx.moveTo(pts[0][0], pts[0][1]);
      for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i][0], pts[i][1]);
      ctx.stroke();
      break;
    }
    case 'step':
      ctx.fillStyle = s.color;
      ctx.beginPath();
      ctx.arc(s.cx, s.cy, s.r, 0, Math.PI * 2);
      ctx.fill();
      ctx.strokeStyle = '#fff';
      ctx.lineWidth = 2;
      ctx.stroke();
      ctx.fillStyle = '#fff';
      ctx.font = `${Math.max(12, s.r)}px sans-serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(String(s.n), s.cx, s.cy);
      break;
    case 'smile':
      ctx.font = `${Math.max(16, 1.55 * s.r)}px ${EMOJI_FONTS}`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(s.emoji || DEFAULT_EMOJI, s.cx, s.cy);
      break;
    case 'blur':
      // Drawn by pixelateArea, which reads what lies beneath it.
      break;
    default:
      assertNever(s);
  }
  ctx.restore();
}

export function pixelateArea(ctx: CanvasRenderingContext2D, x: number, y: number, w: number, h: number, strength: number): void {
  const area = blurArea({ x, y, w, h });
  if (!area) return;
  const img = ctx.getImageData(area.x, area.y, area.w, area.h);
  pixelateBuffer(img.data, area.w, area.h, blurBlock(strength));
  ctx.putImageData(img, area.x, area.y);
}

export function drawDraft(ctx: CanvasRenderingContext2D, d: Draft): void {
  ctx.save();
  ctx.setLineDash([6, 4]);
  ctx.strokeStyle = ACCENT;
  ctx.lineWidth = 2;
  switch (d.type) {
    case 'rect':
    case 'ellipse':
    case 'blur':
    case 'crop':
      ctx.strokeRect(d.x1, d.y1, d.x2 - d.x1, d.y2 - d.y1);
      break;
    case 'line':
    case 'arrow':
      ctx.beginPath();
      ctx.moveTo(d.x1, d.y1);
      ctx.lineTo(d.x2, d.y2);
      ctx.stroke();
      break;
    case 'marker':
      if (d.points.length > 0) {
        ctx.beginPath();
        ctx.moveTo(d.points[0][0], d.points[0][1]);
        for (const [px, py] of d.points.slice(1)) ctx.lineTo(px, py);
        ctx.stroke();
      }
      break;
    default:
      assertNever(d);
  }
  ctx.restore();
}

function handleCircle(ctx: CanvasRenderingContext2D, x: number, y: number, r: number): void {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fillStyle = HANDLE_FILL;
  ctx.fill();
  ctx.strokeStyle = ACCENT;
  ctx.lineWidth = 1.5;
  ctx.stroke();
}

export function drawSelection(ctx: CanvasRenderingContext2D, s: Shape, measure: MeasureText): void {
  const b = shapeBounds(s, measure);
  if (!b) return;
  ctx.save();
  ctx.setLineDash([4, 3]);
  ctx.strokeStyle = ACCENT;
  ctx.lineWidth = 1.5;
  ctx.strokeRect(b.x, b.y, b.w, b.h);
  ctx.setLineDash([]);
  const corners: Array<[number, number]> = [[b.x, b.y], [b.x + b.w, b.y], [b.x + b.w, b.y + b.h], [b.x, b.y + b.h]];
  for (const [x, y] of corners) handleCircle(ctx, x, y, 5);
  if (isSegment(s)) {
    handleCircle(ctx, s.x1, s.y1, 6);
    handleCircle(ctx, s.x2, s.y2, 6);
  }
  ctx.restore();
}

/** A picture the canvas can draw, with its natural size. */
export type RenderPicture = CanvasImageSource & { naturalWidth: number; naturalHeight: number };

export interface Scene {
  picture: RenderPicture;
  shapes: readonly Shape[];
  /** The shape being drawn, as a dashed preview. */
  draft?: Draft | null;
  /** The selected shape, framed with its handles. */
  selected?: Shape;
}

export interface RenderOptions {
  /** Frame the selected shape; off for pictures that leave the editor. Default on. */
  selectionFrame?: boolean;
  measure: MeasureText;
}

/**
 * Draws the scene from the picture upward on a canvas of the picture's size. Returns false,
 * having drawn nothing, when the canvas has no 2D context.
 */
export function renderScene(canvas: HTMLCanvasElement, scene: Scene, options: RenderOptions): boolean {
  const { picture } = scene;
  // Assigning the size clears the canvas and resets every drawing state, even when unchanged.
  canvas.width = picture.naturalWidth;
  canvas.height = picture.naturalHeight;
  const ctx = context2d(canvas);
  if (!ctx) return false;
  ctx.drawImage(picture, 0, 0, picture.naturalWidth, picture.naturalHeight);
  for (const s of scene.shapes) {
    if (s.type === 'blur') pixelateArea(ctx, s.x, s.y, s.w, s.h, s.strength);
    else drawShape(ctx, s);
  }
  if (scene.draft) drawDraft(ctx, scene.draft);
  if (scene.selected && options.selectionFrame !== false) drawSelection(ctx, scene.selected, options.measure);
  return true;
}
