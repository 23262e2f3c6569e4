// The page shell: window chrome, status line, toasts, routers, settings.
export function installShell(): void {}

export async function initPage(): Promise<void> {
  document.body.dataset.ready = 'true';
}
