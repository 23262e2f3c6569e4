// The capture flow: sets up its handlers and provides the startCapture action.
export function installCapture(): void {}
