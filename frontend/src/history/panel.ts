// The history panel's steps: listing the stored shots, reopening one in the editor and
// clearing the history. The panel's elements, the toast, the confirmation box and the editor
// are handed in, so the steps read the same on the page and in a test.
import { callHost, errorText, hasHostOp } from '../host/bridge';
import type { HistoryShot } from '../host/types';
import { pngAddress } from '../picture/picture';

export const DESKTOP_ONLY = 'История доступна только в desktop-сборке';
export const LIST_FAILED = 'История: ';
export const SHOT_OPENED = 'Снимок из истории открыт';
export const OPEN_FAILED = 'Не удалось открыть: ';
export const CLEAR_QUESTION = 'Удалить все снимки из истории? Действие необратимо.';
export const CLEARED = 'История очищена';
export const CLEAR_FAILED = 'Не удалось очистить: ';

/** The panel's elements. */
export interface HistoryView {
  /** Empties the list, hides the empty-state text and shows the panel. */
  open(): void;
  hide(): void;
  showEmpty(): void;
  /** Appends one item; a click on it opens that shot. */
  addItem(shot: HistoryShot): void;
}

export interface HistoryDeps {
  view: HistoryView;
  /** Makes the picture at an address the editor's document; rejects when it does not decode. */
  loadPicture(src: string): Promise<void>;
  toast(text: string): void;
  /** The web view's confirmation box: true when the user agrees. */
  confirm(question: string): boolean;
}

export interface HistoryPanel {
  openHistoryPanel(): Promise<void>;
  openHistoryShot(file: string): Promise<void>;
  /** The "Очистить историю" button: asks, clears, lists again. */
  clearHistory(): Promise<void>;
}

export function createHistoryPanel(deps: HistoryDeps): HistoryPanel {
  const { view, toast } = deps;
  // Each listing takes a ticket; a listing that a later one has overtaken (the panel closed
  // and opened again, or cleared, while the host was still answering) adds nothing.
  let listing = 0;
  // A shot being opened: further clicks (a double click on an item) wait for it to finish.
  let opening = false;

  async function openHistoryPanel(): Promise<void> {
    if (!hasHostOp('ListHistoryShots')) {
      toast(DESKTOP_ONLY);
      return;
    }
    const ticket = ++listing;
    view.open();
    let shots: HistoryShot[];
    try {
      shots = (await callHost('ListHistoryShots')) ?? [];
    } catch (reason) {
      if (ticket === listing) toast(LIST_FAILED + errorText(reason));
      return;
    }
    if (ticket !== listing) return;
    if (shots.length === 0) {
      view.showEmpty();
      return;
    }
    for (const shot of shots) view.addItem(shot);
  }

  async function openHistoryShot(file: string): Promise<void> {
    if (opening) return;
    opening = true;
    try {
      const picture = await callHost('LoadHistoryShot', file);
      if (!picture) return;
      view.hide();
      await deps.loadPicture(pngAddress(picture));
      toast(SHOT_OPENED);
    } catch (reason) {
      toast(OPEN_FAILED + errorText(reason));
    } finally {
      opening = false;
    }
  }

  async function clearHistory(): Promise<void> {
    if (!deps.confirm(CLEAR_QUESTION)) return;
    try {
      await callHost('ClearHistory');
    } catch (reason) {
      toast(CLEAR_FAILED + errorText(reason));
      return;
    }
    // A failed re-listing shows its own toast; the history is cleared all the same.
    await openHistoryPanel();
    toast(CLEARED);
  }

  return { openHistoryPanel, openHistoryShot, clearHistory };
}
