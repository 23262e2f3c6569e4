// The status line: one text that stays until the next call.
export const STATUS_READY = 'Готово. Захват — весь экран выбранного монитора (не окно приложения).';

export function setStatus(text: string): void {
  const el = document.getElementById('statusMain') ?? document.getElementById('statusbar');
  if (el) el.textContent = text;
}
