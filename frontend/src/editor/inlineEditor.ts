// The inline text editor: edits an existing text shape in place, over the canvas.
import { byId, show } from '../base/dom';
import { shapeBounds } from '../geometry/shapeGeometry';
import type { TextShape } from '../geometry/shapes';
import type { PageEditor } from './editor';
import { measureTextLine } from './surface';
import { editorCanvas } from './view';

const editorEl = (): HTMLTextAreaElement | null => byId<HTMLTextAreaElement>('textInlineEditor');

/** Page rectangle of the editor: at the box's corner, at least 360 × 140 page pixels. */
export function inlineEditorRect(
  canvasRect: { left: number; top: number; width: number; height: number },
  pixelW: number, pixelH: number, box: { x: number; y: number; w: number; h: number },
): { left: number; top: number; width: number; height: number } {
  const fx = pixelW > 0 ? canvasRect.width / pixelW : 1;
  const fy = pixelH > 0 ? canvasRect.height / pixelH : 1;
  return {
    left: canvasRect.left + box.x * fx,
    top: canvasRect.top + box.y * fy,
    width: Math.max(360, box.w * fx + 40),
    height: Math.max(140, box.h * fy + 48),
  };
}

export interface InlineEditor {
  open(s: TextShape): void;
  /** Closes the editor; `commit` keeps its text in the shape as one undo step. */
  close(commit?: boolean): void;
}

/** Sets up the inline editor of the page's editor; it closes whenever the selection is dropped. */
export function installInlineEditor(editor: PageEditor): InlineEditor {
  /** The text shape open in the editor. */
  let editingId: number | null = null;

  const open = (s: TextShape): void => {
    const el = editorEl();
    const canvas = editorCanvas();
    const box = shapeBounds(s, measureTextLine);
    if (!el || !canvas || !box) return;
    editingId = s.id;
    const r = inlineEditorRect(canvas.getBoundingClientRect(), canvas.width, canvas.height, box);
    el.value = s.text;
    Object.assign(el.style, {
      position: 'fixed',
      left: `${r.left}px`,
      top: `${r.top}px`,
      width: `${r.width}px`,
      height: `${r.height}px`,
      color: s.color || '#111',
      fontFamily: s.fontFamily || 'sans-serif',
      // The text's own size in page pixels, not zoomed, so it stays readable at any zoom.
      fontSize: `${s.fontSize}px`,
      fontWeight: s.bold ? '700' : '400',
      fontStyle: s.italic ? 'italic' : 'normal',
      textDecoration: s.underline ? 'underline' : 'none',
    });
    show(el, true);
    el.focus();
    el.select();
  };

  const close = (commit = true): void => {
    const id = editingId;
    if (id === null) return;
    // Cleared first: hiding the focused editor fires its blur, which must find it closed.
    editingId = null;
    const el = editorEl();
    const s = editor.findShape(id);
    if (commit && el && s && s.type === 'text') {
      s.text = el.value;
      editor.record();
    }
    show(el, false);
    editor.redraw();
  };

  editor.on('selectionCleared', ({ keepText }) => close(keepText));
  const el = editorEl();
  if (!el) return { open, close };
  el.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      close(false);
    } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      close(true);
    }
  });
  el.addEventListener('blur', () => close(true));
  return { open, close };
}
