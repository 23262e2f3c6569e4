// The settings dialog's "start at sign-in" box. The state is the host's autostart entry, not
// a setting: the box shows the entry each time the dialog opens and switches it on saving
// when the box was changed. Without the host the box is hidden.
import { showToast } from '../base/toast';
import { callHost, errorText, hasHostOp } from '../host/bridge';

/** What the host said when the dialog last opened; null until it answered (or without it). */
let shown: boolean | null = null;
/** Counts openings, so an answer for an earlier opening is dropped. */
let openings = 0;

function autostartBox(): HTMLInputElement | null {
  return document.getElementById('autostartCheck') as HTMLInputElement | null;
}

function hostHasAutostart(): boolean {
  return hasHostOp('IsAutostartEnabled') && hasHostOp('SetAutostart');
}

/** On opening the dialog: the box's row is shown only with the host, and shows the entry. */
export async function showAutostart(): Promise<void> {
  const box = autostartBox();
  const available = hostHasAutostart();
  document.getElementById('autostartRow')?.classList.toggle('hidden', !available);
  shown = null;
  if (!box || !available) return;
  const opening = ++openings;
  box.disabled = true;
  let on = false;
  try {
    on = (await callHost('IsAutostartEnabled')) === true;
  } catch {
    on = false; // the host reads every failure as "off" itself
  }
  if (opening !== openings) return;
  shown = on;
  box.checked = on;
  box.disabled = false;
}

/** On saving the dialog: switches the entry when the box differs from what it showed. */
export async function saveAutostart(): Promise<void> {
  const box = autostartBox();
  if (!box || shown === null || box.checked === shown) return;
  const wanted = box.checked;
  try {
    await callHost('SetAutostart', wanted);
    shown = wanted;
  } catch (reason) {
    showToast(errorText(reason));
  }
}
