// The capture flow: sets up its handlers and provides the startCapture action.
import { provideActions } from '../base/actions';
import { byId } from '../base/dom';
import { startCapture } from './flow';
import { installMonitorPicker } from './picker';

export { afterCapture } from './after';
export { completeCapture, startCapture } from './flow';
export { fitRect } from './geometry';
export { chooseCaptureMode } from './mode';
export { selectRegion } from './region';

export function installCapture(): void {
  provideActions({ startCapture });
  byId('captureBtn')?.addEventListener('click', () => void startCapture());
  installMonitorPicker();
}
