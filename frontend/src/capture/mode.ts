// The mode chooser for a single display: whole display, a region, or nothing.
import { byId, hideElement, showElement } from '../base/dom';

export type CaptureMode = 'full' | 'region';

export function chooseCaptureMode(): Promise<CaptureMode | null> {
  return new Promise((resolve) => {
    const modal = byId('captureModeModal');
    const listening = new AbortController();
    const { signal } = listening;
    let answered = false;

    const answer = (mode: CaptureMode | null): void => {
      if (answered) return;
      answered = true;
      listening.abort();
      hideElement(modal);
      resolve(mode);
    };

    byId('modeFullBtn')?.addEventListener('click', () => answer('full'), { signal });
    byId('modeRegionBtn')?.addEventListener('click', () => answer('region'), { signal });
    byId('modeCancel')?.addEventListener('click', () => answer(null), { signal });
    // Capturing phase: the chooser sees Enter and Escape before the page's key router.
    window.addEventListener(
      'keydown',
      (e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          answer(null);
        } else if (e.key === 'Enter') {
          e.preventDefault();
          answer('full');
        }
      },
      { capture: true, signal },
    );

    showElement(modal);
    byId('modeFullBtn')?.focus();
  });
}
