// The region overlay: shows the picture already taken over the whole page, lets the user
// drag a rectangle and cuts that part out of the full-resolution picture onto a canvas.
import { byId, hideElement, showElement } from '../base/dom';
import { cutPicture, decodeCapture } from '../picture/picture';
import { fitRect, selectionInPicture, selectionRect, type Fit, type Point, type Rect } from './geometry';

export const DIM_COLOUR = 'rgba(15, 23, 42, 0.55)';
export const OUTLINE_COLOUR = '#38bdf8';
const OUTLINE_WIDTH = 2;

/** The user's choice: the whole display, as it was shot. */
export const WHOLE_DISPLAY = 'whole display';

/** A cut-out (a canvas of its size), the whole display, or null for none. */
export type RegionChoice = HTMLCanvasElement | typeof WHOLE_DISPLAY | null;

/**
 * Runs the overlay once over the capture image text `shot`. Resolves with the cut-out, with
 * WHOLE_DISPLAY, or with null (cancelled, or the picture did not decode).
 */
export async function selectRegion(shot: string): Promise<RegionChoice> {
  const img = await decodeCapture(shot);
  const overlay = byId('regionOverlay');
  const canvas = byId<HTMLCanvasElement>('regionCanvas');
  const hint = byId('regionHint');
  const sizeLabel = byId('regionSize');
  const ctx = canvas?.getContext('2d');
  if (!img || !overlay || !canvas || !ctx) return null;
  const picW = img.naturalWidth;
  const picH = img.naturalHeight;

  // State of this run only.
  let fit: Fit = fitRect(picW, picH, 1, 1);
  let start: Point | null = null;
  let end: Point | null = null;
  let settled = false;

  const inPicture = (): Rect | null => selectionInPicture(selectionRect(start, end), fit, picW, picH);

  const draw = (): void => {
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(img, fit.x, fit.y, fit.width, fit.height);
    ctx.fillStyle = DIM_COLOUR;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    const sel = selectionRect(start, end);
    if (sel && sel.width > 1 && sel.height > 1) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(sel.x, sel.y, sel.width, sel.height);
      ctx.clip();
      ctx.drawImage(img, fit.x, fit.y, fit.width, fit.height);
      ctx.restore();
      ctx.strokeStyle = OUTLINE_COLOUR;
      ctx.lineWidth = OUTLINE_WIDTH;
      ctx.strokeRect(sel.x + 1, sel.y + 1, Math.max(0, sel.width - 2), Math.max(0, sel.height - 2));
    }
    const pic = inPicture();
    if (sizeLabel) {
      if (pic) {
        sizeLabel.textContent = `${pic.width} × ${pic.height} px`;
        showElement(sizeLabel);
      } else {
        hideElement(sizeLabel);
      }
    }
  };

  const layOut = (): void => {
    const box = overlay.getBoundingClientRect();
    // Canvas pixels are page pixels; the display's scale factor is not applied.
    canvas.width = Math.max(1, Math.round(box.width));
    canvas.height = Math.max(1, Math.round(box.height));
    fit = fitRect(picW, picH, canvas.width, canvas.height);
    draw();
  };

  const pointer = (e: MouseEvent): Point => {
    const r = canvas.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  };

  return new Promise<RegionChoice>((resolve) => {
    const listening = new AbortController();
    const { signal } = listening;

    const finish = (result: RegionChoice): void => {
      if (settled) return;
      settled = true;
      listening.abort();
      hideElement(overlay);
      hideElement(sizeLabel);
      resolve(result);
    };

    canvas.addEventListener(
      'mousedown',
      (e) => {
        if (e.button !== 0) return;
        start = end = pointer(e);
        draw();
      },
      { signal },
    );
    canvas.addEventListener(
      'mousemove',
      (e) => {
        if (!start) return;
        end = pointer(e);
        draw();
      },
      { signal },
    );
    canvas.addEventListener(
      'mouseup',
      (e) => {
        if (!start) return;
        end = pointer(e);
        const pic = inPicture();
        if (pic) {
          finish(cutPicture(img, pic));
          return;
        }
        start = end = null;
        draw();
      },
      { signal },
    );
    canvas.addEventListener('dblclick', () => finish(WHOLE_DISPLAY), { signal });
    window.addEventListener(
      'keydown',
      (e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          finish(null);
        } else if (e.key === 'Enter') {
          e.preventDefault();
          const pic = inPicture();
          finish(pic ? cutPicture(img, pic) : WHOLE_DISPLAY);
        }
      },
      { capture: true, signal },
    );
    window.addEventListener('resize', layOut, { signal });

    showElement(overlay);
    layOut();
    showElement(hint);
  });
}
