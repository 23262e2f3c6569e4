// What follows a capture once the picture stands in the editor and the window is back:
// history, copy and save, as the settings ask. This is the one place the capture flow hands
// its picture on. The history, the copy and the save belong to their features, reached
// through the page's action table; the settings come in through `useAfterCapturePrefs` at start-up,
// since the capture feature does not read the settings store itself.
import { actions } from '../base/actions';

/** The settings that choose the actions, as stored (not validated). */
export interface AfterCapturePrefs {
  autoCopy: unknown;
  afterCapture: unknown;
}

let readPrefs: () => AfterCapturePrefs = () => ({ autoCopy: false, afterCapture: 'editor' });

/** Tells the after-capture actions where the settings are read (once, at start-up). */
export function useAfterCapturePrefs(read: () => AfterCapturePrefs): void {
  readPrefs = read;
}

/**
 * Takes the final capture image text (whole display or cut-out): adds it to the history,
 * copies it when asked (automatic copy, or "copy" after capture; once even when both say
 * so), then starts a save when "save" is asked. Returns once the save's encoding has been
 * asked for, so the caller's message shows before the save dialog. Never fails; resolves to
 * false when the copy failed (its toast tells why and must stay), else true.
 */
export async function runAfterCaptureActions(picture: string): Promise<boolean> {
  let copied = true;
  try {
    // The history keeps the capture on its own time: never waited for.
    actions.addToHistory(picture);
    const prefs = readPrefs();
    if (prefs.autoCopy === true || prefs.afterCapture === 'copy') copied = (await actions.copyToClipboard()) !== false;
    if (prefs.afterCapture === 'save') await actions.saveImage();
  } catch (e) {
    // The actions report their own failures; anything else must not break the capture.
    console.warn('after-capture actions:', e);
  }
  return copied;
}
