// The editor canvas's redraw, with what it can keep between redraws: a layer holding the
// picture with the settled shapes drawn over it, the blurs' pixelated tiles (blurTiles.ts),
// and what the canvas itself shows. A redraw paints again only the part of the canvas where
// something differs from the last redraw (dirtyArea.ts): there it copies the layer back and
// draws whole what lies over it; the pixels are the ones renderScene draws from scratch.
//
// Nothing tells the cache what changed: each redraw compares every shape's text with the
// one it had at the previous redraw. The lowest shape that changed is the one being drawn,
// moved or restyled, so the layer stops below it and it is drawn anew each frame until a
// redraw finds it unchanged, when the layer takes it and the shapes above it in. Whatever
// the layer holds is checked the same way, shape by shape, with the picture and its size,
// so an undo, a crop, a new picture or any edit of a shape in it starts it again from the
// picture; the view's zoom never reaches the canvas's pixels.
//
// NOTE: the canvas is drawn on only through this cache. Anything else drawing on it, or
// clearing it by assigning its size unchanged, leaves the cache believing it shows what it
// showed; a new size is noticed.
//
// Measured with 50 shapes (5 blurs) over a 4K screenshot in the program's web view: a
// redraw from scratch took 29 ms (20 of them reading pixels back for the blurs); copying
// the whole layer takes 2.3 ms, and a frame of moving one shape about a millisecond.
import type { Box, Shape } from '../geometry/shapes';
import { BlurTiles, blurKeys, shapeText } from './blurTiles';
import { changedArea, settleArea, type Painted } from './dirtyArea';
import { boxesMeet, draftInk, inkBounds, selectionInk } from './ink';
import { context2d, drawDraft, drawSelection, drawShape, type RenderOptions, type Scene } from './render';

const pictureIds = new WeakMap<object, number>();
let nextPictureId = 1;

/** Names a picture object and its present size (a released held picture shrinks to nothing). */
function pictureName(p: Scene['picture']): string {
  let id = pictureIds.get(p);
  if (id === undefined) {
    id = nextPictureId++;
    pictureIds.set(p, id);
  }
  return `${id}:${p.naturalWidth}x${p.naturalHeight}`;
}

/** The parts of the boxes on a w×h canvas, in whole pixels; boxes off it dropped. */
function within(boxes: readonly Box[], w: number, h: number): Box[] {
  const out: Box[] = [];
  for (const b of boxes) {
    const x0 = Math.max(0, Math.floor(b.x)), y0 = Math.max(0, Math.floor(b.y));
    const x1 = Math.min(w, Math.ceil(b.x + b.w)), y1 = Math.min(h, Math.ceil(b.y + b.h));
    if (x1 > x0 && y1 > y0) out.push({ x: x0, y: y0, w: x1 - x0, h: y1 - y0 });
  }
  return out;
}

/** Index of the first text that differs between the lists (or the shorter list's length). */
function firstDifference(a: readonly string[], b: readonly string[]): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return n;
}

/**
 * The state every drawing function expects of a new context; set on each redraw because
 * the canvas is no longer cleared (which also reset its state) before it.
 */
function freshState(ctx: CanvasRenderingContext2D): void {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.globalAlpha = 1;
  ctx.globalCompositeOperation = 'source-over';
  ctx.filter = 'none';
  ctx.shadowColor = 'rgba(0, 0, 0, 0)';
  ctx.shadowBlur = 0;
  ctx.shadowOffsetX = 0;
  ctx.shadowOffsetY = 0;
  ctx.lineCap = 'butt';
  ctx.lineJoin = 'miter';
  ctx.miterLimit = 10;
  ctx.lineDashOffset = 0;
  ctx.setLineDash([]);
  ctx.textAlign = 'start';
  ctx.textBaseline = 'alphabetic';
  ctx.direction = 'inherit';
  ctx.imageSmoothingEnabled = true;
}

/** What the canvas shows now, as the last redraw left it. */
interface Shown {
  canvas: HTMLCanvasElement;
  picture: string;
  painted: Painted[];
}

/** A redraw whose changed area is more of the canvas than this redraws all of it. */
const PARTIAL_SHARE = 0.6;

export class SceneCache {
  private layer: HTMLCanvasElement | null = null;
  /** The picture the layer was started from, as pictureName gives it; empty when none. */
  private layerPicture = '';
  /** Texts of the shapes drawn on the layer, bottom up. */
  private held: string[] = [];
  /** Texts of the shapes at the previous redraw. */
  private previous: string[] = [];
  private readonly tiles = new BlurTiles();
  private shown: Shown | null = null;
  /**
   * The canvas whose drawing from the layer may still wait in its queue of draw calls. A
   * queued draw holds on to the layer's pixels, and drawing on the layer then copies all of
   * them first: 14 ms at 4K in headless Chromium, when two redraws run in one task (a shape
   * added, then the tool going back to select). Reading a pixel of that canvas carries out
   * its queue and lets go of them.
   */
  private queuedOn: CanvasRenderingContext2D | null = null;
  /** Canvases this cache listens to for a restored context (which comes back empty). */
  private readonly watched = new WeakSet<HTMLCanvasElement>();

  /**
   * Draws the scene on `canvas` (sized to the picture), as renderScene would draw it.
   * Returns false, having drawn nothing, when the canvas has no 2D context.
   */
  render(canvas: HTMLCanvasElement, scene: Scene, options: RenderOptions): boolean {
    const { picture, shapes } = scene;
    const w = picture.naturalWidth, h = picture.naturalHeight;
    let resized = false;
    // Assigning a size clears the canvas even when it is unchanged: only a new size is set.
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      resized = true;
    }
    const ctx = context2d(canvas);
    if (!ctx) return false;
    if (w === 0 || h === 0) return true;
    this.watch(canvas, () => { this.shown = null; });
    const name = pictureName(picture);
    const texts = shapes.map(shapeText);
    const inks = shapes.map((s) => inkBounds(s, options.measure));
    const keys = blurKeys(shapes, texts, inks, name);
    this.tiles.keepOnly(keys);
    const changed = firstDifference(texts, this.previous);
    this.previous = texts;
    const layer = this.layerFor(scene, name, texts, changed, keys);
    const frame = options.selectionFrame !== false ? scene.selected : undefined;
    const painted: Painted[] = shapes.map((s, i) => ({ key: s.type === 'blur' ? keys[i] : texts[i], ink: inks[i] && [inks[i]!] }));
    if (scene.draft) painted.push({ key: `draft ${JSON.stringify(scene.draft)}`, ink: draftInk(scene.draft) });
    if (frame) painted.push({ key: `frame ${shapeText(frame)}`, ink: selectionInk(frame, options.measure) });
    const was = this.shown;
    const area = layer && !resized && was?.canvas === canvas && was.picture === name
      ? this.areaToPaint(was.painted, painted, w, h)
      : 'all';
    if (area !== 'all' && area.length === 0) return true;

    // Unknown until the drawing is done, should it stop half way.
    this.shown = null;
    ctx.save();
    freshState(ctx);
    let from = 0;
    if (!layer) {
      ctx.clearRect(0, 0, w, h);
      ctx.drawImage(picture, 0, 0, w, h);
    } else if (area === 'all') {
      ctx.globalCompositeOperation = 'copy';
      ctx.drawImage(layer, 0, 0);
      ctx.globalCompositeOperation = 'source-over';
    } else {
      // Each box back as the layer has it (cleared, then drawn over: an exact copy).
      for (const b of area) {
        ctx.clearRect(b.x, b.y, b.w, b.h);
        ctx.drawImage(layer, b.x, b.y, b.w, b.h, b.x, b.y, b.w, b.h);
      }
    }
    if (layer) {
      from = this.held.length;
      this.queuedOn = ctx;
    }
    // Over a partial area, only what reaches into it, drawn whole without a clip (the area
    // holds all of its paint); the rest of the canvas keeps its pixels.
    const reaches = (i: number): boolean => {
      const ink = painted[i].ink;
      return area === 'all' || ink === null || ink.some((b) => area.some((a) => boxesMeet(a, b)));
    };
    for (let i = from; i < shapes.length; i++) if (reaches(i)) this.drawOne(ctx, shapes[i], keys[i]);
    let next = shapes.length;
    if (scene.draft && reaches(next++)) drawDraft(ctx, scene.draft);
    if (frame && reaches(next)) drawSelection(ctx, frame, options.measure);
    ctx.restore();
    this.shown = { canvas, picture: name, painted };
    return true;
  }

  /**
   * The boxes of a w×h canvas to paint again, going from what it shows to what is wanted;
   * 'all' when that is most of it or cannot be told.
   */
  private areaToPaint(shown: readonly Painted[], wanted: readonly Painted[], w: number, h: number): Box[] | 'all' {
    const changed = changedArea(shown, wanted);
    const settled = changed === 'all' ? 'all' : settleArea(changed, wanted, this.held.length);
    if (settled === 'all') return 'all';
    const area = within(settled, w, h);
    return area.reduce((sum, b) => sum + b.w * b.h, 0) > PARTIAL_SHARE * w * h ? 'all' : area;
  }

  /** Frees the layer and the tiles (the canvas shows no picture). */
  clear(): void {
    if (this.layer) {
      this.layer.width = 0;
      this.layer.height = 0;
    }
    this.layer = null;
    this.layerPicture = '';
    this.held = [];
    this.previous = [];
    this.shown = null;
    this.queuedOn = null;
    this.tiles.clear();
  }

  /** Calls `lost` when the canvas's context comes back after a loss, with no pixels. */
  private watch(canvas: HTMLCanvasElement, lost: () => void): void {
    if (this.watched.has(canvas)) return;
    this.watched.add(canvas);
    canvas.addEventListener('contextrestored', lost);
  }

  private drawOne(ctx: CanvasRenderingContext2D, s: Shape, key: string): void {
    if (s.type === 'blur') this.tiles.draw(ctx, s, key);
    else drawShape(ctx, s);
  }

  /**
   * The layer brought up to date: the picture and the shapes below `changed` (the lowest
   * shape changed since the previous redraw). Started again from the picture when the
   * picture differs or a shape it holds changed; null when no offscreen canvas can be had.
   */
  private layerFor(scene: Scene, name: string, texts: string[], changed: number, keys: string[]): HTMLCanvasElement | null {
    const { picture, shapes } = scene;
    let layer = this.layer;
    const stale = name !== this.layerPicture || firstDifference(this.held, texts) < this.held.length;
    if ((stale || this.held.length < changed) && this.queuedOn) {
      this.queuedOn.getImageData(0, 0, 1, 1);
      this.queuedOn = null;
    }
    if (!layer || stale) {
      if (!layer) {
        layer = document.createElement('canvas');
        this.watch(layer, () => { this.layerPicture = ''; });
      }
      // A fresh bitmap, as renderScene starts from.
      layer.width = picture.naturalWidth;
      layer.height = picture.naturalHeight;
      const lctx = context2d(layer);
      if (!lctx) return null;
      lctx.drawImage(picture, 0, 0, picture.naturalWidth, picture.naturalHeight);
      this.layer = layer;
      this.layerPicture = name;
      this.held = [];
    }
    const lctx = context2d(layer);
    if (!lctx) return null;
    for (let i = this.held.length; i < changed; i++) {
      this.drawOne(lctx, shapes[i], keys[i]);
      this.held.push(texts[i]);
    }
    return layer;
  }
}
