// Mouse input on the canvas as one small state machine:
//   idle → panning | dragging a shape | drawing a marker | drawing a box or line | waiting for text
// and back to idle on release (or when the text dialog closes).
import { ed, baseImage, currentBrush, editorCanvas, findShape, takeShapeId, type ToolName } from './state';
import {
  hitTest, moveShape, pagePointToPicture, resizeLine, resizeShape, setLineEnd, type HandleName,
} from './geometry';
import {
  cloneShape, makeDragShape, makeMarker, makeSmile, makeStep, makeText,
  type DragKind, type Point, type Shape,
} from './shapes';
import { measureTextLine, redraw } from './render';
import { pushSnapshot } from './document';
import { backToSelect, clearSelection } from './tools';
import { applyCrop } from './loading';
import { scrollContainer } from './view';
import { askText } from './textDialog';
import { setStatus } from '../base/status';

/** A drag shorter than this in both directions adds nothing. */
export const MIN_DRAG = 3;

type DragOp =
  | { kind: 'move'; id: number; sx: number; sy: number }
  | { kind: 'line-end'; id: number; end: 1 | 2 }
  | { kind: 'resize' | 'resize-line'; id: number; handle: HandleName; startMouse: Point; startShape: Shape };

type BoxTool = DragKind | 'crop';

export type PointerState =
  | { name: 'idle' }
  | { name: 'panning'; startX: number; startY: number; scrollLeft: number; scrollTop: number }
  | { name: 'dragging'; op: DragOp }
  | { name: 'drawingMarker'; points: Array<[number, number]> }
  | { name: 'drawingBox'; tool: BoxTool; start: Point }
  | { name: 'waitingText' };

let state: PointerState = { name: 'idle' };

export function pointerState(): PointerState['name'] {
  return state.name;
}

/** The picture point under a mouse event, through the canvas element's displayed size. */
export function canvasPoint(e: { clientX: number; clientY: number }): Point | null {
  const canvas = editorCanvas();
  if (!canvas) return null;
  return pagePointToPicture(e.clientX, e.clientY, canvas.getBoundingClientRect(), canvas.width, canvas.height);
}

const isDragKind = (t: ToolName): t is DragKind =>
  t === 'arrow' || t === 'line' || t === 'rect' || t === 'ellipse' || t === 'blur';

function addShape(s: Shape): void {
  ed.shapes.push(s);
  pushSnapshot();
  redraw();
  backToSelect();
}

function pressSelect(e: MouseEvent, p: Point): void {
  const hit = hitTest(p, {
    shapes: ed.shapes, selectedId: ed.selectedId, tool: ed.currentTool,
    currentSize: currentBrush().size, measure: measureTextLine,
  });
  if (!hit) {
    clearSelection();
    const c = scrollContainer();
    state = { name: 'panning', startX: e.clientX, startY: e.clientY, scrollLeft: c?.scrollLeft ?? 0, scrollTop: c?.scrollTop ?? 0 };
    redraw();
    return;
  }
  switch (hit.kind) {
    case 'shape':
      ed.selectedId = hit.id;
      state = { name: 'dragging', op: { kind: 'move', id: hit.id, sx: p.x, sy: p.y } };
      redraw();
      return;
    case 'handle-line':
      state = { name: 'dragging', op: { kind: 'line-end', id: hit.id, end: hit.end } };
      return;
    case 'resize':
    case 'resize-line': {
      const s = findShape(hit.id);
      if (!s) return;
      state = { name: 'dragging', op: { kind: hit.kind, id: hit.id, handle: hit.handle, startMouse: p, startShape: cloneShape(s) } };
      return;
    }
  }
}

async function pressText(p: Point): Promise<void> {
  state = { name: 'waitingText' };
  let text: string | null;
  try {
    text = await askText();
  } finally {
    if (state.name === 'waitingText') state = { name: 'idle' };
  }
  if (!text || !baseImage) return;
  addShape(makeText(takeShapeId(), p, text, currentBrush()));
}

export function onCanvasPress(e: MouseEvent): void {
  if (e.button === 2 || !baseImage) return;
  if (state.name === 'waitingText') return;
  const p = canvasPoint(e);
  if (!p) return;
  const tool = ed.currentTool;
  switch (tool) {
    case 'select':
      pressSelect(e, p);
      return;
    case 'text':
      void pressText(p);
      return;
    case 'step': {
      const s = makeStep(takeShapeId(), p, ed.stepCounter, currentBrush());
      ed.stepCounter++;
      addShape(s);
      return;
    }
    case 'smile':
      addShape(makeSmile(takeShapeId(), p, ed.currentEmoji, currentBrush()));
      return;
    case 'marker':
      state = { name: 'drawingMarker', points: [[p.x, p.y]] };
      return;
    case 'arrow': case 'line': case 'rect': case 'ellipse': case 'blur': case 'crop':
      state = { name: 'drawingBox', tool, start: p };
      ed.draft = { type: tool, x1: p.x, y1: p.y, x2: p.x, y2: p.y };
      return;
  }
}

function dragShape(op: DragOp, p: Point): void {
  const s = findShape(op.id);
  if (!s) {
    // The shape went away mid-drag (an undo by key): end without a snapshot.
    state = { name: 'idle' };
    return;
  }
  switch (op.kind) {
    case 'move':
      moveShape(s, p.x - op.sx, p.y - op.sy);
      op.sx = p.x; op.sy = p.y;
      break;
    case 'line-end':
      setLineEnd(s, op.end, p);
      break;
    case 'resize':
    case 'resize-line': {
      Object.assign(s, cloneShape(op.startShape));
      const dx = p.x - op.startMouse.x, dy = p.y - op.startMouse.y;
      if (op.kind === 'resize') resizeShape(s, op.handle, dx, dy, op.startShape, measureTextLine);
      else resizeLine(s, op.handle, dx, dy, op.startShape, measureTextLine);
      break;
    }
  }
  redraw();
}

export function onCanvasMove(e: MouseEvent): void {
  if (!baseImage) return;
  if (state.name === 'panning') {
    const c = scrollContainer();
    if (c) {
      c.scrollLeft = state.scrollLeft - (e.clientX - state.startX);
      c.scrollTop = state.scrollTop - (e.clientY - state.startY);
    }
    return;
  }
  const p = canvasPoint(e);
  if (!p) return;
  switch (state.name) {
    case 'dragging':
      dragShape(state.op, p);
      return;
    case 'drawingMarker':
      state.points.push([p.x, p.y]);
      ed.draft = { type: 'marker', points: state.points };
      redraw();
      return;
    case 'drawingBox': {
      const d = ed.draft;
      if (d && d.type !== 'marker') { d.x2 = p.x; d.y2 = p.y; }
      redraw();
      const w = Math.abs(Math.round(p.x - state.start.x));
      const h = Math.abs(Math.round(p.y - state.start.y));
      setStatus(`${Math.round(p.x)}, ${Math.round(p.y)} · ${w}×${h}`);
      return;
    }
    default:
      return;
  }
}

export function onWindowRelease(e: MouseEvent): void {
  const s = state;
  switch (s.name) {
    case 'idle':
    case 'waitingText':
      return;
    case 'panning':
      state = { name: 'idle' };
      return;
    case 'dragging':
      state = { name: 'idle' };
      // A drag whose shape went away ends silently.
      if (!findShape(s.op.id)) return;
      pushSnapshot();
      redraw();
      return;
  }
  state = { name: 'idle' };
  const q = baseImage ? canvasPoint(e) : null;
  if (!q) {
    ed.draft = null;
    return;
  }
  if (s.name === 'drawingMarker') {
    ed.draft = null;
    // A press released without movement leaves one point: nothing is added.
    if (s.points.length > 1) addShape(makeMarker(takeShapeId(), s.points, currentBrush()));
    return;
  }
  ed.draft = null;
  if (s.tool === 'crop') {
    applyCrop(s.start, q);
    backToSelect();
    return;
  }
  if (Math.abs(q.x - s.start.x) < MIN_DRAG && Math.abs(q.y - s.start.y) < MIN_DRAG) {
    redraw();
    return;
  }
  if (isDragKind(s.tool)) addShape(makeDragShape(s.tool, takeShapeId(), s.start, q, currentBrush()));
}

export function installPointer(): void {
  const canvas = editorCanvas();
  canvas?.addEventListener('mousedown', onCanvasPress);
  canvas?.addEventListener('mousemove', onCanvasMove);
  window.addEventListener('mouseup', onWindowRelease);
}
