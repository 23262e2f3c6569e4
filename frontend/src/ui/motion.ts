// The page's decorative animations play on a cue and then rest, so nothing repaints while
// nothing changes: the brand's gradients when the window is shown or the pointer comes over
// them, the copy button's glow after a capture, the maker's name when the about dialog opens.
// Nothing plays while the page is hidden; the reduced-motion preference turns them off in the
// style sheet, and then nothing is waited for.
import { provideActions } from '../base/actions';

export const MOTION_CLASS = 'motion-play';

/**
 * Plays the cue animations of `el` from their start (the style sheet gives them under the
 * motion class). The class goes once every animation on the element and its pseudo-elements
 * has finished. With `restart` false an element already playing carries on undisturbed.
 */
export function playMotion(el: Element | null, restart = true): void {
  if (!el || document.hidden) return;
  if (el.classList.contains(MOTION_CLASS)) {
    if (!restart) return;
    el.classList.remove(MOTION_CLASS);
    // Reading the layout applies the removal, so the animations start again from the top.
    void (el as HTMLElement).offsetWidth;
  }
  el.classList.add(MOTION_CLASS);
  const running = el.getAnimations({ subtree: true });
  if (running.length === 0) {
    el.classList.remove(MOTION_CLASS);
    return;
  }
  void Promise.allSettled(running.map((a) => a.finished)).then(() => {
    // A restart or a stop cancelled these; whoever did that owns the class now.
    if (running.every((a) => a.playState === 'finished')) el.classList.remove(MOTION_CLASS);
  });
}

/** Stops every cue animation at once; the elements return to their resting look. */
export function stopMotion(root: ParentNode = document): void {
  for (const el of root.querySelectorAll(`.${MOTION_CLASS}`)) el.classList.remove(MOTION_CLASS);
}

function playBrand(restart: boolean): void {
  playMotion(document.querySelector('.brand-title'), restart);
  playMotion(document.querySelector('.brand-maker'), restart);
}

export function playAboutMotion(): void {
  playMotion(document.querySelector('.maker-name'));
}

export function installMotion(): void {
  document.querySelector('.brand')?.addEventListener('pointerenter', () => playBrand(false));
  document.querySelector('.maker-name')?.addEventListener('pointerenter', () =>
    playMotion(document.querySelector('.maker-name'), false),
  );
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) stopMotion();
    else playBrand(true);
  });
  provideActions({ captureShown: () => playMotion(document.getElementById('copyBtn')) });
  playBrand(true);
}
