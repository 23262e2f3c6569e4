// The page's editor surface: the #canvas element inside its scroll area. It shows the hint
// while there is no picture and draws the document through the renderer otherwise.
import { byId } from '../base/dom';
import { holdPicture } from '../picture/held';
import { cutCanvas, type PagePicture } from '../picture/picture';
import { context2d, textMeasurer } from '../render/render';
import { SceneCache } from '../render/sceneCache';
import type { Scene, Surface } from './editor';
import { clearScrollFill, editorCanvas } from './view';


/** Width of one line of a text shape, measured on the editor canvas's context. */
export const measureTextLine = textMeasurer(editorCanvas);

/** What the editor canvas keeps between its redraws. */
const editorScene = new SceneCache();

export const canvasSurface: Surface<PagePicture> = {
  show(scene: Scene<PagePicture>): boolean {
    const canvas = editorCanvas();
    const hint = byId('hint');
    if (!scene.picture) {
      if (canvas) { canvas.width = 0; canvas.height = 0; }
      editorScene.clear();
      if (hint) hint.style.display = '';
      clearScrollFill();
      return true;
    }
    if (hint) hint.style.display = 'none';
    if (!canvas) return false;
    return editorScene.render(canvas, { ...scene, picture: scene.picture }, { measure: measureTextLine });
  },
  cut(r) {
    const canvas = editorCanvas();
    const ctx = canvas ? context2d(canvas) : null;
    if (!canvas || !ctx || canvas.width === 0) return null;
    // The cut is held as pixels: no image encoder runs, and decoding its address is instant.
    return holdPicture(cutCanvas(ctx, r));
  },
  measure: measureTextLine,
};
