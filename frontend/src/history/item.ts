// One shot of the history as the panel lists it: a button holding the thumbnail (when the
// host has one) and the shot's time, or its file name when the time is unknown.
import type { HistoryShot } from '../host/types';
import { pngAddress } from '../picture/picture';

export const ITEM_CLASS = 'history-item';
export const LABEL_CLASS = 'history-label';

export interface ShotItemContent {
  file: string;
  label: string;
  /** The thumbnail, or null when the record carries none. */
  image: { src: string; alt: string } | null;
}

/** What an item shows for a record. */
export function shotItemContent(shot: HistoryShot): ShotItemContent {
  const label = shot.label || shot.file;
  return {
    file: shot.file,
    label,
    image: shot.thumb ? { src: pngAddress(shot.thumb), alt: label } : null,
  };
}

/** Builds the item's button; a click hands the shot's file name to `open`. */
export function buildShotItem(shot: HistoryShot, open: (file: string) => void): HTMLButtonElement {
  const content = shotItemContent(shot);
  const button = document.createElement('button');
  button.type = 'button';
  button.className = ITEM_CLASS;
  if (content.image) {
    const img = document.createElement('img');
    img.src = content.image.src;
    img.alt = content.image.alt;
    button.append(img);
  }
  const label = document.createElement('span');
  label.className = LABEL_CLASS;
  label.textContent = content.label;
  button.append(label);
  button.addEventListener('click', () => open(content.file));
  return button;
}
