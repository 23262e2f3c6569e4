// Entry of the benchmark's page script: the whole page, plus a handle on the page's editor
// so the benchmark can build documents and time one redraw directly. Built only for the
// benchmark; the shipped bundle has no such handle.
import { editor } from '../src/main';
import { makeDragShape, makeMarker, makeSmile, makeStep, makeText } from '../src/geometry/shapes';
import { renderScene } from '../src/render/render';
import { measureTextLine } from '../src/editor/surface';

let scratch: HTMLCanvasElement | null = null;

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
    const picture = editor.document.picture;
    if (!picture) return null;
    scratch ??= document.createElement('canvas');
    renderScene(scratch, {
      picture, shapes: editor.document.shapes, draft: editor.draft,
      selected: editor.tool === 'select' ? editor.selectedShape() : undefined,
    }, { measure: measureTextLine });
    return scratch;
  },
  makeDragShape, makeMarker, makeSmile, makeStep, makeText,
};
