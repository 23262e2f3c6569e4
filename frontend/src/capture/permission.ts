// The desktop's permission to read the screen, where the desktop asks the user (GNOME asks at
// the first shot and keeps the answer): the status line says so while a capture waits for the
// answer, and a kept refusal is explained in a dialog that can take it back, instead of a
// toast no one can act on.
import { byId, hideElement, showElement } from '../base/dom';
import { setStatus, statusText } from '../base/status';
import { showToast } from '../base/toast';
import { callHost, errorText, hasHostOp, onHostEvent } from '../host/bridge';

export const PERMISSION_ASKED = 'Рабочий стол спрашивает, можно ли программе делать снимки экрана: ответьте «Разрешить» в его окне';
export const ASK_AGAIN_FAILED = 'Не удалось сбросить запрет: ';

/** The status line's text before the question, while the status line shows the question. */
let before: string | null = null;

/** Listens for the host's word that a capture waits for the user's answer. */
export function installPermissionQuestion(retry: () => void): void {
  onHostEvent('capture-permission-asked', () => {
    if (before === null) before = statusText();
    setStatus(PERMISSION_ASKED);
  });
  byId('permissionAskAgainBtn')?.addEventListener('click', () => void askAgain(retry));
  byId('permissionCloseBtn')?.addEventListener('click', () => hideElement(byId('capturePermissionModal')));
}

/** Once the captures have ended: the status line as it was, unless something else has set it since. */
export function endPermissionQuestion(): void {
  if (before !== null && statusText() === PERMISSION_ASKED) setStatus(before);
  before = null;
}

/**
 * After a failed capture: true when the desktop keeps a refusal, which the dialog then
 * explains; false where it does not, or the host cannot tell, and the failure is the caller's
 * to show.
 */
export async function explainedRefusal(): Promise<boolean> {
  if (!hasHostOp('ScreenshotPermission')) return false;
  let answer: string;
  try {
    answer = (await callHost('ScreenshotPermission')) ?? '';
  } catch {
    return false;
  }
  if (answer !== 'refused') return false;
  showElement(byId('capturePermissionModal'));
  byId('permissionAskAgainBtn')?.focus();
  return true;
}

async function askAgain(retry: () => void): Promise<void> {
  hideElement(byId('capturePermissionModal'));
  try {
    await callHost('AskScreenshotPermissionAgain');
  } catch (e) {
    showToast(ASK_AGAIN_FAILED + errorText(e));
    return;
  }
  // The user wants the shot: the desktop asks now, over the hidden window.
  retry();
}
