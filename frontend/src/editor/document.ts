// The document and its undo history: recording, restoring, undo and redo, clearing, and
// making a decoded picture the new document.
import { ed, history, baseImage, baseSource, setBase } from './state';
import { byId } from '../base/dom';
import { restoreParts } from './history';
import { cloneShapes } from './shapes';
import { redraw } from './render';
import { refit } from './view';
import { showToast } from '../base/toast';

export function updateUndoButtons(): void {
  const undoBtn = byId<HTMLButtonElement>('undoBtn');
  const redoBtn = byId<HTMLButtonElement>('redoBtn');
  if (undoBtn) undoBtn.disabled = history.position <= 0;
  if (redoBtn) redoBtn.disabled = history.position >= history.length - 1;
}

export function pushSnapshot(): void {
  history.push({ shapes: cloneShapes(ed.shapes), base: baseImage ? baseSource : '', stepCounter: ed.stepCounter });
  updateUndoButtons();
}

/** Decodes a picture from an address; rejects when it cannot be decoded. */
export function decodePicture(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => {
      if (img.naturalWidth > 0 && img.naturalHeight > 0) resolve(img);
      else reject(new Error('empty picture'));
    };
    img.onerror = () => reject(new Error('undecodable picture'));
    img.src = src;
  });
}

// Each restore starts a decode; only the latest one may take effect, so a slow decode of an
// earlier undo never replaces the picture of a later one.
let restoreTicket = 0;

export function restoreSnapshot(index: number): void {
  const snap = history.moveTo(index);
  if (!snap) return;
  const parts = restoreParts(snap, ed.nextShapeId);
  ed.shapes = parts.shapes;
  ed.stepCounter = parts.stepCounter;
  ed.nextShapeId = parts.nextShapeId;
  const ticket = ++restoreTicket;
  if (!parts.base) {
    setBase(null, '');
    ed.selectedId = null;
    redraw();
    updateUndoButtons();
    return;
  }
  decodePicture(parts.base).then(
    (img) => {
      if (ticket !== restoreTicket) return;
      setBase(img, parts.base);
      ed.selectedId = null;
      redraw();
      ed.zoom = 1;
      refit();
      updateUndoButtons();
    },
    () => {
      // The address decoded once before; if it no longer does (a revoked file address),
      // the shapes are restored over the picture still shown and the buttons follow the move.
      if (ticket !== restoreTicket) return;
      ed.selectedId = null;
      redraw();
      updateUndoButtons();
    },
  );
}

export function undo(): void {
  restoreSnapshot(history.position - 1);
}

export function redo(): void {
  restoreSnapshot(history.position + 1);
}

export function clearAnnotations(): void {
  ed.shapes = [];
  ed.selectedId = null;
  redraw();
  pushSnapshot();
  showToast('Аннотации очищены');
}

/** Makes a decoded picture the new document with no shapes, recorded as one snapshot. */
export function becomeDocument(img: HTMLImageElement, source: string): void {
  // A restore still decoding must not land on top of the new document.
  restoreTicket++;
  setBase(img, source);
  ed.shapes = [];
  ed.selectedId = null;
  ed.nextShapeId = 1;
  ed.stepCounter = 1;
  redraw();
  pushSnapshot();
  ed.zoom = 1;
  refit();
}
