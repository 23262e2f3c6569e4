// The shape inspector: a floating panel over the selected shape that edits its properties.
// Live input redraws (once per frame for sliders); a finished edit records one snapshot.
import { byId, show } from '../base/dom';
import { shapeBounds } from '../geometry/shapeGeometry';
import { shapeOpacity, type Shape } from '../geometry/shapes';
import {
  FONT_CHOICES, applySize, inspectorControls, inspectorPosition, sizeRangeFor, textSizeFromField,
} from './inspectorRules';
import type { PageEditor } from './editor';
import type { InlineEditor } from './inlineEditor';
import { measureTextLine } from './surface';
import { editorCanvas } from './view';

const input = (id: string): HTMLInputElement | null => byId<HTMLInputElement>(id);

export function hideInspector(): void {
  show(byId('shapeInspector'), false);
}

function setControl(id: string, visible: boolean, disableWhenHidden: boolean): void {
  const el = byId<HTMLInputElement>(id);
  if (!el) return;
  show(el, visible);
  if (disableWhenHidden) el.disabled = !visible;
}

export function placeInspector(editor: PageEditor): void {
  const panel = byId('shapeInspector');
  const s = editor.selectedShape();
  const canvas = editorCanvas();
  const box = s ? shapeBounds(s, measureTextLine) : null;
  if (!panel || !s || !editor.picture || !canvas || !box) {
    hideInspector();
    return;
  }
  const pos = inspectorPosition(canvas.getBoundingClientRect(), canvas.width, canvas.height, box);
  panel.style.position = 'fixed';
  panel.style.left = `${pos.left}px`;
  panel.style.top = `${pos.top}px`;
}

export function updateInspector(editor: PageEditor): void {
  const panel = byId('shapeInspector');
  const s = editor.selectedShape();
  if (!panel || !s || editor.tool !== 'select') {
    hideInspector();
    return;
  }
  show(panel, true);
  const c = inspectorControls(s.type);
  setControl('insColor', c.color, false);
  setControl('insSize', c.size, false);
  setControl('insOpacity', c.opacity, true);
  show(byId('insFillWrap'), c.fill);
  setControl('insFill', c.fill, true);
  setControl('insTextSize', c.textSize, false);
  setControl('insFontFamily', c.font, true);
  for (const id of ['insBold', 'insItalic', 'insUnderline']) setControl(id, c.styles, true);
  const emoji = byId('insEmoji');
  show(emoji, false);

  const rec = s as unknown as Partial<Record<string, unknown>>;
  const color = input('insColor');
  if (color && c.color) color.value = typeof rec.color === 'string' && rec.color ? rec.color : '#ff4d4f';
  const opacity = input('insOpacity');
  if (opacity && c.opacity) opacity.value = String(Math.round(shapeOpacity(s) * 100));
  const fill = input('insFill');
  if (fill && c.fill) fill.checked = rec.fill === true;
  const size = input('insSize');
  if (size && c.size) {
    const r = sizeRangeFor(s);
    size.min = String(r.min);
    size.max = String(r.max);
    size.step = String(r.step);
    size.value = String(r.value);
  }
  const textSize = input('insTextSize');
  if (textSize && c.textSize && s.type === 'text') {
    // Keep what the user is typing: rewriting a focused number field would fight each key.
    if (document.activeElement !== textSize) {
      textSize.value = String(Math.min(220, Math.max(10, Math.round(s.fontSize))));
    }
  }
  const font = byId<HTMLSelectElement>('insFontFamily');
  if (font && s.type === 'text') font.value = s.fontFamily || 'sans-serif';
  const flags: Array<[string, boolean]> = s.type === 'text'
    ? [['insBold', s.bold], ['insItalic', s.italic], ['insUnderline', s.underline]]
    : [['insBold', false], ['insItalic', false], ['insUnderline', false]];
  for (const [id, on] of flags) byId(id)?.classList.toggle('active', on === true);
  placeInspector(editor);
}

/** At most one redraw per display frame; a 16 ms timer while the page is hidden. */
function frameRedraw(editor: PageEditor): () => void {
  let scheduled = false;
  const run = (): void => {
    scheduled = false;
    editor.redraw();
  };
  return () => {
    if (scheduled) return;
    scheduled = true;
    if (document.hidden) setTimeout(run, 16);
    else requestAnimationFrame(run);
  };
}

type Edit = (s: Shape, el: HTMLInputElement) => boolean;

const editColor: Edit = (s, el) => {
  if (!inspectorControls(s.type).color) return false;
  (s as { color?: string }).color = el.value;
  return true;
};
const editSize: Edit = (s, el) => {
  const v = Number(el.value);
  if (!inspectorControls(s.type).size || el.value === '' || !Number.isFinite(v)) return false;
  applySize(s, v);
  return true;
};
const editOpacity: Edit = (s, el) => {
  const v = Number(el.value);
  if (!(s.type === 'marker' || s.type === 'rect' || s.type === 'ellipse') || !Number.isFinite(v)) return false;
  s.opacity = Math.min(100, Math.max(0, v));
  return true;
};
const editTextSize: Edit = (s, el) => {
  const v = textSizeFromField(el.value);
  if (s.type !== 'text' || v === null) return false;
  s.fontSize = v;
  return true;
};

export interface Inspector {
  /** Opens the editing control of a shape: the inline editor for text, else the panel. */
  editShape(s: Shape): void;
}

/** Sets up the inspector of the page's editor; it follows every redraw. */
export function installInspector(editor: PageEditor, inline: InlineEditor): Inspector {
  const scheduleRedraw = frameRedraw(editor);
  /**
   * Records the finished edit. A slider drag ends with both a mouse release and a `change`;
   * only the first of them finds the document changed, so the drag is one undo step.
   */
  const recordEdit = (): void => {
    if (!editor.selectedShape()) return;
    if (!editor.document.isRecorded()) editor.record();
  };
  const bindLive = (id: string, edit: Edit, now: boolean): void => {
    const el = input(id);
    if (!el) return;
    const apply = (): boolean => {
      const s = editor.selectedShape();
      return !!s && edit(s, el);
    };
    el.addEventListener('input', () => {
      if (!apply()) return;
      if (now) editor.redraw();
      else scheduleRedraw();
    });
    // The edit itself happened on input; a release or change only ends it.
    el.addEventListener('change', recordEdit);
    el.addEventListener('mouseup', recordEdit);
  };
  const bindToggle = (id: string, key: 'bold' | 'italic' | 'underline'): void => {
    byId(id)?.addEventListener('click', () => {
      const s = editor.selectedShape();
      if (!s || s.type !== 'text') return;
      s[key] = !s[key];
      editor.commit();
    });
  };

  editor.on('redraw', () => updateInspector(editor));
  editor.on('selectionCleared', hideInspector);
  bindLive('insColor', editColor, true);
  bindLive('insSize', editSize, false);
  bindLive('insOpacity', editOpacity, false);
  bindLive('insTextSize', editTextSize, false);
  input('insFill')?.addEventListener('change', (e) => {
    const s = editor.selectedShape();
    if (!s || (s.type !== 'rect' && s.type !== 'ellipse')) return;
    s.fill = (e.target as HTMLInputElement).checked;
    editor.commit();
  });
  byId<HTMLSelectElement>('insFontFamily')?.addEventListener('change', (e) => {
    const s = editor.selectedShape();
    if (!s || s.type !== 'text') return;
    s.fontFamily = (e.target as HTMLSelectElement).value;
    editor.commit();
  });
  bindToggle('insBold', 'bold');
  bindToggle('insItalic', 'italic');
  bindToggle('insUnderline', 'underline');
  const emoji = byId<HTMLSelectElement>('insEmoji');
  if (emoji) emoji.textContent = '';
  // The values (quotes included) are stored in the shape and used as the canvas font family.
  const font = byId<HTMLSelectElement>('insFontFamily');
  if (font) {
    font.textContent = '';
    for (const [value, label] of FONT_CHOICES) font.add(new Option(label, value));
  }
  return {
    editShape(s: Shape): void {
      if (s.type === 'text') inline.open(s);
      else updateInspector(editor);
    },
  };
}
