// Waiting for the page's size to settle. A window shown again may be given another size by the
// window system a moment after the program asked to show it (a window maximised before a
// capture comes back at its normal size), and the page hears of it later still; what measures
// the editor's layout (the copy exports the part of the picture on view) waits for that.

/** Without a resize for this long the page's size counts as settled. */
export const LAYOUT_QUIET_MS = 200;
/** The longest wait, for a window that keeps changing size. */
export const LAYOUT_LONGEST_MS = 1500;

/** Resolves once the page has gone `quietMs` without a resize, or after `longestMs` at most. */
export function layoutSettled(quietMs = LAYOUT_QUIET_MS, longestMs = LAYOUT_LONGEST_MS): Promise<void> {
  return new Promise((resolve) => {
    let quiet = setTimeout(done, quietMs);
    const limit = setTimeout(done, longestMs);
    function resized(): void {
      clearTimeout(quiet);
      quiet = setTimeout(done, quietMs);
    }
    function done(): void {
      clearTimeout(quiet);
      clearTimeout(limit);
      window.removeEventListener('resize', resized);
      resolve();
    }
    window.addEventListener('resize', resized);
  });
}
