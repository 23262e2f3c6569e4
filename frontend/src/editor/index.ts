// The annotation editor: sets up its element handlers and provides its page actions.
export function installEditor(): void {}
