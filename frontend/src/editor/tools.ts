// The tool table and tool switching. Tools are one-shot: a finished shape or crop returns
// the editor to the select tool.
import { ed, TOOLS, type ToolName } from './state';
import { byId } from '../base/dom';
import { redraw } from './render';
import { hideContextMenu } from './contextMenu';
import { hideInspector } from './inspector';
import { closeInlineEditor } from './inlineEditor';
import { hideSmilePanel, toggleSmilePanel } from './emojiPanel';
import { setStatus } from '../base/status';

/** Ctrl+digit of each tool but select. */
export const TOOL_DIGITS: Readonly<Partial<Record<ToolName, string>>> = {
  arrow: '1', line: '2', rect: '3', ellipse: '4', marker: '5',
  blur: '6', step: '7', smile: '8', crop: '9', text: '0',
};

export function isToolName(t: string): t is ToolName {
  return (TOOLS as readonly string[]).includes(t);
}

export function toolShortcutLabel(tool: string): string {
  const d = isToolName(tool) ? TOOL_DIGITS[tool] : undefined;
  return d ? `Ctrl+${d}` : '';
}

/** The tool a Ctrl+digit press names: Ctrl itself, without Alt or Shift. */
export function toolFromShortcut(e: Pick<KeyboardEvent, 'ctrlKey' | 'altKey' | 'shiftKey' | 'key'>): ToolName | null {
  if (!e.ctrlKey || e.altKey || e.shiftKey) return null;
  const key = String(e.key ?? '').trim();
  for (const [tool, digit] of Object.entries(TOOL_DIGITS)) {
    if (digit === key) return tool as ToolName;
  }
  return null;
}

export function fillShortcutLabels(): void {
  document.querySelectorAll<HTMLElement>('[data-tool-shortcut]').forEach((el) => {
    el.textContent = toolShortcutLabel(el.dataset.toolShortcut ?? '');
  });
}

/** Clears the selection; an open inline text edit is kept (committed). */
export function clearSelection(): void {
  ed.selectedId = null;
  hideContextMenu();
  hideInspector();
  closeInlineEditor(true);
}

export function selectTool(tool: string): void {
  if (!isToolName(tool)) return;
  if (tool === 'smile') toggleSmilePanel(ed.currentTool === 'smile');
  else hideSmilePanel();
  if (tool !== 'select') clearSelection();
  ed.currentTool = tool;
  byId('toolbar')?.querySelectorAll<HTMLElement>('.tool').forEach((b) => {
    b.classList.toggle('active', b.dataset.tool === tool);
  });
  redraw();
  setStatus(`Инструмент: ${tool}`);
}

export function backToSelect(): void {
  if (ed.currentTool !== 'select') selectTool('select');
}

export function installToolbar(): void {
  const bar = byId('toolbar');
  bar?.addEventListener('click', (e) => {
    const t = (e.target as Element | null)?.closest<HTMLElement>('[data-tool]');
    if (t && bar.contains(t) && t.dataset.tool) selectTool(t.dataset.tool);
  });
}
