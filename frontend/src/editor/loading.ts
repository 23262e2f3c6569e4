// Opening a picture file from disk as the document.
import { provideActions } from '../base/actions';
import { byId } from '../base/dom';
import { showToast } from '../base/toast';
import { decodePicture } from '../picture/picture';
import { LOAD_FAILED, type PageEditor } from './editor';

/**
 * The first of the pictures at `addresses` that decodes becomes the document; when none
 * does, the document stays as it was and the toast says the load failed. Object addresses
 * that did not decode are released.
 */
export async function openFirstPicture(editor: PageEditor, addresses: string[]): Promise<void> {
  for (const url of addresses) {
    try {
      // Kept for the page's life: snapshots use this address as their picture.
      const img = await decodePicture(url);
      editor.becomeDocument(img, url);
      showToast('Файл загружен');
      return;
    } catch {
      // No snapshot refers to it, so the address can go.
      if (url.startsWith('blob:')) URL.revokeObjectURL(url);
    }
  }
  showToast(LOAD_FAILED);
}

export async function openFile(editor: PageEditor, file: File | undefined): Promise<void> {
  if (file) await openFirstPicture(editor, [URL.createObjectURL(file)]);
}

export function installLoading(editor: PageEditor): void {
  const input = byId<HTMLInputElement>('uploadInput');
  input?.addEventListener('change', () => { void openFile(editor, input.files?.[0]); });
  provideActions({ openPictures: (addresses) => openFirstPicture(editor, addresses) });
}
