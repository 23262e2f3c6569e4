// Mouse events on the canvas, turned into picture points for the editor's pointer machine.
import { pagePointToPicture } from '../geometry/shapeGeometry';
import type { Point } from '../geometry/shapes';
import type { PageEditor } from './editor';
import type { PointerInput } from './pointer';
import { editorCanvas } from './view';

/** The picture point under a mouse event, through the canvas element's displayed size. */
export function canvasPoint(e: { clientX: number; clientY: number }): Point | null {
  const canvas = editorCanvas();
  if (!canvas) return null;
  return pagePointToPicture(e.clientX, e.clientY, canvas.getBoundingClientRect(), canvas.width, canvas.height);
}

function pointerInput(e: MouseEvent): PointerInput | null {
  const p = canvasPoint(e);
  return p && { x: p.x, y: p.y, clientX: e.clientX, clientY: e.clientY, button: e.button };
}

export function installCanvasInput(editor: PageEditor): void {
  const canvas = editorCanvas();
  canvas?.addEventListener('mousedown', (e) => {
    if (e.button === 2 || !editor.picture) return;
    const input = pointerInput(e);
    if (input) void editor.pointerDown(input);
  });
  canvas?.addEventListener('mousemove', (e) => {
    if (!editor.picture) return;
    const input = pointerInput(e);
    if (input) editor.pointerMove(input);
  });
  window.addEventListener('mouseup', (e) => editor.pointerUp(editor.picture ? pointerInput(e) : null));
}
