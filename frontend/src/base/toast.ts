// The toast: one message box. A new message replaces the text at once; every message
// schedules its own hide, and earlier schedules are deliberately left running, so a second
// toast within the display time disappears when the first one's time runs out.
export const TOAST_MS = 2000;

export function showToast(text: string): void {
  const el = document.getElementById('toast');
  if (!el) return;
  el.textContent = text;
  el.classList.remove('hidden');
  setTimeout(() => el.classList.add('hidden'), TOAST_MS);
}
