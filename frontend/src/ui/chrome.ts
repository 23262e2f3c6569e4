// Window chrome drawn by the page (the window is frameless), the tray and quit buttons, the
// about dialog and the host's three events.
import { callHost, minimiseWindow, onHostEvent, requestQuit, toggleMaximise } from '../host/bridge';
import { actions } from '../base/actions';
import { on } from '../base/dom';
import { playAboutMotion } from './motion';

function aboutModal(): HTMLElement | null {
  return document.getElementById('aboutModal');
}

export function showAbout(): void {
  aboutModal()?.classList.remove('hidden');
  playAboutMotion();
}

export function hideAbout(): void {
  aboutModal()?.classList.add('hidden');
}

function quitApplication(): void {
  void callHost('QuitApplication');
}

export function installChrome(): void {
  on('winMinBtn', 'click', () => minimiseWindow());
  on('winMaxBtn', 'click', () => toggleMaximise());
  on('winCloseBtn', 'click', () => requestQuit());
  on('trayBtn', 'click', () => void callHost('HideToTray'));
  on('quitBtn', 'click', quitApplication);
  on('aboutBtn', 'click', showAbout);
  on('aboutCloseBtn', 'click', hideAbout);
  // Only a press on the dimmed backdrop closes it; presses on the card do not. There is
  // deliberately no Escape key for this dialog.
  on('aboutModal', 'mousedown', (e) => {
    if (e.target === e.currentTarget) hideAbout();
  });

  onHostEvent('tray-about', showAbout);
  onHostEvent('tray-capture', async () => {
    await actions.startCapture();
  });
  onHostEvent('tray-quit', quitApplication);

  window.addEventListener('resize', () => actions.onWindowResize(), { passive: true });
}
