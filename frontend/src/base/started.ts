// Whether the page's start-up (settings, theme, hotkey) has run: what the host asks for from
// outside (a capture from the command line) waits for it, so it runs with the user's settings.
let markStarted: () => void = () => {};
const started = new Promise<void>((resolve) => {
  markStarted = resolve;
});

export function pageStarted(): void {
  markStarted();
}

export function whenStarted(): Promise<void> {
  return started;
}
