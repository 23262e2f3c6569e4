// Pointer input on the picture as one small state machine:
//   idle → panning | dragging a shape | drawing a marker | drawing a box or line | waiting for text
// and back to idle on release (or when the text dialog closes). Points arrive in picture
// pixels; the page turns mouse events into them, a test passes them directly.
import {
  hitTest, moveShape, resizeLine, resizeShape, setLineEnd, type HandleName, type MeasureText,
} from '../geometry/shapeGeometry';
import {
  cloneShape, makeDragShape, makeMarker, makeSmile, makeStep, makeText,
  type Brush, type DragKind, type Draft, type Point, type Shape,
} from '../geometry/shapes';
import type { DocumentModel } from '../model/document';
import type { ToolName } from './tools';

/** A drag shorter than this in both directions adds nothing. */
export const MIN_DRAG = 3;

/** A press, move or release: the picture point and the page point it came from. */
export interface PointerInput {
  x: number;
  y: number;
  clientX: number;
  clientY: number;
  /** 0 primary, 1 middle, 2 secondary. */
  button: number;
}

/** The scroll position of the area around the canvas, for panning. */
export interface ScrollPort {
  position(): { left: number; top: number };
  scrollTo(left: number, top: number): void;
}

/** What the pointer machine reads and asks of the editor. */
export interface PointerHost {
  readonly document: DocumentModel<unknown>;
  readonly tool: ToolName;
  selectedId: number | null;
  draft: Draft | null;
  readonly emoji: string;
  readonly measure: MeasureText;
  readonly scroll: ScrollPort;
  hasPicture(): boolean;
  brush(): Brush;
  askText(): Promise<string | null>;
  redraw(): void;
  /** Records the document, then redraws. */
  commit(): void;
  clearSelection(): void;
  backToSelect(): void;
  crop(p: Point, q: Point): void;
  status(text: string): void;
}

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

const isDragKind = (t: BoxTool): t is DragKind =>
  t === 'arrow' || t === 'line' || t === 'rect' || t === 'ellipse' || t === 'blur';

export class PointerMachine {
  private state: PointerState = { name: 'idle' };

  constructor(private readonly host: PointerHost) {}

  get stateName(): PointerState['name'] {
    return this.state.name;
  }

  /**
   * A press on the canvas. A text press resolves once the text dialog has closed and its
   * shape (if any) is added; every other press is done when this returns.
   */
  press(input: PointerInput): Promise<void> | undefined {
    const h = this.host;
    if (input.button === 2 || !h.hasPicture()) return undefined;
    if (this.state.name === 'waitingText') return undefined;
    const p = { x: input.x, y: input.y };
    const tool = h.tool;
    const doc = h.document;
    switch (tool) {
      case 'select':
        this.pressSelect(input, p);
        return undefined;
      case 'text':
        return this.pressText(p);
      case 'step':
        this.addShape(makeStep(doc.takeShapeId(), p, doc.takeStepNumber(), h.brush()));
        return undefined;
      case 'smile':
        this.addShape(makeSmile(doc.takeShapeId(), p, h.emoji, h.brush()));
        return undefined;
      case 'marker':
        this.state = { name: 'drawingMarker', points: [[p.x, p.y]] };
        return undefined;
      case 'arrow': case 'line': case 'rect': case 'ellipse': case 'blur': case 'crop':
        this.state = { name: 'drawingBox', tool, start: p };
        h.draft = { type: tool, x1: p.x, y1: p.y, x2: p.x, y2: p.y };
        return undefined;
    }
  }

  move(input: PointerInput): void {
    const h = this.host;
    if (!h.hasPicture()) return;
    const state = this.state;
    const p = { x: input.x, y: input.y };
    switch (state.name) {
      case 'panning':
        h.scroll.scrollTo(
          state.scrollLeft - (input.clientX - state.startX),
          state.scrollTop - (input.clientY - state.startY),
        );
        return;
      case 'dragging':
        this.dragShape(state.op, p);
        return;
      case 'drawingMarker':
        state.points.push([p.x, p.y]);
        h.draft = { type: 'marker', points: state.points };
        h.redraw();
        return;
      case 'drawingBox': {
        const d = h.draft;
        if (d && d.type !== 'marker') { d.x2 = p.x; d.y2 = p.y; }
        h.redraw();
        const w = Math.abs(Math.round(p.x - state.start.x));
        const hgt = Math.abs(Math.round(p.y - state.start.y));
        h.status(`${Math.round(p.x)}, ${Math.round(p.y)} · ${w}×${hgt}`);
        return;
      }
      default:
        return;
    }
  }

  /** A release anywhere; `input` is null when the release has no picture point. */
  release(input: PointerInput | null): void {
    const h = this.host;
    const s = this.state;
    switch (s.name) {
      case 'idle':
      case 'waitingText':
        return;
      case 'panning':
        this.state = { name: 'idle' };
        return;
      case 'dragging':
        this.state = { name: 'idle' };
        // A drag whose shape went away ends silently.
        if (!h.document.findShape(s.op.id)) return;
        h.commit();
        return;
    }
    this.state = { name: 'idle' };
    const q = h.hasPicture() && input ? { x: input.x, y: input.y } : null;
    h.draft = null;
    if (!q) return;
    if (s.name === 'drawingMarker') {
      // A press released without movement leaves one point: nothing is added.
      if (s.points.length > 1) this.addShape(makeMarker(h.document.takeShapeId(), s.points, h.brush()));
      return;
    }
    if (s.tool === 'crop') {
      h.crop(s.start, q);
      h.backToSelect();
      return;
    }
    if (Math.abs(q.x - s.start.x) < MIN_DRAG && Math.abs(q.y - s.start.y) < MIN_DRAG) {
      h.redraw();
      return;
    }
    if (isDragKind(s.tool)) this.addShape(makeDragShape(s.tool, h.document.takeShapeId(), s.start, q, h.brush()));
  }

  private addShape(s: Shape): void {
    this.host.document.shapes.push(s);
    this.host.commit();
    this.host.backToSelect();
  }

  private pressSelect(input: PointerInput, p: Point): void {
    const h = this.host;
    const hit = hitTest(p, {
      shapes: h.document.shapes, selectedId: h.selectedId, tool: h.tool,
      currentSize: h.brush().size, measure: h.measure,
    });
    if (!hit) {
      h.clearSelection();
      const at = h.scroll.position();
      this.state = { name: 'panning', startX: input.clientX, startY: input.clientY, scrollLeft: at.left, scrollTop: at.top };
      h.redraw();
      return;
    }
    switch (hit.kind) {
      case 'shape':
        h.selectedId = hit.id;
        this.state = { name: 'dragging', op: { kind: 'move', id: hit.id, sx: p.x, sy: p.y } };
        h.redraw();
        return;
      case 'handle-line':
        this.state = { name: 'dragging', op: { kind: 'line-end', id: hit.id, end: hit.end } };
        return;
      case 'resize':
      case 'resize-line': {
        const s = h.document.findShape(hit.id);
        if (!s) return;
        this.state = { name: 'dragging', op: { kind: hit.kind, id: hit.id, handle: hit.handle, startMouse: p, startShape: cloneShape(s) } };
        return;
      }
    }
  }

  private async pressText(p: Point): Promise<void> {
    const h = this.host;
    this.state = { name: 'waitingText' };
    let text: string | null;
    try {
      text = await h.askText();
    } finally {
      if (this.state.name === 'waitingText') this.state = { name: 'idle' };
    }
    if (!text || !h.hasPicture()) return;
    this.addShape(makeText(h.document.takeShapeId(), p, text, h.brush()));
  }

  private dragShape(op: DragOp, p: Point): void {
    const h = this.host;
    const s = h.document.findShape(op.id);
    if (!s) {
      // The shape went away mid-drag (an undo by key): end without a snapshot.
      this.state = { name: 'idle' };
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
        if (op.kind === 'resize') resizeShape(s, op.handle, dx, dy, op.startShape, h.measure);
        else resizeLine(s, op.handle, dx, dy, op.startShape, h.measure);
        break;
      }
    }
    h.redraw();
  }
}
