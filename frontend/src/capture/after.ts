// What follows a capture once the picture stands in the editor and the window is back:
// history, copy and save, as the settings ask. This is the one place the capture flow hands
// its picture on. The copy and save themselves belong to the output feature, reached through
// the page's action table; the settings come in through `useAfterCapturePrefs` at start-up,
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
 * Keeps the capture in the picture history. The history feature is not there yet: until it
 * takes this over, a capture is kept nowhere. Called without waiting, so a slow store never
 * holds up the copy or the save.
 */
export function addToHistory(picture: string): void {
  void picture;
}

/**
 * Takes the final capture image text (whole display or cut-out): adds it to the history,
 * copies it when asked (automatic copy, or "copy" after capture; once even when both say
 * so), then starts a save when "save" is asked. Returns once the save's encoding has been
 * asked for, so the caller's message shows before the save dialog. Never fails.
 */
export async function runAfterCaptureActions(picture: string): Promise<void> {
  try {
    addToHistory(picture);
    const prefs = readPrefs();
    if (prefs.autoCopy === true || prefs.afterCapture === 'copy') await actions.copyToClipboard();
    if (prefs.afterCapture === 'save') await actions.saveImage();
  } catch (e) {
    // The actions report their own failures; anything else must not break the capture.
    console.warn('after-capture actions:', e);
  }
}
