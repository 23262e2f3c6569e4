// The settings dialog's update area: a click asks the host whether a newer version exists and
// shows the answer. Each answer replaces the area when it arrives; the area keeps the last one
// while the dialog is closed. Only the version and the change notes are put in as markup, both
// escaped; the download address is never put into the page.
import { callHost, errorText, openURL } from '../host/bridge';
import type { UpdateInfo } from '../host/types';

export const CHECKING_TEXT = 'Проверяем обновления…';
export const NO_ANSWER_TEXT = 'Не удалось проверить обновления.';
export const UP_TO_DATE_TEXT = 'У вас последняя версия.';
export const FAILED_PREFIX = 'Ошибка проверки обновлений: ';

/** Any value as HTML-safe text: a missing value is empty; & < > " ' become entities. */
export function escapeHtml(value: unknown): string {
  const text = value == null ? '' : String(value);
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}

/** The newer version's lines: the version in bold, the change notes when there are any, the button. */
export function newerVersionMarkup(info: Partial<UpdateInfo>): string {
  const notes = info.changelog == null ? '' : String(info.changelog);
  return (
    `<div>Доступна версия <b>${escapeHtml(info.latest_version)}</b>.</div>` +
    (notes !== '' ? `<div class="update-changelog">${escapeHtml(notes)}</div>` : '') +
    '<button id="downloadUpdateBtn" class="btn btn-primary" type="button">Скачать</button>'
  );
}

/** A failure's text: its message when it has one, else the failure itself. */
function failureText(reason: unknown): string {
  if (reason !== null && typeof reason === 'object' && 'message' in reason) {
    const message = (reason as { message: unknown }).message;
    if (message != null && message !== '') return String(message);
  }
  return errorText(reason);
}

function showNewerVersion(area: HTMLElement, info: Partial<UpdateInfo>): void {
  area.innerHTML = newerVersionMarkup(info);
  const address = info.download_url;
  area.querySelector('#downloadUpdateBtn')?.addEventListener('click', () => {
    if (typeof address === 'string' && address !== '') openURL(address);
  });
}

/** One check: shows that it runs, then whatever answer arrives. */
export async function checkForUpdate(): Promise<void> {
  const area = document.getElementById('updateResult');
  if (!area) return;
  area.classList.remove('hidden');
  area.textContent = CHECKING_TEXT;
  let info: UpdateInfo | null | undefined;
  try {
    info = await callHost('CheckUpdate');
  } catch (reason) {
    area.textContent = FAILED_PREFIX + failureText(reason);
    return;
  }
  if (!info) area.textContent = NO_ANSWER_TEXT;
  else if (info.newer === true) showNewerVersion(area, info);
  else area.textContent = UP_TO_DATE_TEXT;
}

export function installUpdateCheck(): void {
  document.getElementById('checkUpdateBtn')?.addEventListener('click', () => void checkForUpdate());
}
