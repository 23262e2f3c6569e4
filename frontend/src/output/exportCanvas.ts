// The picture as it leaves the editor: the base picture with every shape drawn over it, at
// 1:1 and without the selection frame or its handles. It is drawn on a canvas of its own,
// so the editor's canvas (and the selection the user sees there) is left as it is.
import type { MeasureText } from '../geometry/shapeGeometry';
import type { Shape } from '../geometry/shapes';
import { renderScene, type RenderPicture } from '../render/render';

/** What an export needs of the editor's document. */
export interface ExportDocument {
  readonly picture: RenderPicture | null;
  readonly shapes: readonly Shape[];
  readonly measure: MeasureText;
}

/** A new canvas holding the document as exported; null without a picture or a 2D context. */
export function drawForExport(doc: ExportDocument): HTMLCanvasElement | null {
  if (!doc.picture) return null;
  const canvas = document.createElement('canvas');
  const drawn = renderScene(canvas, { picture: doc.picture, shapes: doc.shapes }, { selectionFrame: false, measure: doc.measure });
  return drawn ? canvas : null;
}
