// The history panel's elements on the page: the modal, its list and its empty-state text.
// Like the other dialogs it is shown by dropping the class "hidden" and has no Escape key
// and no click-outside closing.
import { byId, hideElement, showElement } from '../base/dom';
import type { HistoryShot } from '../host/types';
import { buildShotItem } from './item';
import type { HistoryView } from './panel';

export function pageHistoryView(open: (file: string) => void): HistoryView {
  const modal = () => byId('historyModal');
  const list = () => byId('historyList');
  const empty = () => byId('historyEmpty');
  return {
    open() {
      list()?.replaceChildren();
      hideElement(empty());
      showElement(modal());
    },
    hide() {
      hideElement(modal());
    },
    showEmpty() {
      showElement(empty());
    },
    addItem(shot: HistoryShot) {
      list()?.append(buildShotItem(shot, open));
    },
  };
}
