// The picture as it leaves the editor: the base picture with every shape drawn over it, at
// 1:1 and without the selection frame or its handles. Where the editor's canvas shows just
// that, it is the picture; otherwise the picture is drawn on a canvas of its own, so the
// editor's canvas (and the selection the user sees there) is left as it is.
import type { MeasureText } from '../geometry/shapeGeometry';
import type { Shape } from '../geometry/shapes';
import { renderScene, type RenderPicture } from '../render/render';

/** What an export needs of the editor's document. */
export interface ExportDocument {
  readonly picture: RenderPicture | null;
  readonly shapes: readonly Shape[];
  readonly measure: MeasureText;
  /**
   * A canvas already showing the document exactly as exported (the editor's, with nothing
   * selected and nothing being drawn), or null.
   */
  readonly shown: HTMLCanvasElement | null;
}

/**
 * A canvas holding the document as exported; null without a picture or a 2D context. Where
 * a canvas already shows it, that canvas, with nothing drawn again (~35 ms with 50 shapes at
 * 4K): whoever reads it must do so at once, as the editor goes on drawing there.
 */
export function drawForExport(doc: ExportDocument): HTMLCanvasElement | null {
  if (!doc.picture) return null;
  if (doc.shown) return doc.shown;
  const canvas = document.createElement('canvas');
  const drawn = renderScene(canvas, { picture: doc.picture, shapes: doc.shapes }, { selectionFrame: false, measure: doc.measure });
  return drawn ? canvas : null;
}
