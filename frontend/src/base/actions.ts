// Late-bound page actions. The key and mouse routers, the host events and the window
// handlers call the editor, capture and output features through this one table; each
// feature module fills in its entries when it starts. Until then an entry does nothing.
export interface PageActions {
  undo(): void;
  redo(): void;
  saveImage(): void | Promise<void>;
  /** False when the copy failed (its toast says why); a copy without a picture does nothing. */
  copyToClipboard(): void | boolean | Promise<void | boolean>;
  /** Keeps a capture image text in the history; returns at once, never fails. */
  addToHistory(picture: string): void;
  startCapture(): Promise<void>;
  /** The first of the pictures at these addresses that decodes becomes the document, as
   *  "Загрузить" does. */
  openPictures(addresses: string[]): Promise<void>;
  /** A capture is in the editor and the window is back: the copy button draws the eye. */
  captureShown(): void;
  /** The tool a Ctrl+digit press names, or null. */
  toolFromShortcut(event: KeyboardEvent): string | null;
  selectTool(tool: string): void;
  fillShortcutLabels(): void;
  hideContextMenu(): void;
  clearSelection(): void;
  hideSmilePanel(): void;
  redraw(): void;
  /** Window resized: re-lay the canvas when a picture is loaded. */
  onWindowResize(): void;
  /** The picture fitted to the editor's view again, as on loading it; resolves once the
   *  view is final. */
  fitView(): Promise<void>;
}

const noop = (): void => {};

export const actions: PageActions = {
  undo: noop,
  redo: noop,
  saveImage: noop,
  copyToClipboard: noop,
  addToHistory: noop,
  startCapture: async () => {},
  openPictures: async () => {},
  captureShown: noop,
  toolFromShortcut: () => null,
  selectTool: noop,
  fillShortcutLabels: noop,
  hideContextMenu: noop,
  clearSelection: noop,
  hideSmilePanel: noop,
  redraw: noop,
  onWindowResize: noop,
  fitView: async () => {},
};

/** Called by a feature module at start-up to take over its actions. */
export function provideActions(part: Partial<PageActions>): void {
  Object.assign(actions, part);
}
