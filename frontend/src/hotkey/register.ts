// Registering the capture hotkey with the host. The host answers with its own form of the
// text; the page keeps its canonical form of that answer.
import { callHost, errorText, hostOp } from '../host/bridge';
import { showToast } from '../base/toast';
import { normalizeHotkey } from './hotkey';

/**
 * Asks the host to register `hotkey` without waiting. When the host answers with a text,
 * `onRegistered` gets its canonical form; a refusal shows the host's reason in a toast.
 * Without the operation (no host) nothing happens.
 */
export function registerCaptureHotkey(hotkey: string, onRegistered: (canonical: string) => void): void {
  if (!hostOp('SetCaptureHotkey')) return;
  callHost('SetCaptureHotkey', hotkey).then(
    (answer: unknown) => {
      if (typeof answer !== 'string' || answer === '') return;
      onRegistered(normalizeHotkey(answer));
    },
    (reason: unknown) => {
      showToast('Горячая клавиша: ' + errorText(reason));
    },
  );
}
