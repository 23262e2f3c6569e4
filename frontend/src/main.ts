// Page entry. Handlers and host-event subscriptions are set up first, in this order, then
// the page starts (settings, theme, hotkey, status line).
import '../styles/main.css';
import { installEditor } from './editor';
import { installCapture } from './capture';
import { installHistory } from './history';
import { installShell, initPage } from './ui';

export const editor = installEditor();
installCapture(editor);
installHistory(editor);
installShell();
void initPage();
