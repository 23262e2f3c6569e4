// The annotation editor: sets up its element handlers and hands its actions to the page's
// routers. Other features use the editor through the exports below.
import { provideActions } from '../base/actions';
import { redo, undo, updateUndoButtons, clearAnnotations } from './document';
import { redraw } from './render';
import { clearSelection, fillShortcutLabels, installToolbar, selectTool, toolFromShortcut } from './tools';
import { hideContextMenu, installContextMenu } from './contextMenu';
import { hideSmilePanel, installEmojiPanel } from './emojiPanel';
import { installView, onWindowResize } from './view';
import { installPointer } from './pointer';
import { installLoading } from './loading';
import { installInspector } from './inspector';
import { installInlineEditor } from './inlineEditor';
import { byId } from '../base/dom';

export { loadEditorImage } from './loading';
export { baseImage, editorCanvas } from './state';
export { redraw, scheduleRedraw } from './render';
export { scrollContainer } from './view';

export function installEditor(): void {
  installToolbar();
  installPointer();
  installContextMenu();
  installView();
  installLoading();
  installInspector();
  installInlineEditor();
  installEmojiPanel();
  byId('undoBtn')?.addEventListener('click', undo);
  byId('redoBtn')?.addEventListener('click', redo);
  byId('clearBtn')?.addEventListener('click', clearAnnotations);
  updateUndoButtons();
  // No picture yet: an empty canvas and the hint.
  redraw();
  provideActions({
    undo, redo, toolFromShortcut, selectTool, fillShortcutLabels,
    hideContextMenu, clearSelection, hideSmilePanel, redraw, onWindowResize,
  });
}
