// The status line: one text that stays until the next call.
export const STATUS_READY = 'Готово. Захват — весь экран выбранного монитора (не окно приложения).';

function statusLine(): HTMLElement | null {
  return document.getElementById('statusMain') ?? document.getElementById('statusbar');
}

export function setStatus(text: string): void {
  const el = statusLine();
  if (el) el.textContent = text;
}

/** The status line's text now ('' without one). */
export function statusText(): string {
  return statusLine()?.textContent ?? '';
}
