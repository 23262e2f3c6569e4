// Page entry. Handlers and host-event subscriptions are set up first, in this order, then
// the page starts (settings, theme, hotkey, status line).
import '../styles/main.css';
import { installEditor } from './editor';
import { installCapture, useAfterCapturePrefs } from './capture';
import { installHistory } from './history';
import { installOutput } from './output';
import { settings } from './settings/store';
import { installShell, initPage } from './ui';

export const editor = installEditor();
installCapture(editor);
// Both read the one settings object at each use, so a change in the dialog counts at once.
installOutput(editor, () => settings);
useAfterCapturePrefs(() => settings);
installHistory(editor);
installShell();
void initPage();
