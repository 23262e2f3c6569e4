// The editor's state: one document (base picture and shapes) plus the view and tool state.
// Everything runs on the page's single thread; every change is followed by a redraw.
import { SnapshotHistory } from './history';
import { DEFAULT_COLOR, DEFAULT_EMOJI, DEFAULT_SIZE, type Brush, type Shape } from './shapes';
import { byId } from '../base/dom';

/** A preview of a shape being drawn (never part of the document). */
export type Draft =
  | { type: 'arrow' | 'line' | 'rect' | 'ellipse' | 'blur' | 'crop'; x1: number; y1: number; x2: number; y2: number }
  | { type: 'marker'; points: Array<[number, number]> };

export const TOOLS = [
  'select', 'arrow', 'line', 'rect', 'ellipse', 'marker', 'blur', 'step', 'smile', 'crop', 'text',
] as const;
export type ToolName = (typeof TOOLS)[number];

export interface EditorState {
  shapes: Shape[];
  nextShapeId: number;
  stepCounter: number;
  currentTool: ToolName;
  selectedId: number | null;
  currentEmoji: string;
  zoom: number;
  draft: Draft | null;
  /** The text shape open in the inline editor. */
  inlineEditId: number | null;
  menuShapeId: number | null;
}

export const ed: EditorState = {
  shapes: [],
  nextShapeId: 1,
  stepCounter: 1,
  currentTool: 'select',
  selectedId: null,
  currentEmoji: DEFAULT_EMOJI,
  zoom: 1,
  draft: null,
  inlineEditId: null,
  menuShapeId: null,
};

export const history = new SnapshotHistory();

/** The decoded base picture; its natural size is the canvas size. Read by save and copy. */
export let baseImage: HTMLImageElement | null = null;
/**
 * The address `baseImage` was decoded from. Kept as our own string: reading `img.src` back
 * would hand out a fresh copy of a multi-megabyte address each time.
 */
export let baseSource = '';

export function setBase(img: HTMLImageElement | null, source: string): void {
  baseImage = img;
  baseSource = img ? source : '';
}

export function findShape(id: number | null): Shape | undefined {
  if (id === null) return undefined;
  return ed.shapes.find((s) => s.id === id);
}

export function selectedShape(): Shape | undefined {
  return findShape(ed.selectedId);
}

/** The colour and size new shapes take, from the page's hidden inputs. */
export function currentBrush(): Brush {
  const color = byId<HTMLInputElement>('colorPicker')?.value || DEFAULT_COLOR;
  const size = Number(byId<HTMLInputElement>('sizeRange')?.value);
  return { color, size: Number.isFinite(size) && size > 0 ? size : DEFAULT_SIZE };
}

/** Takes the next id for a new shape. */
export function takeShapeId(): number {
  return ed.nextShapeId++;
}

export function editorCanvas(): HTMLCanvasElement | null {
  return byId<HTMLCanvasElement>('canvas');
}
