// The settings dialog's own buttons. It has no Escape key and no click-outside closing;
// closing keeps unsaved edits in the fields for the next "Сохранить".
import { showToast } from '../base/toast';
import { applySettingsDialog } from './settings';

export function installSettingsDialog(): void {
  const modal = document.getElementById('settingsModal');
  document.getElementById('settingsBtn')?.addEventListener('click', () => modal?.classList.remove('hidden'));
  document.getElementById('closeSettingsBtn')?.addEventListener('click', () => modal?.classList.add('hidden'));
  document.getElementById('saveSettingsBtn')?.addEventListener('click', () => {
    applySettingsDialog();
    modal?.classList.add('hidden');
    showToast('Настройки сохранены');
  });
}
