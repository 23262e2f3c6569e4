// How a picture becomes the document: from the host (capture, history), from a file on
// disk, or as the result of a crop.
import { ed, editorCanvas } from './state';
import { byId } from '../base/dom';
import { becomeDocument, decodePicture } from './document';
import { context2d, redraw } from './render';
import { cropRect } from './geometry';
import { setStatus } from '../base/status';
import { showToast } from '../base/toast';
import type { Point } from './shapes';

export const LOAD_FAILED = 'Не удалось загрузить снимок';

/** The one way a picture from the host becomes the editor's document. */
export async function loadEditorImage(src: string): Promise<void> {
  let img: HTMLImageElement;
  try {
    img = await decodePicture(src);
  } catch {
    throw new Error(LOAD_FAILED);
  }
  becomeDocument(img, src);
  setStatus(`Захват: ${img.naturalWidth}×${img.naturalHeight}px`);
}

export async function openFile(file: File | undefined): Promise<void> {
  if (!file) return;
  // Kept for the page's life: snapshots use this address as their picture.
  const url = URL.createObjectURL(file);
  let img: HTMLImageElement;
  try {
    img = await decodePicture(url);
  } catch {
    // No snapshot refers to it, so the address can go; the document stays as it was.
    URL.revokeObjectURL(url);
    showToast(LOAD_FAILED);
    return;
  }
  becomeDocument(img, url);
  showToast('Файл загружен');
}

export function applyCrop(p: Point, q: Point): void {
  ed.draft = null;
  redraw();
  const canvas = editorCanvas();
  const ctx = canvas ? context2d(canvas) : null;
  if (!canvas || !ctx || canvas.width === 0) return;
  const r = cropRect(p, q);
  // Pixels beyond the picture's edges read as transparent.
  const pixels = ctx.getImageData(r.x, r.y, r.w, r.h);
  canvas.width = r.w;
  canvas.height = r.h;
  ctx.putImageData(pixels, 0, 0);
  const url = canvas.toDataURL('image/png');
  decodePicture(url).then(
    (img) => {
      becomeDocument(img, url);
      showToast('Обрезка применена');
    },
    // A PNG the canvas itself just wrote decodes; should it not, the old document stays.
    () => redraw(),
  );
}

export function installLoading(): void {
  const input = byId<HTMLInputElement>('uploadInput');
  input?.addEventListener('change', () => { void openFile(input.files?.[0]); });
}
