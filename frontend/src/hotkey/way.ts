// How the capture key works in this session: the program grabs the combination itself, or
// the desktop binds one to a command (see HotkeyWay). The page asks the host once; a host
// that cannot tell, or no host at all, means the program grabs, as it always has.
import { hostOp } from '../host/bridge';
import type { HotkeyWay } from '../host/types';

export const GRAB: HotkeyWay = { kind: 'grab' };

/** The host's answer as a way; an answer the page does not understand counts as grab. */
export function hotkeyWayOf(answer: unknown): HotkeyWay {
  if (typeof answer !== 'object' || answer === null) return GRAB;
  const { kind, command, offersShortcut } = answer as { kind?: unknown; command?: unknown; offersShortcut?: unknown };
  if (kind !== 'desktop' || typeof command !== 'string' || command.trim() === '') return GRAB;
  return offersShortcut === true ? { kind, command, offersShortcut } : { kind, command };
}

let known: HotkeyWay | null = null;
let asking: Promise<HotkeyWay> | null = null;

/** The way the host has told; grab until it has answered. */
export function knownHotkeyWay(): HotkeyWay {
  return known ?? GRAB;
}

/**
 * Runs `use` with the way: at once when it is known or the host has no way to tell, else
 * once the host has answered (a failed question counts as grab). The host is asked once.
 */
export function withHotkeyWay(use: (way: HotkeyWay) => void): void {
  if (known) {
    use(known);
    return;
  }
  const ask = hostOp('CaptureHotkeyWay');
  if (!ask) {
    use(GRAB);
    return;
  }
  asking ??= ask().then(hotkeyWayOf, () => GRAB).then((way) => (known = way));
  void asking.then(use);
}
