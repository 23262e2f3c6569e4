// Pure drawing rules: the font text of a text shape, the arrow head, blur pixelation over
// an RGBA buffer. No DOM, so they are tested directly.
import type { Box, TextShape } from './shapes';

export function textFont(s: TextShape): string {
  return `${s.italic ? 'italic' : 'normal'} ${s.bold ? '700' : '400'} ${s.fontSize}px ${s.fontFamily || 'sans-serif'}`;
}

export function arrowHead(s: { x1: number; y1: number; x2: number; y2: number; lw: number }): Array<[number, number]> {
  const th = Math.atan2(s.y2 - s.y1, s.x2 - s.x1);
  const len = Math.max(10, 3 * s.lw);
  const a = Math.PI / 7;
  return [
    [s.x2, s.y2],
    [s.x2 - len * Math.cos(th - a), s.y2 - len * Math.sin(th - a)],
    [s.x2 - len * Math.cos(th + a), s.y2 - len * Math.sin(th + a)],
  ];
}

/** The whole pixels a blur reads and writes back; null when it is too small to pixelate. */
export function blurArea(s: { x: number; y: number; w: number; h: number }): Box | null {
  const x = Math.floor(s.x), y = Math.floor(s.y), w = Math.floor(s.w), h = Math.floor(s.h);
  return w >= 2 && h >= 2 ? { x, y, w, h } : null;
}

/** Block side of a blur: never under 4 picture pixels. */
export const blurBlock = (strength: number): number => Math.max(4, 2 * strength);

/**
 * Replaces each block of the pixels with the colour of its top-left pixel (alpha kept).
 * Pure over an RGBA buffer, so the rule is tested without a canvas.
 */
export function pixelateBuffer(data: Uint8ClampedArray, w: number, h: number, block: number): void {
  for (let by = 0; by < h; by += block) {
    const yEnd = Math.min(h, by + block);
    for (let bx = 0; bx < w; bx += block) {
      const xEnd = Math.min(w, bx + block);
      const src = (by * w + bx) * 4;
      const r = data[src], g = data[src + 1], b = data[src + 2];
      for (let y = by; y < yEnd; y++) {
        let o = (y * w + bx) * 4;
        for (let x = bx; x < xEnd; x++, o += 4) {
          data[o] = r; data[o + 1] = g; data[o + 2] = b;
        }
      }
    }
  }
}
