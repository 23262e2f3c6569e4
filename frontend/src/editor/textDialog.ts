// The text dialog that asks for the text of a new text shape.
import { byId, show } from '../base/dom';

export const TEXT_LIMIT = 500;

/** Resolves to the entered text (trimmed), or null when cancelled or left blank. */
export function askText(): Promise<string | null> {
  const modal = byId('textModal');
  const field = byId<HTMLTextAreaElement>('textModalInput');
  if (!modal || !field) return Promise.resolve(null);
  const ok = byId('textModalOk');
  const cancel = byId('textModalCancel');
  field.maxLength = TEXT_LIMIT;
  field.value = '';
  show(modal, true);
  field.focus();
  field.select();
  return new Promise((resolve) => {
    const finish = (text: string | null): void => {
      ok?.removeEventListener('click', onOk);
      cancel?.removeEventListener('click', onCancel);
      field.removeEventListener('keydown', onKey);
      modal.removeEventListener('mousedown', onBackdrop);
      show(modal, false);
      resolve(text);
    };
    const confirm = (): void => {
      const t = field.value.slice(0, TEXT_LIMIT).trim();
      finish(t === '' ? null : t);
    };
    const onOk = (): void => confirm();
    const onCancel = (): void => finish(null);
    const onKey = (e: KeyboardEvent): void => {
      if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
        e.preventDefault();
        confirm();
      } else if (e.key === 'Escape') {
        e.preventDefault();
        finish(null);
      }
    };
    const onBackdrop = (e: MouseEvent): void => {
      if (e.target === modal) finish(null);
    };
    ok?.addEventListener('click', onOk);
    cancel?.addEventListener('click', onCancel);
    field.addEventListener('keydown', onKey);
    modal.addEventListener('mousedown', onBackdrop);
  });
}
