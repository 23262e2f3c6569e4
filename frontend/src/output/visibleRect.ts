// The part of the canvas the user sees, in canvas pixels: what the copy action exports.
// Pure arithmetic on rectangles, so it can be checked without a page; `visibleCanvasRect`
// in visibleRectDom.ts measures the page's elements and hands them here.

/** A rectangle on screen in CSS pixels, as getBoundingClientRect gives it. */
export interface ScreenBox {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * A rectangle of whole canvas pixels with 0 ≤ x < canvas width, 0 ≤ y < canvas height,
 * w, h ≥ 1, x + w ≤ canvas width and y + h ≤ canvas height.
 */
export interface ExportRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export const wholeCanvas = (canvasW: number, canvasH: number): ExportRect => ({ x: 0, y: 0, w: canvasW, h: canvasH });

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

/**
 * The export rectangle of the canvas part that lies inside the viewport.
 *
 * `viewport` is the scroll area's whole box (a strip under its scroll bars counts as
 * visible), or null when there is no viewport or no picture: then the whole canvas.
 * Start edges round down and sizes round up, so a partly visible pixel is included. A canvas
 * displayed under 1 CSS pixel, or an overlap of half a CSS pixel or less in either direction
 * (the canvas wholly outside included), also gives the whole canvas.
 */
export function visibleRectOf(
  viewport: ScreenBox | null,
  canvasBox: ScreenBox,
  canvasW: number,
  canvasH: number,
): ExportRect {
  if (!viewport) return wholeCanvas(canvasW, canvasH);
  const boxW = canvasBox.right - canvasBox.left;
  const boxH = canvasBox.bottom - canvasBox.top;
  const left = Math.max(viewport.left, canvasBox.left);
  const top = Math.max(viewport.top, canvasBox.top);
  const right = Math.min(viewport.right, canvasBox.right);
  const bottom = Math.min(viewport.bottom, canvasBox.bottom);
  if (boxW < 1 || boxH < 1 || right <= left + 0.5 || bottom <= top + 0.5) return wholeCanvas(canvasW, canvasH);
  const sx = canvasW / boxW;
  const sy = canvasH / boxH;
  const x = clamp(Math.floor((left - canvasBox.left) * sx), 0, canvasW - 1);
  const y = clamp(Math.floor((top - canvasBox.top) * sy), 0, canvasH - 1);
  const w = clamp(Math.ceil((right - left) * sx), 1, canvasW - x);
  const h = clamp(Math.ceil((bottom - top) * sy), 1, canvasH - y);
  return { x, y, w, h };
}
