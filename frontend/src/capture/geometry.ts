// Pure geometry of the region overlay: where the picture stands on the canvas and how a
// dragged rectangle in canvas pixels maps to picture pixels.

export interface Fit {
  x: number;
  y: number;
  width: number;
  height: number;
  /** Canvas pixels per picture pixel (at most 1: the picture is never enlarged). */
  scale: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Smallest drag, in canvas pixels, that counts as a selection. */
export const MIN_SELECTION = 2;

/** Places a picture centred in a box, scaled down to fit but never up. */
export function fitRect(picW: number, picH: number, boxW: number, boxH: number): Fit {
  const scale = Math.min(boxW / picW, boxH / picH, 1);
  const width = Math.round(picW * scale);
  const height = Math.round(picH * scale);
  return {
    x: Math.round((boxW - width) / 2),
    y: Math.round((boxH - height) / 2),
    width,
    height,
    scale,
  };
}

/** The rectangle between two points, or null while either is missing. */
export function selectionRect(start: Point | null, end: Point | null): Rect | null {
  if (!start || !end) return null;
  return {
    x: Math.min(start.x, end.x),
    y: Math.min(start.y, end.y),
    width: Math.abs(end.x - start.x),
    height: Math.abs(end.y - start.y),
  };
}

/**
 * The selection in picture pixels, or null when there is none or it is smaller than
 * MIN_SELECTION in either direction. A selection that starts in the margin beside the
 * picture starts at the picture's edge and keeps its converted size as far as the picture
 * reaches.
 */
export function selectionInPicture(sel: Rect | null, fit: Fit, picW: number, picH: number): Rect | null {
  if (!sel || sel.width < MIN_SELECTION || sel.height < MIN_SELECTION) return null;
  let x = Math.round((sel.x - fit.x) / fit.scale);
  let y = Math.round((sel.y - fit.y) / fit.scale);
  let width = Math.round(sel.width / fit.scale);
  let height = Math.round(sel.height / fit.scale);
  x = clamp(x, 0, picW - 1);
  y = clamp(y, 0, picH - 1);
  width = clamp(width, 1, picW - x);
  height = clamp(height, 1, picH - y);
  return { x, y, width, height };
}

function clamp(v: number, lo: number, hi: number): number {
  return Math.min(Math.max(v, lo), hi);
}
