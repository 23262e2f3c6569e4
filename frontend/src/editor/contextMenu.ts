// The shape context menu: edit, duplicate, delete. A right press on a shape selects it and
// opens the menu in any tool; the menu closes whenever the selection is no longer shown.
import { byId, show, isShown } from '../base/dom';
import type { PageEditor } from './editor';
import type { Inspector } from './inspector';
import { canvasPoint } from './canvasInput';

export interface ContextMenu {
  hide(): void;
  isShown(): boolean;
}

export function installContextMenu(editor: PageEditor, inspector: Inspector): ContextMenu {
  /** The shape the open menu acts on. */
  let menuShapeId: number | null = null;

  const showMenu = (pageX: number, pageY: number, id: number): void => {
    const menu = byId('contextMenu');
    if (!menu) return;
    menuShapeId = id;
    const edit = byId('ctxEdit');
    if (edit) edit.textContent = editor.findShape(id)?.type === 'text' ? 'Редактировать текст' : 'Свойства';
    menu.style.position = 'fixed';
    menu.style.left = `${pageX}px`;
    menu.style.top = `${pageY}px`;
    show(menu, true);
  };

  const hide = (): void => {
    show(byId('contextMenu'), false);
    menuShapeId = null;
  };

  const duplicate = (): void => {
    const id = menuShapeId;
    hide();
    editor.duplicateShape(id);
  };

  const remove = (): void => {
    const id = menuShapeId;
    hide();
    editor.deleteShape(id);
  };

  const editFromMenu = (): void => {
    const s = editor.findShape(menuShapeId);
    hide();
    if (s) {
      inspector.editShape(s);
      editor.redraw();
    }
  };

  const onCanvasContextMenu = (e: MouseEvent): void => {
    e.preventDefault();
    hide();
    if (!editor.picture) return;
    const p = canvasPoint(e);
    if (!p) return;
    const hit = editor.shapeAt(p);
    if (!hit) return;
    editor.select(hit.id);
    showMenu(e.clientX, e.clientY, hit.id);
  };

  // A redraw without a shown selection (another tool, nothing selected) closes the menu.
  editor.on('redraw', ({ hasPicture, selected }) => { if (hasPicture && !selected) hide(); });
  editor.on('selectionCleared', hide);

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
  item('ctxDuplicate', duplicate);
  item('ctxDelete', remove);
  return { hide, isShown: () => isShown(byId('contextMenu')) };
}
