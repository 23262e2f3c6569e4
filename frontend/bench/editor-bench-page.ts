// Entry of the benchmark's page script: the whole page, plus a handle on the page's editor
// so the benchmark can build documents and time one redraw directly. Built only for the
// benchmark; the shipped bundle has no such handle.
import { editor } from '../src/main';
import { makeDragShape, makeMarker, makeSmile, makeStep, makeText } from '../src/geometry/shapes';

(window as unknown as Record<string, unknown>).__editorBench = {
  document: editor.document,
  loadEditorImage: (src: string) => editor.loadPicture(src),
  redraw: () => editor.redraw(),
  pushSnapshot: () => editor.record(),
  makeDragShape, makeMarker, makeSmile, makeStep, makeText,
};
