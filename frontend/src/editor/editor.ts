// The editor: one document (base picture, shapes, undo history) plus the tool, selection,
// draft and zoom, and every command that changes them. It draws through a surface and asks
// for text, colours and scrolling through the functions it is made with, so the page makes
// one over its canvas and a test makes one over nothing. Panels and buttons follow it as
// subscribers of its events; it never calls them.
//
// Every change that ends an edit goes through `commit`: record a snapshot, tell the history
// subscribers, redraw (which tells the redraw subscribers).
import { cropRect, offsetCopy, topShapeAt, type MeasureText } from '../geometry/shapeGeometry';
import {
  cloneShape, DEFAULT_EMOJI, type Box, type Brush, type Draft, type Point, type Shape,
} from '../geometry/shapes';
import { DocumentModel } from '../model/document';
import type { PagePicture } from '../picture/picture';
import { PointerMachine, type PointerHost, type PointerInput, type ScrollPort } from './pointer';
import { isToolName, type ToolName } from './tools';

export const LOAD_FAILED = 'Не удалось загрузить снимок';
export const DUPLICATE_OFFSET = 14;

/** What the editor needs of a decoded picture. */
export interface EditorPicture {
  naturalWidth: number;
  naturalHeight: number;
}

export interface Scene<P> {
  picture: P | null;
  shapes: readonly Shape[];
  draft: Draft | null;
  /** The selected shape while the select tool is active. */
  selected: Shape | undefined;
}

/** Where the editor shows its document. */
export interface Surface<P> {
  /** Shows the scene; false when there is nowhere to draw it (panels are then left alone). */
  show(scene: Scene<P>): boolean;
  /**
   * The part `r` of the shown picture (shapes burnt in) as a picture of its own; returns its
   * address, which `decode` resolves, or null when nothing is shown.
   */
  cut(r: Box): string | null;
  /** Width of one line of a text shape as the surface draws it. */
  measure: MeasureText;
}

export interface EditorDeps<P> {
  surface: Surface<P>;
  decode(src: string): Promise<P>;
  /** The colour and size new shapes take. */
  brush(): Brush;
  /** Asks for the text of a new text shape; null when cancelled or blank. */
  askText(): Promise<string | null>;
  scroll: ScrollPort;
  /**
   * Called once for each address that neither the document nor any snapshot refers to any
   * more, having been referred to; the page frees a picture it holds for it.
   */
  release?(address: string): void;
}

export interface EditorEvents {
  /** After each redraw that reached the surface. */
  redraw: { hasPicture: boolean; selected: Shape | undefined };
  /** The selection was dropped; `keepText` says whether an open text edit is kept. */
  selectionCleared: { keepText: boolean };
  /** A snapshot was recorded, or a restore finished. */
  history: { canUndo: boolean; canRedo: boolean };
  tool: { tool: ToolName; previous: ToolName };
  emoji: string;
  /** A new picture stands in the editor at zoom 1: the view fits it. */
  pictureShown: null;
  status: string;
  toast: string;
}

type Listener<T> = (value: T) => void;

export class Editor<P extends EditorPicture = EditorPicture> implements PointerHost {
  readonly document = new DocumentModel<P>();
  tool: ToolName = 'select';
  selectedId: number | null = null;
  draft: Draft | null = null;
  emoji = DEFAULT_EMOJI;
  zoom = 1;
  readonly pointer: PointerMachine;
  private readonly listeners = new Map<keyof EditorEvents, Array<Listener<never>>>();
  // Each restore starts a decode; only the latest one may take effect, so a slow decode of
  // an earlier undo never replaces the picture of a later one.
  private restoreTicket = 0;
  /** Picture addresses the document and its snapshots referred to at the last check. */
  private addressesInUse: string[] = [];

  constructor(private readonly deps: EditorDeps<P>) {
    this.pointer = new PointerMachine(this);
  }

  get measure(): MeasureText { return this.deps.surface.measure; }
  get scroll(): ScrollPort { return this.deps.scroll; }
  get shapes(): Shape[] { return this.document.shapes; }
  get picture(): P | null { return this.document.picture; }

  hasPicture(): boolean { return this.document.picture !== null; }
  brush(): Brush { return this.deps.brush(); }
  askText(): Promise<string | null> { return this.deps.askText(); }
  status(text: string): void { this.emit('status', text); }

  on<K extends keyof EditorEvents>(name: K, listener: Listener<EditorEvents[K]>): void {
    const list = this.listeners.get(name);
    if (list) list.push(listener);
    else this.listeners.set(name, [listener]);
  }

  private emit<K extends keyof EditorEvents>(name: K, value: EditorEvents[K]): void {
    const list = this.listeners.get(name) as Array<Listener<EditorEvents[K]>> | undefined;
    if (list) for (const l of list) l(value);
  }

  findShape(id: number | null): Shape | undefined {
    return this.document.findShape(id);
  }

  selectedShape(): Shape | undefined {
    return this.document.findShape(this.selectedId);
  }

  /** The topmost shape under a picture point, handles ignored. */
  shapeAt(p: Point): Shape | null {
    return topShapeAt(p, this.document.shapes, this.brush().size, this.measure);
  }

  /** The full, synchronous redraw from the base picture upward. */
  redraw(): void {
    if (this.selectedId !== null && !this.findShape(this.selectedId)) {
      this.selectedId = null;
      this.emit('selectionCleared', { keepText: false });
    }
    const selected = this.tool === 'select' ? this.selectedShape() : undefined;
    const doc = this.document;
    const shown = this.deps.surface.show({ picture: doc.picture, shapes: doc.shapes, draft: this.draft, selected });
    if (shown) this.emit('redraw', { hasPicture: doc.picture !== null, selected });
  }

  /** Records the document as a snapshot and tells the history subscribers. */
  record(): void {
    this.document.record();
    this.releaseUnused();
    this.emitHistory();
  }

  /**
   * Tells `release` about the addresses dropped since the last check: a snapshot pushed off
   * the history's end or cut off with the redo tail, a picture replaced. Recording is the
   * only step that drops snapshots, and a new picture is always recorded, so it runs there.
   */
  private releaseUnused(): void {
    const now = this.document.picturesInUse();
    const before = this.addressesInUse;
    this.addressesInUse = now;
    if (!this.deps.release) return;
    for (const a of before) if (!now.includes(a)) this.deps.release(a);
  }

  /** Releases a picture address the document never took (a cut that could not be shown). */
  private releaseUntaken(address: string): void {
    if (!this.document.picturesInUse().includes(address)) this.deps.release?.(address);
  }

  /** The end of an edit: snapshot, notify, redraw. */
  commit(): void {
    this.record();
    this.redraw();
  }

  private emitHistory(): void {
    this.emit('history', { canUndo: this.document.canUndo, canRedo: this.document.canRedo });
  }

  // ---- tools and selection

  selectTool(tool: string): void {
    if (!isToolName(tool)) return;
    const previous = this.tool;
    if (tool !== 'select') this.clearSelection();
    this.tool = tool;
    this.emit('tool', { tool, previous });
    this.redraw();
    this.status(`Инструмент: ${tool}`);
  }

  /** One-shot tools call this once their shape or crop is done. */
  backToSelect(): void {
    if (this.tool !== 'select') this.selectTool('select');
  }

  /** Clears the selection; an open inline text edit is kept (committed). */
  clearSelection(): void {
    this.selectedId = null;
    this.emit('selectionCleared', { keepText: true });
  }

  select(id: number): void {
    this.selectedId = id;
    this.redraw();
  }

  // ---- pointer

  pointerDown(input: PointerInput): Promise<void> | undefined {
    return this.pointer.press(input);
  }

  pointerMove(input: PointerInput): void {
    this.pointer.move(input);
  }

  pointerUp(input: PointerInput | null): void {
    this.pointer.release(input);
  }

  // ---- shape commands

  /** Copies a shape 14 pixels down and right and selects the copy. */
  duplicateShape(id: number | null): void {
    const s = this.findShape(id);
    if (!s) return;
    const copy = cloneShape(s);
    copy.id = this.document.takeShapeId();
    // A duplicated step keeps its number; the step counter is untouched.
    offsetCopy(copy, DUPLICATE_OFFSET);
    this.document.shapes.push(copy);
    this.selectedId = copy.id;
    this.commit();
  }

  deleteShape(id: number | null): void {
    if (id !== null) {
      this.document.shapes = this.document.shapes.filter((s) => s.id !== id);
      if (this.selectedId === id) this.selectedId = null;
    }
    this.commit();
  }

  /** The emoji of new smiles; a selected smile takes it too. */
  setEmoji(emoji: string): void {
    this.emoji = emoji;
    this.emit('emoji', emoji);
    const s = this.selectedShape();
    if (s && s.type === 'smile') {
      s.emoji = emoji;
      this.commit();
    }
  }

  clearAnnotations(): void {
    this.document.shapes = [];
    this.selectedId = null;
    this.commit();
    this.emit('toast', 'Аннотации очищены');
  }

  // ---- history

  undo(): void {
    this.restoreSnapshot(this.document.history.position - 1);
  }

  redo(): void {
    this.restoreSnapshot(this.document.history.position + 1);
  }

  restoreSnapshot(index: number): void {
    const parts = this.document.restore(index);
    if (!parts) return;
    const ticket = ++this.restoreTicket;
    if (!parts.base) {
      this.document.setPicture(null, '');
      this.selectedId = null;
      this.redraw();
      this.emitHistory();
      return;
    }
    this.deps.decode(parts.base).then(
      (img) => {
        if (ticket !== this.restoreTicket) return;
        this.document.setPicture(img, parts.base);
        this.selectedId = null;
        this.redraw();
        this.showAtZoomOne();
        this.emitHistory();
      },
      () => {
        // The address decoded once before; if it no longer does (a revoked file address),
        // the shapes are restored over the picture still shown and the buttons follow.
        if (ticket !== this.restoreTicket) return;
        this.selectedId = null;
        this.redraw();
        this.emitHistory();
      },
    );
  }

  // ---- pictures

  /** Makes a decoded picture the new document with no shapes, recorded as one snapshot. */
  becomeDocument(img: P, source: string): void {
    // A restore still decoding must not land on top of the new document.
    this.restoreTicket++;
    this.document.replacePicture(img, source);
    this.selectedId = null;
    this.redraw();
    this.record();
    this.showAtZoomOne();
  }

  /** The one way a picture from an address becomes the document; rejects when it does not decode. */
  async loadPicture(src: string): Promise<void> {
    let img: P;
    try {
      img = await this.deps.decode(src);
    } catch {
      throw new Error(LOAD_FAILED);
    }
    this.becomeDocument(img, src);
    this.status(`Захват: ${img.naturalWidth}×${img.naturalHeight}px`);
  }

  /** Cuts the drawn picture (shapes burnt in) to the rectangle between p and q. */
  crop(p: Point, q: Point): void {
    this.draft = null;
    this.redraw();
    const address = this.deps.surface.cut(cropRect(p, q));
    if (address === null) return;
    this.deps.decode(address).then(
      (img) => {
        this.becomeDocument(img, address);
        this.emit('toast', 'Обрезка применена');
      },
      // The surface's own cut resolves; should it not, the old document stays.
      () => {
        this.releaseUntaken(address);
        this.redraw();
      },
    );
  }

  private showAtZoomOne(): void {
    this.zoom = 1;
    this.emit('pictureShown', null);
  }
}

export function createEditor<P extends EditorPicture>(deps: EditorDeps<P>): Editor<P> {
  return new Editor(deps);
}

/** The page's editor: pictures are decoded image elements or held canvases. */
export type PageEditor = Editor<PagePicture>;
