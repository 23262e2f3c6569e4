// The document: a base picture, the shapes over it, the id and step counters, and the undo
// history of snapshots. No DOM and no drawing: the picture is whatever the caller decoded
// (`P`), kept next to the address it came from, which is what snapshots record.
import { cloneShapes, type Shape } from '../geometry/shapes';
import { restoreParts, SnapshotHistory, type RestoredParts } from './history';

export class DocumentModel<P> {
  shapes: Shape[] = [];
  nextShapeId = 1;
  stepCounter = 1;
  readonly history = new SnapshotHistory();
  private base: P | null = null;
  /**
   * The address `picture` was decoded from. Kept as our own string: reading an image's
   * `src` back would hand out a fresh copy of a multi-megabyte address each time.
   */
  private baseSource = '';

  get picture(): P | null { return this.base; }
  /** The picture's address, or empty text without a picture. */
  get pictureSource(): string { return this.baseSource; }

  setPicture(picture: P | null, source: string): void {
    this.base = picture;
    this.baseSource = picture ? source : '';
  }

  /** Takes the next id for a new shape. */
  takeShapeId(): number {
    return this.nextShapeId++;
  }

  /** Takes the number of the next step badge. */
  takeStepNumber(): number {
    return this.stepCounter++;
  }

  findShape(id: number | null): Shape | undefined {
    if (id === null) return undefined;
    return this.shapes.find((s) => s.id === id);
  }

  /** Records the document as the newest snapshot. */
  record(): void {
    this.history.push({ shapes: cloneShapes(this.shapes), base: this.baseSource, stepCounter: this.stepCounter });
  }

  /** Whether the current snapshot already holds the document as it is now. */
  isRecorded(): boolean {
    const cur = this.history.at(this.history.position);
    return !!cur && cur.shapes === JSON.stringify(this.shapes)
      && cur.stepCounter === this.stepCounter && cur.base === this.baseSource;
  }

  /**
   * Moves the history to snapshot `index` and takes its shapes and counters. The picture is
   * left to the caller, who decodes `base` of the answer; null when `index` is out of range.
   */
  restore(index: number): RestoredParts | null {
    const snap = this.history.moveTo(index);
    if (!snap) return null;
    const parts = restoreParts(snap, this.nextShapeId);
    this.shapes = parts.shapes;
    this.stepCounter = parts.stepCounter;
    this.nextShapeId = parts.nextShapeId;
    return parts;
  }

  /** Starts over on a new picture: no shapes, ids and step numbers from 1. Not recorded. */
  replacePicture(picture: P, source: string): void {
    this.setPicture(picture, source);
    this.shapes = [];
    this.nextShapeId = 1;
    this.stepCounter = 1;
  }

  /**
   * Every picture address the document or a snapshot refers to, each once: what a picture
   * held for an address must stay alive for.
   */
  picturesInUse(): string[] {
    const out = this.history.distinctBases();
    if (this.baseSource && !out.includes(this.baseSource)) out.push(this.baseSource);
    return out;
  }

  get canUndo(): boolean { return this.history.position > 0; }
  get canRedo(): boolean { return this.history.position < this.history.length - 1; }
}
