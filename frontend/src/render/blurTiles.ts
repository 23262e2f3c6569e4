// Pixelated tiles of blur shapes, kept between redraws of the editor's canvas. A blur reads
// back the pixels beneath it: in the program's web view (Qt WebEngine 6.4) reading them costs
// about 15 ns a pixel, so the five 600×400 blurs of a 4K benchmark document took 20 ms of a
// 29 ms redraw. A tile is kept under a key naming everything its pixels come from, and is
// used again only while that key is the same:
//   - the picture (which object, and its size),
//   - the blur itself (its text: place, size, strength),
//   - in order, every shape beneath it whose paint may reach its area (ink.ts), each by its
//     text, or, for a blur beneath, by that blur's own key (its pixels depend on what lies
//     under it in turn).
// A change to any of these gives another key, so a tile never outlives what it shows.
import type { Box, Shape } from '../geometry/shapes';
import { blurArea, blurBlock, pixelateBuffer } from '../geometry/drawRules';
import { boxesMeet } from './ink';

/**
 * The text a shape is compared by: its JSON, where numbers that JSON would turn into null
 * (NaN, infinities) keep a text of their own, since the canvas draws them differently.
 */
export function shapeText(s: Shape): string {
  return JSON.stringify(s, (_key, v: unknown) => (typeof v === 'number' && !Number.isFinite(v) ? `${v}#` : v));
}

/**
 * The key of each blur's tile, by the shape's index; empty text for other shapes. `texts`
 * holds shapeText of each shape and `inks` its inkBounds; `picture` names the picture and
 * its size.
 */
export function blurKeys(shapes: readonly Shape[], texts: readonly string[], inks: ReadonlyArray<Box | null>, picture: string): string[] {
  const keys = shapes.map(() => '');
  for (let i = 0; i < shapes.length; i++) {
    const s = shapes[i];
    if (s.type !== 'blur') continue;
    const area = blurArea(s);
    // Shape texts are JSON objects, one line each: a newline never occurs inside one.
    const parts = [picture, texts[i]];
    if (area) {
      for (let j = 0; j < i; j++) {
        const ink = inks[j];
        if (ink === null || boxesMeet(ink, area)) parts.push(shapes[j].type === 'blur' ? `(${keys[j]})` : texts[j]);
      }
    }
    keys[i] = parts.join('\n');
  }
  return keys;
}

/** The tiles of the blurs of the document last drawn, by key. */
export class BlurTiles {
  private readonly tiles = new Map<string, ImageData>();

  /** Drops every tile whose key is not among `keys` (blurs gone, or changed beneath). */
  keepOnly(keys: readonly string[]): void {
    if (this.tiles.size === 0) return;
    const wanted = new Set(keys);
    for (const k of this.tiles.keys()) if (!wanted.has(k)) this.tiles.delete(k);
  }

  clear(): void {
    this.tiles.clear();
  }

  /**
   * Pixelates blur `s` on `ctx` as pixelateArea does, with the tile kept under `key` when
   * there is one; otherwise reads the pixels beneath, pixelates them and keeps the tile.
   */
  draw(ctx: CanvasRenderingContext2D, s: { x: number; y: number; w: number; h: number; strength: number }, key: string): void {
    const area = blurArea(s);
    if (!area) return;
    let tile = this.tiles.get(key);
    if (!tile) {
      tile = ctx.getImageData(area.x, area.y, area.w, area.h);
      pixelateBuffer(tile.data, area.w, area.h, blurBlock(s.strength));
      this.tiles.set(key, tile);
    }
    ctx.putImageData(tile, area.x, area.y);
  }
}
