// The page's editor surface: the #canvas element inside its scroll area. It shows the hint
// while there is no picture and draws the document through the renderer otherwise.
import { byId } from '../base/dom';
import type { Shape } from '../geometry/shapes';
import { holdPicture } from '../picture/held';
import { cutCanvas, type PagePicture } from '../picture/picture';
import { context2d, textMeasurer } from '../render/render';
import { SceneCache } from '../render/sceneCache';
import type { Scene, Surface } from './editor';
import { clearScrollFill, editorCanvas } from './view';

/** Width of one line of a text shape, measured on the editor canvas's context. */
export const measureTextLine = textMeasurer(editorCanvas);

/**
 * What the canvas shows when that is the document exactly as exported (no draft, no selection
 * frame); null otherwise. Every edit of a shape redraws in the same task, and a new picture, a
 * restore and a deletion come with a new shapes list, so the same picture and the same list of
 * the same length mean the same drawing.
 */
let shownPlain: { picture: PagePicture; shapes: readonly Shape[]; count: number } | null = null;

/** The editor canvas, when it shows `picture` with `shapes` as an export draws them; else null. */
export function canvasShowingExport(picture: PagePicture | null, shapes: readonly Shape[]): HTMLCanvasElement | null {
  const canvas = editorCanvas();
  if (!canvas || !picture || !shownPlain) return null;
  const same = shownPlain.picture === picture && shownPlain.shapes === shapes && shownPlain.count === shapes.length;
  return same && canvas.width === picture.naturalWidth && canvas.height === picture.naturalHeight ? canvas : null;
}

/** What the editor canvas keeps between its redraws. */
const editorScene = new SceneCache();

export const canvasSurface: Surface<PagePicture> = {
  show(scene: Scene<PagePicture>): boolean {
    const canvas = editorCanvas();
    const hint = byId('hint');
    if (!scene.picture) {
      shownPlain = null;
      if (canvas) { canvas.width = 0; canvas.height = 0; }
      editorScene.clear();
      if (hint) hint.style.display = '';
      clearScrollFill();
      return true;
    }
    if (hint) hint.style.display = 'none';
    shownPlain = null;
    if (!canvas) return false;
    const drawn = editorScene.render(canvas, { ...scene, picture: scene.picture }, { measure: measureTextLine });
    if (drawn && !scene.draft && !scene.selected) {
      shownPlain = { picture: scene.picture, shapes: scene.shapes, count: scene.shapes.length };
    }
    return drawn;
  },
  cut(r) {
    const canvas = editorCanvas();
    if (!canvas || !context2d(canvas) || canvas.width === 0) return null;
    // The cut is held as pixels: no image encoder runs, and decoding its address is instant.
    return holdPicture(cutCanvas(canvas, r));
  },
  measure: measureTextLine,
};
