// Which part of the editor's canvas a redraw has to paint again. The canvas shows the
// picture with a list of things painted over it in order (shapes, then the draft and the
// selection frame), each known by a key that names everything its pixels depend on and by
// its ink box. A pixel outside the ink of every thing that differs between the list shown
// and the list wanted is covered by the same things, in the same order, in both, so it
// already shows what is wanted. Pure: no DOM.
import type { Box } from '../geometry/shapes';
import { boxesMeet, union } from './ink';

/** One thing painted over the picture. */
export interface Painted {
  /** Equal keys paint equal pixels (over equal pixels beneath). */
  key: string;
  /** Where it may paint; null when that cannot be told (anywhere). */
  ink: Box | null;
}

/**
 * The box holding every pixel that may differ between `shown` and `wanted` (compared place
 * by place); null when nothing differs, 'all' when an ink cannot be told.
 */
export function changedArea(shown: readonly Painted[], wanted: readonly Painted[]): Box | null | 'all' {
  let area: Box | null = null;
  const n = Math.max(shown.length, wanted.length);
  for (let i = 0; i < n; i++) {
    const a = shown[i], b = wanted[i];
    if (a && b && a.key === b.key) continue;
    for (const p of [a, b]) {
      if (!p) continue;
      if (!p.ink) return 'all';
      if (p.ink.w > 0 && p.ink.h > 0) area = area ? union(area, p.ink) : p.ink;
    }
  }
  return area;
}

/**
 * `area` grown until it holds the whole ink of everything from `from` on that reaches into
 * it: those are drawn again whole. Drawn with a clip to the area, shapes that cross its edge
 * come out with other antialiasing than drawn without one (Chromium's rasteriser takes
 * another path), and blurs write their whole tiles whatever the clip; drawn whole inside the
 * area, each paints exactly what it paints on a canvas of its own. 'all' when one of them has
 * no ink box.
 */
export function growOverDrawn(area: Box, painted: readonly Painted[], from: number): Box | 'all' {
  let grown = area;
  for (let again = true; again;) {
    again = false;
    for (let i = from; i < painted.length; i++) {
      const ink = painted[i].ink;
      if (!ink) return 'all';
      if (!boxesMeet(ink, grown)) continue;
      const next = union(grown, ink);
      if (next.x !== grown.x || next.y !== grown.y || next.w !== grown.w || next.h !== grown.h) {
        grown = next;
        again = true;
      }
    }
  }
  return grown;
}
