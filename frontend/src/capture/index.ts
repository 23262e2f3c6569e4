// The capture flow: sets up its handlers and provides the startCapture action.
import { provideActions } from '../base/actions';
import { byId } from '../base/dom';
import type { PageEditor } from '../editor';
import { startCapture } from './flow';
import { installPermissionQuestion } from './permission';
import { installMonitorPicker } from './picker';

export { runAfterCaptureActions, useAfterCapturePrefs } from './after';
export { completeCapture, startCapture } from './flow';
export { fitRect } from './geometry';
export { chooseCaptureMode } from './mode';
export { selectRegion } from './region';

export function installCapture(editor: PageEditor): void {
  provideActions({ startCapture: () => startCapture(editor) });
  byId('captureBtn')?.addEventListener('click', () => void startCapture(editor));
  installMonitorPicker();
  installPermissionQuestion(() => void startCapture(editor));
}
