// The undo history: at most 20 snapshots of the document, oldest first. Pure: no DOM.
//
// A snapshot's text is `{"shapes":[...],"base":"<picture address>","stepCounter":n}`. The
// picture address of a 4K capture is tens of megabytes, and every snapshot carries it, so the
// history keeps each snapshot as its parts and holds each distinct address once: entries
// share one string. `snapshotText` rebuilds the exact text when it is asked for.
import type { Shape } from '../geometry/shapes';

export const MAX_SNAPSHOTS = 20;

export interface Snapshot {
  /** JSON text of the shape list: restoring parses it again, so the history is never shared. */
  readonly shapes: string;
  /** The picture address (interned), or empty text without a picture. */
  readonly base: string;
  readonly stepCounter: number;
}

export interface DocumentParts {
  shapes: readonly Shape[];
  base: string;
  stepCounter: number;
}

export interface RestoredParts {
  shapes: Shape[];
  base: string;
  stepCounter: number;
  nextShapeId: number;
}

export function snapshotText(s: Snapshot): string {
  return `{"shapes":${s.shapes},"base":${JSON.stringify(s.base)},"stepCounter":${JSON.stringify(s.stepCounter)}}`;
}

/** Reads a snapshot text (as `snapshotText` writes it, or any older form of it). */
export function parseSnapshot(text: string): Snapshot {
  const o = JSON.parse(text) as { shapes?: unknown; base?: unknown; stepCounter?: unknown };
  return {
    shapes: JSON.stringify(Array.isArray(o.shapes) ? o.shapes : []),
    base: typeof o.base === 'string' ? o.base : '',
    stepCounter: typeof o.stepCounter === 'number' ? o.stepCounter : 0,
  };
}

/**
 * The document a snapshot describes. A step counter of 0 or none restores as 1; ids at or
 * above `nextShapeId` raise it past the largest id, so new shapes never repeat an id.
 */
export function restoreParts(s: Snapshot, nextShapeId: number): RestoredParts {
  const parsed: unknown = JSON.parse(s.shapes || '[]');
  const shapes = (Array.isArray(parsed) ? parsed : []) as Shape[];
  let next = nextShapeId;
  let maxId = -Infinity;
  for (const sh of shapes) if (typeof sh.id === 'number') maxId = Math.max(maxId, sh.id);
  if (maxId >= next) next = maxId + 1;
  return { shapes, base: s.base, stepCounter: s.stepCounter || 1, nextShapeId: next };
}

export class SnapshotHistory {
  private stack: Snapshot[] = [];
  private index = -1;

  get length(): number { return this.stack.length; }
  get position(): number { return this.index; }
  get canUndo(): boolean { return this.index > 0; }
  get canRedo(): boolean { return this.index < this.stack.length - 1; }

  at(i: number): Snapshot | undefined { return this.stack[i]; }

  /** The same address held by an existing entry, so equal pictures share one string. */
  private intern(base: string): string {
    if (base === '') return base;
    for (let i = this.stack.length - 1; i >= 0; i--) {
      const b = this.stack[i].base;
      // Same reference first: comparing two distinct 20 MB strings is only needed when a
      // picture arrives again from elsewhere (history panel, a second load).
      if (b === base) return b;
    }
    return base;
  }

  /** Records the document as the newest snapshot; drops the redo tail and the 21st oldest. */
  push(doc: DocumentParts): Snapshot {
    const snap: Snapshot = {
      shapes: JSON.stringify(doc.shapes),
      base: this.intern(doc.base),
      stepCounter: doc.stepCounter,
    };
    this.stack.length = this.index + 1;
    this.stack.push(snap);
    if (this.stack.length > MAX_SNAPSHOTS) this.stack.shift();
    this.index = this.stack.length - 1;
    return snap;
  }

  /** Moves to the snapshot at `i`; null (and no move) when `i` is out of range. */
  moveTo(i: number): Snapshot | null {
    if (!Number.isInteger(i) || i < 0 || i >= this.stack.length) return null;
    this.index = i;
    return this.stack[i];
  }

  /** Distinct picture addresses currently held (by identity). */
  distinctBases(): string[] {
    const out: string[] = [];
    for (const s of this.stack) if (s.base && !out.includes(s.base)) out.push(s.base);
    return out;
  }

  /** The snapshot texts, oldest first (what a history of plain texts would hold). */
  texts(): string[] {
    return this.stack.map(snapshotText);
  }
}
