// Pictures held in the page as pixels. A crop or a region cut-out is a canvas already; turning
// it into a PNG address only for the editor to decode it again took seconds (the web view's
// PNG encoder), so the canvas itself is registered under a short address of its own. Undo
// snapshots keep holding address strings; decoding such an address hands back the canvas.
// A held canvas is tens of megabytes at 4K: whoever stops referring to its address releases it.

/** A held canvas, sized like a decoded image so the editor and renderer take it as one. */
export type HeldPicture = HTMLCanvasElement & { readonly naturalWidth: number; readonly naturalHeight: number };

export const HELD_PREFIX = 'quorvane-held:';

const held = new Map<string, HeldPicture>();
let nextId = 1;

export function isHeldAddress(address: string): boolean {
  return address.startsWith(HELD_PREFIX);
}

/**
 * Registers `canvas` (which nobody draws on afterwards) under a new address and returns it.
 * The canvas gains `naturalWidth`/`naturalHeight`, read from its size.
 */
export function holdPicture(canvas: HTMLCanvasElement): string {
  const address = `${HELD_PREFIX}${nextId++}`;
  Object.defineProperties(canvas, {
    naturalWidth: { configurable: true, get: () => canvas.width },
    naturalHeight: { configurable: true, get: () => canvas.height },
  });
  held.set(address, canvas as HeldPicture);
  return address;
}

/** The canvas held under `address`; undefined when there is none (never held, or released). */
export function heldPicture(address: string): HeldPicture | undefined {
  return held.get(address);
}

/**
 * Forgets the canvas under `address` and frees its pixels at once (a canvas of size 0 has
 * none) instead of whenever the garbage collector gets to it. Other addresses are left alone.
 */
export function releasePicture(address: string): void {
  const canvas = held.get(address);
  if (!canvas) return;
  held.delete(address);
  canvas.width = 0;
  canvas.height = 0;
}

/** Addresses of the pictures held now, oldest first. */
export function heldAddresses(): string[] {
  return [...held.keys()];
}
