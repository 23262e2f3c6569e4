// The page half of keeping a capture: hands the capture image text to the host's history
// store. The capture flow never waits for it, and a failed addition costs the user nothing
// but a line in the developer console.
import { errorText, hostOp } from '../host/bridge';

export const ADD_WARNING_PREFIX = 'история:';

/** Stores a capture (base64 PNG without prefix) in the history; without the host, nothing. */
export function addToHistory(picture: string): void {
  const add = hostOp('AddHistoryShot');
  if (!add || !picture) return;
  // The executor runs at once, so the host is asked now; a throw lands in the same catch.
  new Promise<string>((resolve) => resolve(add(picture))).catch((reason: unknown) => {
    console.warn(ADD_WARNING_PREFIX, errorText(reason));
  });
}
