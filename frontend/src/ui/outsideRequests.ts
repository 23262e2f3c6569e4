// What a later start of the program asks of this one (its command line, the desktop's
// "Снимок экрана" action, a file manager's "Open with"). The host holds these events until the
// page listens; they wait for the page's start-up, so they run with the user's settings.
import { actions } from '../base/actions';
import { whenStarted } from '../base/started';
import { showToast } from '../base/toast';
import { callHost, errorText, onHostEvent } from '../host/bridge';
import type { OpenedPicture } from '../host/types';
import { PNG_ADDRESS_PREFIX } from '../picture/picture';

export const OPEN_FAILED = 'Не удалось открыть: ';

async function openRequested(): Promise<void> {
  let opened: OpenedPicture[];
  try {
    opened = (await callHost('TakeOpenedPictures')) ?? [];
  } catch (e) {
    showToast(OPEN_FAILED + errorText(e));
    return;
  }
  // Already taken by an earlier event: nothing asked any more.
  if (opened.length === 0) return;
  // A file the host could not read fails like one that does not decode. Data addresses are
  // decoded by what the bytes are, whatever type they name.
  await actions.openPictures(opened.filter((o) => o.picture !== '').map((o) => PNG_ADDRESS_PREFIX + o.picture));
}

export function installOutsideRequests(): void {
  // The same flow as the capture button and the tray's item.
  onHostEvent('capture-requested', async () => {
    await whenStarted();
    await actions.startCapture();
  });
  onHostEvent('open-requested', async () => {
    await whenStarted();
    await openRequested();
  });
}
