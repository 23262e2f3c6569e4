// Entry of the benchmark's page script: the whole page, plus a handle on the page's editor
// so the benchmark can build documents and time one redraw directly. Built only for the
// benchmark; the shipped bundle has no such handle.
import { editor } from '../src/main';
import { makeDragShape, makeMarker, makeSmile, makeStep, makeText } from '../src/geometry/shapes';
import { renderScene, type Scene } from '../src/render/render';
import { SceneCache } from '../src/render/sceneCache';
import { measureTextLine } from '../src/editor/surface';

let scratch: HTMLCanvasElement | null = null;

/** The editor's scene as its canvas draws it; null without a picture. */
function editorScene(): Scene | null {
  const picture = editor.document.picture;
  if (!picture) return null;
  return {
    picture, shapes: editor.document.shapes, draft: editor.draft,
    selected: editor.tool === 'select' ? editor.selectedShape() : undefined,
  };
}

(window as unknown as Record<string, unknown>).__editorBench = {
  document: editor.document,
  loadEditorImage: (src: string) => editor.loadPicture(src),
  redraw: () => editor.redraw(),
  pushSnapshot: () => editor.record(),
  /**
   * The editor's scene drawn by the renderer that keeps nothing between redraws (as every
   * redraw was drawn before the editor's canvas kept layers), on a canvas of its own; the
   * canvas is returned so the caller can read a pixel of it.
   */
  redrawFromScratch: (): HTMLCanvasElement | null => {
    const scene = editorScene();
    if (!scene) return null;
    scratch ??= document.createElement('canvas');
    renderScene(scratch, scene, { measure: measureTextLine });
    return scratch;
  },
  /**
   * The editor's scene drawn by a new SceneCache on a canvas of its own: the layer built
   * from the picture and every blur's tile made, as the first redraw after a new picture.
   */
  redrawCold: (): HTMLCanvasElement | null => {
    const scene = editorScene();
    if (!scene) return null;
    scratch ??= document.createElement('canvas');
    const cache = new SceneCache();
    cache.render(scratch, scene, { measure: measureTextLine });
    cache.clear();
    return scratch;
  },
  makeDragShape, makeMarker, makeSmile, makeStep, makeText,
};
