// The inline text editor: edits an existing text shape in place, over the canvas.
import { ed, editorCanvas, findShape } from './state';
import { byId, show } from '../base/dom';
import { boundsOf, redraw } from './render';
import { pushSnapshot } from './document';
import type { TextShape } from './shapes';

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

export function openInlineEditor(s: TextShape): void {
  const el = editorEl();
  const canvas = editorCanvas();
  const box = boundsOf(s);
  if (!el || !canvas || !box) return;
  ed.inlineEditId = s.id;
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
}

export function closeInlineEditor(commit = true): void {
  const id = ed.inlineEditId;
  if (id === null) return;
  // Cleared first: hiding the focused editor fires its blur, which must find it closed.
  ed.inlineEditId = null;
  const el = editorEl();
  const s = findShape(id);
  if (commit && el && s && s.type === 'text') {
    s.text = el.value;
    pushSnapshot();
  }
  show(el, false);
  redraw();
}

export function installInlineEditor(): void {
  const el = editorEl();
  if (!el) return;
  el.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      closeInlineEditor(false);
    } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      closeInlineEditor(true);
    }
  });
  el.addEventListener('blur', () => closeInlineEditor(true));
}
