// The tool table: the tools, their Ctrl+digit shortcuts, and which tools are one-shot (a
// finished shape or crop returns the editor to the select tool).

export const TOOLS = [
  'select', 'arrow', 'line', 'rect', 'ellipse', 'marker', 'blur', 'step', 'smile', 'crop', 'text',
] as const;
export type ToolName = (typeof TOOLS)[number];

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
