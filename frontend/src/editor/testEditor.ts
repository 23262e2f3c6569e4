// The editor without a browser, for tests: the real editor and pointer machine over a
// surface that draws nothing. Pictures are addresses "test:WxH" (optionally "#n") decoded to
// their size; each crop cuts to a new address "test:WxH#n" of the cut's size, as the page
// holds each cut under an address of its own. Released addresses are recorded. Text is 10
// picture pixels per character.
// Pointer helpers take picture points; the page position of a point is the point itself.
import type { MeasureText } from '../geometry/shapeGeometry';
import type { Box, Brush, Shape } from '../geometry/shapes';
import { createEditor, type Editor, type EditorPicture } from './editor';
import type { PointerInput } from './pointer';
import type { ToolName } from './tools';

export const testMeasure: MeasureText = (_s, line) => line.length * 10;

/** The decoded form of a test address. */
export function testPicture(src: string): Promise<EditorPicture> {
  const m = /^test:(\d+)x(\d+)(#\d+)?$/.exec(src);
  if (!m) return Promise.reject(new Error('undecodable picture'));
  return Promise.resolve({ naturalWidth: Number(m[1]), naturalHeight: Number(m[2]) });
}

export interface PointerOptions {
  /** 0 primary (default), 1 middle, 2 secondary. */
  button?: number;
}

export class TestEditor {
  readonly editor: Editor<EditorPicture>;
  brush: Brush = { color: '#ff4d4f', size: 4 };
  /** Answers of the text dialog, taken in order; an empty queue cancels. */
  readonly textAnswers: Array<string | null> = [];
  /** Every crop rectangle cut, in picture pixels. */
  readonly cuts: Box[] = [];
  /** Addresses of the cuts, in order. */
  readonly cutAddresses: string[] = [];
  /** When set, cuts come back as addresses that do not decode. */
  undecodableCuts = false;
  /** Every address the editor released, in order. */
  readonly released: string[] = [];
  readonly statuses: string[] = [];
  readonly toasts: string[] = [];
  readonly scrollAt = { left: 0, top: 0 };

  constructor() {
    this.editor = createEditor<EditorPicture>({
      surface: {
        show: () => true,
        cut: (r) => {
          this.cuts.push(r);
          const n = this.cuts.length;
          const address = this.undecodableCuts ? `broken#${n}` : `test:${r.w}x${r.h}#${n}`;
          this.cutAddresses.push(address);
          return address;
        },
        measure: testMeasure,
      },
      decode: testPicture,
      brush: () => this.brush,
      askText: async () => this.textAnswers.shift() ?? null,
      scroll: {
        position: () => ({ ...this.scrollAt }),
        scrollTo: (left, top) => { this.scrollAt.left = left; this.scrollAt.top = top; },
      },
      release: (address) => { this.released.push(address); },
    });
    this.editor.on('status', (t) => this.statuses.push(t));
    this.editor.on('toast', (t) => this.toasts.push(t));
  }

  /** A test editor holding a w×h picture, as after loading one. */
  static async withPicture(w = 400, h = 300): Promise<TestEditor> {
    const t = new TestEditor();
    await t.editor.loadPicture(`test:${w}x${h}`);
    return t;
  }

  get shapes(): Shape[] { return this.editor.shapes; }
  get tool(): ToolName { return this.editor.tool; }
  get selected(): Shape | undefined { return this.editor.selectedShape(); }
  get canUndo(): boolean { return this.editor.document.canUndo; }
  get canRedo(): boolean { return this.editor.document.canRedo; }
  get pointerState(): string { return this.editor.pointer.stateName; }

  selectTool(tool: ToolName): this {
    this.editor.selectTool(tool);
    return this;
  }

  private input(x: number, y: number, o: PointerOptions): PointerInput {
    return { x, y, clientX: x, clientY: y, button: o.button ?? 0 };
  }

  /** A press; awaiting it waits for the text dialog's answer when the text tool is active. */
  async pointerDown(x: number, y: number, o: PointerOptions = {}): Promise<void> {
    await this.editor.pointerDown(this.input(x, y, o));
  }

  pointerMove(x: number, y: number, o: PointerOptions = {}): this {
    this.editor.pointerMove(this.input(x, y, o));
    return this;
  }

  pointerUp(x: number, y: number, o: PointerOptions = {}): this {
    this.editor.pointerUp(this.input(x, y, o));
    return this;
  }

  /** Press at `from`, move there in `steps` equal steps, release at `to`. */
  async drag(from: [number, number], to: [number, number], steps = 6, o: PointerOptions = {}): Promise<void> {
    await this.pointerDown(from[0], from[1], o);
    for (let i = 1; i <= steps; i++) {
      this.pointerMove(from[0] + ((to[0] - from[0]) * i) / steps, from[1] + ((to[1] - from[1]) * i) / steps, o);
    }
    this.pointerUp(to[0], to[1], o);
  }

  async click(x: number, y: number, o: PointerOptions = {}): Promise<void> {
    await this.pointerDown(x, y, o);
    this.pointerUp(x, y, o);
  }

  undo(): Promise<void> {
    this.editor.undo();
    return this.settle();
  }

  redo(): Promise<void> {
    this.editor.redo();
    return this.settle();
  }

  /** Crops to the rectangle between two picture points and lets the cut show. */
  async crop(from: [number, number], to: [number, number]): Promise<void> {
    this.selectTool('crop');
    await this.drag(from, to);
    await this.settle();
  }

  /** Lets pending picture decodes (restores, crops) finish. */
  settle(): Promise<void> {
    return new Promise((resolve) => setTimeout(resolve, 0));
  }
}
