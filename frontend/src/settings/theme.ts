// The page's colour theme: a name on the body; the style sheet maps each name to its colours
// and falls back to "dark" for a name it does not know.
export const THEMES = ['dark', 'light', 'midnight', 'sunset', 'forest', 'royal', 'graphite'] as const;

export function applyTheme(theme: unknown): void {
  document.body.setAttribute('data-theme', String(theme));
}
