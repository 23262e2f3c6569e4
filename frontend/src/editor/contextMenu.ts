// The shape context menu: edit, duplicate, delete.
import { ed, baseImage, currentBrush, findShape, takeShapeId } from './state';
import { byId, show, isShown } from '../base/dom';
import { offsetCopy, topShapeAt } from './geometry';
import { cloneShape } from './shapes';
import { measureTextLine, redraw } from './render';
import { pushSnapshot } from './document';
import { editShape } from './inspector';
import { canvasPoint } from './pointer';

export const DUPLICATE_OFFSET = 14;

export function showContextMenu(pageX: number, pageY: number, id: number): void {
  const menu = byId('contextMenu');
  if (!menu) return;
  ed.menuShapeId = id;
  const edit = byId('ctxEdit');
  if (edit) edit.textContent = findShape(id)?.type === 'text' ? 'Редактировать текст' : 'Свойства';
  menu.style.position = 'fixed';
  menu.style.left = `${pageX}px`;
  menu.style.top = `${pageY}px`;
  show(menu, true);
}

export function hideContextMenu(): void {
  show(byId('contextMenu'), false);
  ed.menuShapeId = null;
}

export function isContextMenuShown(): boolean {
  return isShown(byId('contextMenu'));
}

export function duplicateShape(): void {
  const s = findShape(ed.menuShapeId);
  hideContextMenu();
  if (!s) return;
  const copy = cloneShape(s);
  copy.id = takeShapeId();
  // A duplicated step keeps its number; the step counter is untouched.
  offsetCopy(copy, DUPLICATE_OFFSET);
  ed.shapes.push(copy);
  ed.selectedId = copy.id;
  redraw();
  pushSnapshot();
}

export function deleteShape(): void {
  const id = ed.menuShapeId;
  if (id !== null) {
    ed.shapes = ed.shapes.filter((s) => s.id !== id);
    if (ed.selectedId === id) ed.selectedId = null;
  }
  hideContextMenu();
  redraw();
  pushSnapshot();
}

function editFromMenu(): void {
  const s = findShape(ed.menuShapeId);
  hideContextMenu();
  if (s) {
    editShape(s);
    redraw();
  }
}

function onCanvasContextMenu(e: MouseEvent): void {
  e.preventDefault();
  hideContextMenu();
  if (!baseImage) return;
  const p = canvasPoint(e);
  if (!p) return;
  const hit = topShapeAt(p, ed.shapes, currentBrush().size, measureTextLine);
  if (!hit) return;
  ed.selectedId = hit.id;
  redraw();
  showContextMenu(e.clientX, e.clientY, hit.id);
}

export function installContextMenu(): void {
  byId('canvas')?.addEventListener('contextmenu', onCanvasContextMenu);
  const menu = byId('contextMenu');
  // Presses inside the menu never reach the page's mouse router.
  menu?.addEventListener('mousedown', (e) => e.stopPropagation());
  const item = (id: string, act: () => void): void => {
    byId(id)?.addEventListener('mousedown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      act();
    });
  };
  item('ctxEdit', editFromMenu);
  item('ctxDuplicate', duplicateShape);
  item('ctxDelete', deleteShape);
}
