// Opening a picture file from disk as the document.
import { byId } from '../base/dom';
import { showToast } from '../base/toast';
import { decodePicture } from '../picture/picture';
import { LOAD_FAILED, type PageEditor } from './editor';

export async function openFile(editor: PageEditor, file: File | undefined): Promise<void> {
  if (!file) return;
  // Kept for the page's life: snapshots use this address as their picture.
  const url = URL.createObjectURL(file);
  let img: HTMLImageElement;
  try {
    img = await decodePicture(url);
  } catch {
    // No snapshot refers to it, so the address can go; the document stays as it was.
    URL.revokeObjectURL(url);
    showToast(LOAD_FAILED);
    return;
  }
  editor.becomeDocument(img, url);
  showToast('Файл загружен');
}

export function installLoading(editor: PageEditor): void {
  const input = byId<HTMLInputElement>('uploadInput');
  input?.addEventListener('change', () => { void openFile(editor, input.files?.[0]); });
}
