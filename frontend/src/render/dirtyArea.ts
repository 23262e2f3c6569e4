// Which part of the editor's canvas a redraw has to paint again. The canvas shows the
// picture with a list of things painted over it in order (shapes, then the draft and the
// selection frame), each known by a key that names everything its pixels depend on and by
// boxes that hold all of its paint. A pixel outside the paint of every thing that differs
// between the list shown and the list wanted is covered by the same things, in the same
// order, in both, so it already shows what is wanted. Pure: no DOM.
import type { Box } from '../geometry/shapes';
import { boxesMeet, union } from './ink';

/**
 * Two boxes are painted as one when that paints at most this many more pixels: in the
 * program's web view each copy from the layer costs about 0.1 ms however small, as much as
 * copying some 300 000 pixels.
 */
export const MERGE_SLACK = 100_000;

/** One thing painted over the picture. */
export interface Painted {
  /** Equal keys paint equal pixels (over equal pixels beneath). */
  key: string;
  /** Boxes holding all of its paint; null when that cannot be told (anywhere). */
  ink: Box[] | null;
}

const empty = (b: Box): boolean => !(b.w > 0 && b.h > 0);

function inside(b: Box, c: Box): boolean {
  return b.x >= c.x && b.y >= c.y && b.x + b.w <= c.x + c.w && b.y + b.h <= c.y + c.h;
}

const meetsAny = (boxes: readonly Box[], area: readonly Box[]): boolean => boxes.some((b) => area.some((a) => boxesMeet(a, b)));

/**
 * Boxes holding every pixel that may differ between `shown` and `wanted` (compared place by
 * place); none when nothing differs, 'all' when a paint cannot be told.
 */
export function changedArea(shown: readonly Painted[], wanted: readonly Painted[]): Box[] | 'all' {
  const area: Box[] = [];
  const n = Math.max(shown.length, wanted.length);
  for (let i = 0; i < n; i++) {
    const a = shown[i], b = wanted[i];
    if (a && b && a.key === b.key) continue;
    for (const p of [a, b]) {
      if (!p) continue;
      if (!p.ink) return 'all';
      for (const box of p.ink) if (!empty(box)) area.push(box);
    }
  }
  return area;
}

/**
 * `area` grown until it holds all the paint of everything from `from` on that reaches into
 * it: those are drawn again whole. Drawn with a clip to the area, shapes that cross its edge
 * come out with other antialiasing than drawn without one (Chromium's rasteriser takes
 * another path), and blurs write their whole tiles whatever the clip; drawn whole inside the
 * area, each paints exactly what it paints on a canvas of its own. 'all' when one of them has
 * no paint boxes.
 */
export function growOverDrawn(area: readonly Box[], painted: readonly Painted[], from: number): Box[] | 'all' {
  const grown = [...area];
  const taken = new Set<number>();
  for (let again = true; again;) {
    again = false;
    for (let i = from; i < painted.length; i++) {
      if (taken.has(i)) continue;
      const ink = painted[i].ink;
      if (!ink) return 'all';
      if (!meetsAny(ink, grown)) continue;
      taken.add(i);
      for (const b of ink) {
        if (empty(b) || grown.some((g) => inside(b, g))) continue;
        grown.push(b);
        again = true;
      }
    }
  }
  return grown;
}

const area = (b: Box): number => b.w * b.h;

/**
 * The boxes with pairs merged into one where that adds at most `slack` pixels (the
 * overlap of a pair counts once): fewer copies from the layer, of hardly more pixels.
 */
export function mergeBoxes(boxes: readonly Box[], slack = MERGE_SLACK): Box[] {
  const out = boxes.filter((b) => !empty(b));
  for (let merged = true; merged;) {
    merged = false;
    for (let i = 0; i < out.length && !merged; i++) {
      for (let j = i + 1; j < out.length; j++) {
        const u = union(out[i], out[j]);
        if (area(u) - area(out[i]) - area(out[j]) + overlap(out[i], out[j]) > slack) continue;
        out[i] = u;
        out.splice(j, 1);
        merged = true;
        break;
      }
    }
  }
  return out;
}

function overlap(a: Box, b: Box): number {
  const w = Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x);
  const h = Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

/**
 * The area to paint again: `changed` grown over what is drawn into it (growOverDrawn) with
 * its boxes merged (mergeBoxes), as long as merging takes in more; 'all' as growOverDrawn.
 */
export function settleArea(changed: readonly Box[], painted: readonly Painted[], from: number, slack = MERGE_SLACK): Box[] | 'all' {
  let boxes = [...changed];
  for (;;) {
    const grown = growOverDrawn(boxes, painted, from);
    if (grown === 'all') return 'all';
    const merged = mergeBoxes(grown, slack);
    if (merged.length === boxes.length && merged.every((b, i) => sameBox(b, boxes[i]))) return merged;
    boxes = merged;
  }
}

const sameBox = (a: Box, b: Box): boolean => a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
