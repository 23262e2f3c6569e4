// The page shell: window chrome, status line, toasts, routers, settings, start-up.
import { actions } from '../base/actions';
import { installChrome } from './chrome';
import { installMotion } from './motion';
import { installOutsideRequests } from './outsideRequests';
import { routeKey } from './keyRouter';
import { pageMouseRouterDeps, routeMouseDown } from './mouseRouter';
import { setStatus, STATUS_READY } from '../base/status';
import { pageStarted } from '../base/started';
import { isTypingTarget } from './typing';
import { installHotkeyField } from '../hotkey/field';
import { normalizeHotkey } from '../hotkey/hotkey';
import { registerHotkey } from '../settings/captureHotkey';
import { fillSettingsDialog, installSettingsDialog } from '../settings/dialog';
import { loadSettings, settings, storeSettings } from '../settings/store';

function installKeyRouter(): void {
  document.addEventListener('keydown', (e) => {
    routeKey(e, {
      actions,
      isTypingTarget,
      hotkey: () => settings.hotkey,
      clickCapture: () => document.getElementById('captureBtn')?.click(),
    });
  });
}

function installMouseRouter(): void {
  let deps: ReturnType<typeof pageMouseRouterDeps> | null = null;
  document.addEventListener('mousedown', (e) => {
    deps ??= pageMouseRouterDeps(actions);
    routeMouseDown(e.target instanceof Node ? e.target : null, deps);
  });
}

/** Sets up the shell's handlers and host-event subscriptions; runs before initPage. */
export function installShell(): void {
  installChrome();
  installOutsideRequests();
  installMotion();
  installSettingsDialog();
  installHotkeyField(() => settings.hotkey);
  installKeyRouter();
  installMouseRouter();
}

/** Page start-up, once, after every handler is in place. */
export async function initPage(): Promise<void> {
  try {
    actions.fillShortcutLabels();
    await loadSettings();
    fillSettingsDialog();
    registerHotkey();
    for (const id of ['undoBtn', 'redoBtn']) {
      const btn = document.getElementById(id) as HTMLButtonElement | null;
      if (btn) btn.disabled = true;
    }
    setStatus(STATUS_READY);
    settings.hotkey = normalizeHotkey(settings.hotkey);
    const input = document.getElementById('hotkeyInput') as HTMLInputElement | null;
    if (input) input.value = settings.hotkey;
    void storeSettings();
  } finally {
    document.body.dataset.ready = 'true';
    pageStarted();
  }
}
