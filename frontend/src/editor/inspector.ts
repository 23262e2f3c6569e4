// The shape inspector: a floating panel over the selected shape that edits its properties.
// Live input redraws (once per frame for sliders); a finished edit records one snapshot.
import { ed, baseImage, baseSource, editorCanvas, history, selectedShape } from './state';
import { byId, show } from '../base/dom';
import { boundsOf, redraw, scheduleRedraw } from './render';
import { pushSnapshot } from './document';
import { shapeOpacity, type Shape } from './shapes';
import {
  FONT_CHOICES, applySize, inspectorControls, inspectorPosition, sizeRangeFor, textSizeFromField,
} from './inspectorRules';
import { openInlineEditor } from './inlineEditor';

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

export function placeInspector(): void {
  const panel = byId('shapeInspector');
  const s = selectedShape();
  const canvas = editorCanvas();
  const box = s ? boundsOf(s) : null;
  if (!panel || !s || !baseImage || !canvas || !box) {
    hideInspector();
    return;
  }
  const pos = inspectorPosition(canvas.getBoundingClientRect(), canvas.width, canvas.height, box);
  panel.style.position = 'fixed';
  panel.style.left = `${pos.left}px`;
  panel.style.top = `${pos.top}px`;
}

export function updateInspector(): void {
  const panel = byId('shapeInspector');
  const s = selectedShape();
  if (!panel || !s || ed.currentTool !== 'select') {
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
  placeInspector();
}

export function editShape(s: Shape): void {
  if (s.type === 'text') openInlineEditor(s);
  else updateInspector();
}

/**
 * Records the finished edit. A slider drag ends with both a mouse release and a `change`;
 * only the first of them finds the document changed, so the drag is one undo step.
 */
function recordEdit(): void {
  if (!selectedShape()) return;
  const cur = history.at(history.position);
  const same = !!cur && cur.shapes === JSON.stringify(ed.shapes)
    && cur.stepCounter === ed.stepCounter && cur.base === (baseImage ? baseSource : '');
  if (!same) pushSnapshot();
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

function bindLive(id: string, edit: Edit, now: boolean): void {
  const el = input(id);
  if (!el) return;
  const apply = (): boolean => {
    const s = selectedShape();
    return !!s && edit(s, el);
  };
  el.addEventListener('input', () => {
    if (!apply()) return;
    if (now) redraw();
    else scheduleRedraw();
  });
  // The edit itself happened on input; a release or change only ends it.
  el.addEventListener('change', recordEdit);
  el.addEventListener('mouseup', recordEdit);
}

function bindToggle(id: string, key: 'bold' | 'italic' | 'underline'): void {
  byId(id)?.addEventListener('click', () => {
    const s = selectedShape();
    if (!s || s.type !== 'text') return;
    s[key] = !s[key];
    redraw();
    pushSnapshot();
  });
}

export function installInspector(): void {
  bindLive('insColor', editColor, true);
  bindLive('insSize', editSize, false);
  bindLive('insOpacity', editOpacity, false);
  bindLive('insTextSize', editTextSize, false);
  input('insFill')?.addEventListener('change', (e) => {
    const s = selectedShape();
    if (!s || (s.type !== 'rect' && s.type !== 'ellipse')) return;
    s.fill = (e.target as HTMLInputElement).checked;
    redraw();
    pushSnapshot();
  });
  byId<HTMLSelectElement>('insFontFamily')?.addEventListener('change', (e) => {
    const s = selectedShape();
    if (!s || s.type !== 'text') return;
    s.fontFamily = (e.target as HTMLSelectElement).value;
    redraw();
    pushSnapshot();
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
}
