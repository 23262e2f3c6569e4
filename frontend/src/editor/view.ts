// The view of the canvas: zoom, the scroll area around it, fitting, wheel zoom and scroll.
// The zoom only changes the canvas element's displayed size; its pixels stay the picture's.
import { ed, baseImage, editorCanvas } from './state';
import { byId } from './dom';
import { clampZoom, displaySize, fitZoom } from './geometry';
import { setStatus } from './feedback';

export const WHEEL_ZOOM_FACTOR = 1.12;
const FILL_MARGIN = 8;

export function scrollContainer(): HTMLElement | null {
  return byId('canvasScrollArea') ?? byId('canvasWrap');
}

export function updateScrollFill(): void {
  const area = byId('canvasScrollArea');
  const fill = byId('canvasScrollFill');
  const canvas = editorCanvas();
  if (!area || !fill || !canvas || !baseImage) return;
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

export function applyZoom(): void {
  const canvas = editorCanvas();
  if (!baseImage || !canvas) return;
  canvas.style.width = `${displaySize(canvas.width, ed.zoom)}px`;
  canvas.style.height = `${displaySize(canvas.height, ed.zoom)}px`;
  updateScrollFill();
  setStatus(`Масштаб: ${Math.round(ed.zoom * 100)}%`);
}

export function resetScroll(): void {
  const c = scrollContainer();
  if (!baseImage || !c) return;
  c.scrollTop = 0;
  const overflow = c.scrollWidth - c.clientWidth;
  c.scrollLeft = overflow > 0 ? overflow / 2 : 0;
}

const nextFrame = (fn: () => void): void => { requestAnimationFrame(fn); };

export function fitToView(): void {
  const c = scrollContainer();
  const canvas = editorCanvas();
  if (!baseImage || !c || !canvas || canvas.width === 0 || canvas.height === 0) return;
  ed.zoom = fitZoom(canvas.width, canvas.height, c.clientWidth, c.clientHeight);
  applyZoom();
  nextFrame(() => nextFrame(resetScroll));
}

/** Fits now and again on the next frame, once the layout has taken the new picture. */
export function refit(): void {
  if (!baseImage) return;
  fitToView();
  nextFrame(fitToView);
}

export function zoomAt(pageX: number, pageY: number, factor: number): void {
  const c = scrollContainer();
  const canvas = editorCanvas();
  if (!baseImage || !c || !canvas) return;
  const r = canvas.getBoundingClientRect();
  let fx = 0.5, fy = 0.5;
  if (r.width > 1 && r.height > 1 && pageX >= r.left && pageX <= r.right && pageY >= r.top && pageY <= r.bottom) {
    fx = (pageX - r.left) / r.width;
    fy = (pageY - r.top) / r.height;
  }
  const oldW = canvas.offsetWidth;
  const oldH = canvas.offsetHeight;
  ed.zoom = clampZoom(ed.zoom * factor);
  applyZoom();
  c.scrollLeft += (canvas.offsetWidth - oldW) * fx;
  c.scrollTop += (canvas.offsetHeight - oldH) * fy;
}

export function onWheel(e: WheelEvent): void {
  if (!baseImage) return;
  const c = scrollContainer();
  if (!c) return;
  e.preventDefault();
  e.stopPropagation();
  if (e.ctrlKey || e.metaKey) {
    zoomAt(e.clientX, e.clientY, e.deltaY < 0 ? WHEEL_ZOOM_FACTOR : 1 / WHEEL_ZOOM_FACTOR);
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

export function onWindowResize(): void {
  if (baseImage) updateScrollFill();
}

export function installView(): void {
  scrollContainer()?.addEventListener('wheel', onWheel, { passive: false });
}
