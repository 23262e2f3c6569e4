// The capture flow: sets up its handlers and provides the startCapture action.
import { provideActions } from '../ui/actions';
import { byId } from '../ui/dom';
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
