// The view of the canvas: zoom, the scroll area around it, fitting, wheel zoom and scroll.
// The zoom only changes the canvas element's displayed size; its pixels stay the picture's.
import { byId } from '../base/dom';
import { clampZoom, displaySize, fitZoom, VIEW_MARGIN } from '../geometry/shapeGeometry';
import { setStatus } from '../base/status';
import type { PageEditor as Editor } from './editor';

export const WHEEL_ZOOM_FACTOR = 1.12;
const FILL_MARGIN = VIEW_MARGIN;

export function scrollContainer(): HTMLElement | null {
  return byId('canvasScrollArea') ?? byId('canvasWrap');
}

export function editorCanvas(): HTMLCanvasElement | null {
  return byId<HTMLCanvasElement>('canvas');
}

/** Without a picture: no scroll room around the empty canvas. */
export function clearScrollFill(): void {
  const fill = byId('canvasScrollFill');
  if (!fill) return;
  fill.style.padding = '';
  fill.style.minWidth = '';
  fill.style.minHeight = '';
}

export function updateScrollFill(editor: Editor): void {
  const area = byId('canvasScrollArea');
  const fill = byId('canvasScrollFill');
  const canvas = editorCanvas();
  if (!area || !fill || !canvas || !editor.picture) return;
  const cw = canvas.offsetWidth;
  const ch = canvas.offsetHeight;
  const aw = area.clientWidth;
  const ah = area.clientHeight;
  fill.style.padding = `${FILL_MARGIN}px`;
  // Where the canvas is smaller than the area the fill grows past it, so the picture can
  // still be panned in that direction.
  const minW = Math.max(aw, cw + 2 * FILL_MARGIN) + (cw < aw ? aw - cw : 0);
  const minH = Math.max(ah, ch + 2 * FILL_MARGIN) + (ch < ah ? ah - ch : 0);
  fill.style.minWidth = `${minW}px`;
  fill.style.minHeight = `${minH}px`;
}

export function applyZoom(editor: Editor): void {
  const canvas = editorCanvas();
  if (!editor.picture || !canvas) return;
  canvas.style.width = `${displaySize(canvas.width, editor.zoom)}px`;
  canvas.style.height = `${displaySize(canvas.height, editor.zoom)}px`;
  updateScrollFill(editor);
  setStatus(`Масштаб: ${Math.round(editor.zoom * 100)}%`);
}

export function resetScroll(editor: Editor): void {
  const c = scrollContainer();
  if (!editor.picture || !c) return;
  c.scrollTop = 0;
  const overflow = c.scrollWidth - c.clientWidth;
  c.scrollLeft = overflow > 0 ? overflow / 2 : 0;
}

const nextFrame = (fn: () => void): void => { requestAnimationFrame(fn); };

export function fitToView(editor: Editor): void {
  const c = scrollContainer();
  const canvas = editorCanvas();
  if (!editor.picture || !c || !canvas || canvas.width === 0 || canvas.height === 0) return;
  editor.zoom = fitZoom(canvas.width, canvas.height, c.clientWidth, c.clientHeight);
  applyZoom(editor);
  nextFrame(() => nextFrame(() => resetScroll(editor)));
}

/** Fits now and again on the next frame, once the layout has taken the new picture. */
export function refit(editor: Editor): void {
  if (!editor.picture) return;
  fitToView(editor);
  nextFrame(() => fitToView(editor));
}

/** The longest a refit waits for frames, for a page that draws none (its window hidden). */
const REFIT_FRAMES_MS = 500;

/**
 * Fits the picture to the view again, as on loading it; resolves once the view is final, its
 * scroll position included (refit's second fit comes a frame later, its scroll two frames
 * after that), or after REFIT_FRAMES_MS when no frames come.
 */
export async function refitted(editor: Editor): Promise<void> {
  if (!editor.picture) return;
  refit(editor);
  const frames = (async () => {
    for (let i = 0; i < 4; ++i) await new Promise<void>((r) => nextFrame(r));
  })();
  await Promise.race([frames, new Promise<void>((r) => setTimeout(r, REFIT_FRAMES_MS))]);
}

export function zoomAt(editor: Editor, pageX: number, pageY: number, factor: number): void {
  const c = scrollContainer();
  const canvas = editorCanvas();
  if (!editor.picture || !c || !canvas) return;
  const before = canvas.getBoundingClientRect();
  let fx = 0.5, fy = 0.5;
  if (before.width > 1 && before.height > 1 && pageX >= before.left && pageX <= before.right
    && pageY >= before.top && pageY <= before.bottom) {
    fx = (pageX - before.left) / before.width;
    fy = (pageY - before.top) / before.height;
  }
  editor.zoom = clampZoom(editor.zoom * factor);
  applyZoom(editor);
  // Scroll by how far the anchor point moved on the page. The canvas is centred across the
  // fill, so its offset inside the fill changes with its size; measuring covers that.
  const after = canvas.getBoundingClientRect();
  c.scrollLeft += after.left + fx * after.width - (before.left + fx * before.width);
  c.scrollTop += after.top + fy * after.height - (before.top + fy * before.height);
}

export function onWheel(editor: Editor, e: WheelEvent): void {
  if (!editor.picture) return;
  const c = scrollContainer();
  if (!c) return;
  e.preventDefault();
  e.stopPropagation();
  if (e.ctrlKey || e.metaKey) {
    zoomAt(editor, e.clientX, e.clientY, e.deltaY < 0 ? WHEEL_ZOOM_FACTOR : 1 / WHEEL_ZOOM_FACTOR);
    return;
  }
  if (e.shiftKey) {
    // Some platforms already turn a Shift+wheel into a horizontal delta.
    c.scrollLeft += e.deltaY !== 0 ? e.deltaY : e.deltaX;
  } else {
    c.scrollTop += e.deltaY;
    c.scrollLeft += e.deltaX;
  }
}

export function onWindowResize(editor: Editor): void {
  if (editor.picture) updateScrollFill(editor);
}

export function installView(editor: Editor): void {
  scrollContainer()?.addEventListener('wheel', (e) => onWheel(editor, e), { passive: false });
  editor.on('pictureShown', () => refit(editor));
  // Centred across the fill: the fill leaves as much room left of a narrow canvas as right
  // of it, so scrolling to the middle of the overflow shows the whole fitted picture.
  const canvas = editorCanvas();
  if (canvas) {
    canvas.style.marginLeft = 'auto';
    canvas.style.marginRight = 'auto';
  }
}
