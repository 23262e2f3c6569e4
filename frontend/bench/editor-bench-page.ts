// Entry of the benchmark's page script: the whole page, plus a handle on the editor's own
// functions so the benchmark can build documents and time one redraw directly. Built only
// for the benchmark; the shipped bundle has no such handle.
import '../src/main';
import * as state from '../src/editor/state';
import { loadEditorImage } from '../src/editor/loading';
import { redraw } from '../src/editor/render';
import { pushSnapshot } from '../src/editor/document';
import { makeDragShape, makeMarker, makeSmile, makeStep, makeText } from '../src/editor/shapes';

(window as unknown as Record<string, unknown>).__editorBench = {
  state, loadEditorImage, redraw, pushSnapshot,
  makeDragShape, makeMarker, makeSmile, makeStep, makeText,
};
