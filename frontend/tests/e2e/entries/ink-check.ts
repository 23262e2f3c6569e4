// The renderer's drawing and ink modules in a blank page: draws shapes, drafts and
// selection frames one at a time on a transparent canvas and answers where paint landed
// beside where the ink functions say it may.
import type { Box, Draft, Shape } from '../../../src/geometry/shapes';
import { draftInk, inkBounds, selectionInk } from '../../../src/render/ink';
import { context2d, drawDraft, drawSelection, drawShape, pixelateArea, textMeasurer } from '../../../src/render/render';

/** A shape drawn, a shape's dashed preview, or a shape's selection frame. */
export type Drawn = { shape: Shape } | { draft: Draft } | { frame: Shape };

export interface InkCheck {
  /** The box of the pixels drawing changed; null when it changed none. */
  painted: Box | null;
  /** Boxes said to hold all the paint (one for a shape); null when none could be told. */
  ink: Box[] | null;
  /** Changed pixels in none of those boxes, and the first of them. */
  outside: number;
  firstOutside: [number, number] | null;
}

const canvas = document.createElement('canvas');
canvas.width = 900;
canvas.height = 700;
const measure = textMeasurer(() => canvas);

/** Noise, so a blur changes pixels wherever it runs. */
function noise(ctx: CanvasRenderingContext2D): void {
  const img = ctx.createImageData(canvas.width, canvas.height);
  let seed = 7;
  for (let i = 0; i < img.data.length; i++) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    img.data[i] = i % 4 === 3 ? 255 : seed >> 16;
  }
  ctx.putImageData(img, 0, 0);
}

function check(d: Drawn): InkCheck {
  canvas.width = canvas.width;
  const ctx = context2d(canvas)!;
  const blur = 'shape' in d && d.shape.type === 'blur' ? d.shape : null;
  if (blur) noise(ctx);
  const before = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
  let ink: Box[] | null;
  if ('draft' in d) {
    drawDraft(ctx, d.draft);
    ink = draftInk(d.draft);
  } else if ('frame' in d) {
    drawSelection(ctx, d.frame, measure);
    ink = selectionInk(d.frame, measure);
  } else {
    if (blur) pixelateArea(ctx, blur.x, blur.y, blur.w, blur.h, blur.strength);
    else drawShape(ctx, d.shape);
    const b = inkBounds(d.shape, measure);
    ink = b && [b];
  }
  const after = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  let outside = 0;
  let firstOutside: [number, number] | null = null;
  const held = (x: number, y: number): boolean => !!ink && ink.some((b) => x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h);
  for (let i = 0; i < after.length; i += 4) {
    if (after[i] === before[i] && after[i + 1] === before[i + 1] && after[i + 2] === before[i + 2] && after[i + 3] === before[i + 3]) continue;
    const p = i / 4, x = p % canvas.width, y = Math.floor(p / canvas.width);
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    if (!held(x, y)) {
      outside++;
      firstOutside ??= [x, y];
    }
  }
  const painted = x0 === Infinity ? null : { x: x0, y: y0, w: x1 + 1 - x0, h: y1 + 1 - y0 };
  return { painted, ink, outside, firstOutside };
}

(window as unknown as Record<string, unknown>).__inkCheck = (drawn: Drawn[]): InkCheck[] => drawn.map(check);
