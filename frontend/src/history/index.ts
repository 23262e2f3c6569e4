// The capture history on the page: the panel behind the "История" button, and the function
// the after-capture step calls with every new capture.
import { provideActions } from '../base/actions';
import { on } from '../base/dom';
import { showToast } from '../base/toast';
import type { PageEditor } from '../editor';
import { addToHistory } from './add';
import { createHistoryPanel, type HistoryPanel } from './panel';
import { pageHistoryView } from './view';

export { addToHistory } from './add';
export { createHistoryPanel, type HistoryPanel } from './panel';

/** Sets up the panel's buttons over the page's editor; returns the panel's steps. */
export function installHistory(editor: PageEditor): HistoryPanel {
  // An item's click reaches the panel only after start-up, when `panel` is set.
  const view = pageHistoryView((file) => void panel.openHistoryShot(file));
  const panel = createHistoryPanel({
    view,
    loadPicture: (src) => editor.loadPicture(src),
    toast: showToast,
    confirm: (question) => window.confirm(question),
  });
  provideActions({ addToHistory });
  on('historyBtn', 'click', () => void panel.openHistoryPanel());
  on('historyClose', 'click', () => view.hide());
  on('historyClear', 'click', () => void panel.clearHistory());
  return panel;
}
