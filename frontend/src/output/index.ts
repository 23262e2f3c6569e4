// The output feature on the page: the save and copy buttons and the Ctrl+S / Ctrl+C
// actions, over the page's editor and the host's operations.
import { provideActions } from '../base/actions';
import { byId } from '../base/dom';
import { showToast } from '../base/toast';
import type { PageEditor } from '../editor';
import { canvasShowingExport } from '../editor/surface';
import { hostOp } from '../host/bridge';
import { canvasBlob, encodeCanvasPart, partCanvas, PNG } from '../picture/encode';
import { prepareReadBack } from '../picture/readback';
import { drawForExport } from './exportCanvas';
import { createExporter, type Exporter, type ExportPrefs } from './exporter';
import { visibleCanvasRect } from './visibleRectDom';

export { createExporter, type Exporter, type ExportPrefs } from './exporter';

/** Puts a PNG on the clipboard through the web view; rejects where the page may not. */
async function writeBrowserClipboard(png: Blob): Promise<void> {
  if (!navigator.clipboard?.write || typeof ClipboardItem === 'undefined') {
    throw new Error('буфер обмена недоступен');
  }
  await navigator.clipboard.write([new ClipboardItem({ 'image/png': png })]);
}

/** The page's exporter over `editor`; `prefs` reads the settings at each save. */
export function pageExporter(editor: PageEditor, prefs: () => ExportPrefs): Exporter {
  return createExporter({
    hasPicture: () => editor.hasPicture(),
    draw: () => drawForExport({
      picture: editor.picture,
      shapes: editor.shapes,
      measure: editor.measure,
      shown: canvasShowingExport(editor.picture, editor.shapes),
    }),
    visibleRect: () => visibleCanvasRect(editor.hasPicture()),
    prefs,
    host: {
      encoder: () => hostOp('EncodePicture'),
      saveImage: () => hostOp('SaveImage'),
      saveSteps: () => {
        const choose = hostOp('ChooseSaveFile');
        const write = hostOp('WriteSaveFile');
        return choose && write ? { choose, write } : undefined;
      },
      copyPng: () => hostOp('CopyClipboardPNGFileAndImage'),
    },
    encode: encodeCanvasPart,
    canvasPng: (part) => canvasBlob(partCanvas(part), PNG),
    writeClipboard: writeBrowserClipboard,
    toast: showToast,
    now: () => new Date(),
  });
}

/** Sets up the save and copy buttons and provides the save and copy actions. */
export function installOutput(editor: PageEditor, prefs: () => ExportPrefs): Exporter {
  // Every picture that leaves the page is read back first (a copy, a save, a region cut-out):
  // the quick way is learnt now, long before the first of them.
  void prepareReadBack();
  const exporter = pageExporter(editor, prefs);
  provideActions({
    saveImage: exporter.saveImage,
    // The copy reports its outcome in its toast; the capture flow also needs to know it failed.
    copyToClipboard: exporter.copyToClipboard,
  });
  byId('saveBtn')?.addEventListener('click', () => void exporter.saveImage());
  byId('copyBtn')?.addEventListener('click', () => void exporter.copyToClipboard());
  return exporter;
}
