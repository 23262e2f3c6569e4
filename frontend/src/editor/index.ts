// The annotation editor on the page: makes the page's one editor over the canvas, sets up
// its panels and buttons as subscribers, and hands its actions to the page's routers.
// Other features use the editor through the object `installEditor` returns.
import { provideActions } from '../base/actions';
import { byId } from '../base/dom';
import { setStatus } from '../base/status';
import { showToast } from '../base/toast';
import { DEFAULT_COLOR, DEFAULT_SIZE, type Brush } from '../geometry/shapes';
import { releasePicture } from '../picture/held';
import { resolvePicture, type PagePicture } from '../picture/picture';
import { installCanvasInput } from './canvasInput';
import { installContextMenu } from './contextMenu';
import { createEditor, type PageEditor } from './editor';
import { hideSmilePanel, installEmojiPanel } from './emojiPanel';
import { installInlineEditor } from './inlineEditor';
import { installInspector } from './inspector';
import { installLoading } from './loading';
import { canvasSurface } from './surface';
import { askText } from './textDialog';
import { toolFromShortcut, toolShortcutLabel } from './tools';
import { installView, onWindowResize, refitted, scrollContainer } from './view';

export type { PageEditor } from './editor';

/** The colour and size new shapes take, from the page's hidden inputs. */
function pageBrush(): Brush {
  const color = byId<HTMLInputElement>('colorPicker')?.value || DEFAULT_COLOR;
  const size = Number(byId<HTMLInputElement>('sizeRange')?.value);
  return { color, size: Number.isFinite(size) && size > 0 ? size : DEFAULT_SIZE };
}

export function fillShortcutLabels(): void {
  document.querySelectorAll<HTMLElement>('[data-tool-shortcut]').forEach((el) => {
    el.textContent = toolShortcutLabel(el.dataset.toolShortcut ?? '');
  });
}

function installToolbar(editor: PageEditor): void {
  const bar = byId('toolbar');
  bar?.addEventListener('click', (e) => {
    const t = (e.target as Element | null)?.closest<HTMLElement>('[data-tool]');
    if (t && bar.contains(t) && t.dataset.tool) editor.selectTool(t.dataset.tool);
  });
  editor.on('tool', ({ tool }) => {
    byId('toolbar')?.querySelectorAll<HTMLElement>('.tool').forEach((b) => {
      b.classList.toggle('active', b.dataset.tool === tool);
    });
  });
}

function installUndoButtons(editor: PageEditor): void {
  const undoBtn = byId<HTMLButtonElement>('undoBtn');
  const redoBtn = byId<HTMLButtonElement>('redoBtn');
  const follow = ({ canUndo, canRedo }: { canUndo: boolean; canRedo: boolean }): void => {
    if (undoBtn) undoBtn.disabled = !canUndo;
    if (redoBtn) redoBtn.disabled = !canRedo;
  };
  editor.on('history', follow);
  undoBtn?.addEventListener('click', () => editor.undo());
  redoBtn?.addEventListener('click', () => editor.redo());
  byId('clearBtn')?.addEventListener('click', () => editor.clearAnnotations());
  follow({ canUndo: editor.document.canUndo, canRedo: editor.document.canRedo });
}

/** Makes the page's editor and sets up everything around it; returns the editor. */
export function installEditor(): PageEditor {
  const editor = createEditor<PagePicture>({
    surface: canvasSurface,
    decode: resolvePicture,
    release: releasePicture,
    brush: pageBrush,
    askText,
    scroll: {
      position: () => {
        const c = scrollContainer();
        return { left: c?.scrollLeft ?? 0, top: c?.scrollTop ?? 0 };
      },
      scrollTo: (left, top) => {
        const c = scrollContainer();
        if (c) {
          c.scrollLeft = left;
          c.scrollTop = top;
        }
      },
    },
  });
  editor.on('status', setStatus);
  editor.on('toast', showToast);
  installToolbar(editor);
  installCanvasInput(editor);
  const inline = installInlineEditor(editor);
  const inspector = installInspector(editor, inline);
  const menu = installContextMenu(editor, inspector);
  installView(editor);
  installLoading(editor);
  installEmojiPanel(editor);
  installUndoButtons(editor);
  // No picture yet: an empty canvas and the hint.
  editor.redraw();
  provideActions({
    undo: () => editor.undo(),
    redo: () => editor.redo(),
    toolFromShortcut,
    selectTool: (tool) => editor.selectTool(tool),
    fillShortcutLabels,
    hideContextMenu: menu.hide,
    clearSelection: () => editor.clearSelection(),
    hideSmilePanel,
    redraw: () => editor.redraw(),
    onWindowResize: () => onWindowResize(editor),
    fitView: () => refitted(editor),
  });
  return editor;
}
