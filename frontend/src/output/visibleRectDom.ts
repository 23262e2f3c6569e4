// Measures the page for the visible export rectangle: the scroll area (or the canvas frame
// when the page has no scroll area) and the canvas element, both as laid out right now.
import { editorCanvas, scrollContainer } from '../editor/view';
import { visibleRectOf, wholeCanvas, type ExportRect } from './visibleRect';

/** The visible part of the editor's canvas in canvas pixels; the whole canvas without a picture. */
export function visibleCanvasRect(hasPicture: boolean): ExportRect {
  const canvas = editorCanvas();
  if (!canvas) return wholeCanvas(0, 0);
  const viewport = scrollContainer();
  return visibleRectOf(
    hasPicture && viewport ? viewport.getBoundingClientRect() : null,
    canvas.getBoundingClientRect(),
    canvas.width,
    canvas.height,
  );
}
