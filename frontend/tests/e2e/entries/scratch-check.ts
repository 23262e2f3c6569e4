// The whole page, plus a check that compares the editor's canvas with the same scene drawn
// from scratch by renderScene (which keeps nothing between renders) on a canvas of its own.
import { editor } from '../../../src/main';
import { measureTextLine } from '../../../src/editor/surface';
import { renderScene } from '../../../src/render/render';

export interface ScratchDifference {
  /** Pixels whose RGBA differs; 0 when the canvas shows exactly the scene. */
  differing: number;
  /** The first differing pixel: its place and both values. */
  first: { x: number; y: number; shown: number[]; scratch: number[] } | null;
  size: [number, number];
}

(window as unknown as Record<string, unknown>).__compareWithScratch = (): ScratchDifference => {
  const canvas = document.getElementById('canvas') as HTMLCanvasElement;
  const picture = editor.document.picture;
  if (!picture) throw new Error('no picture in the editor');
  const scratch = document.createElement('canvas');
  renderScene(scratch, {
    picture, shapes: editor.document.shapes, draft: editor.draft,
    selected: editor.tool === 'select' ? editor.selectedShape() : undefined,
  }, { measure: measureTextLine });
  const w = canvas.width, h = canvas.height;
  if (scratch.width !== w || scratch.height !== h) {
    return { differing: w * h, first: null, size: [w, h] };
  }
  const a = canvas.getContext('2d')!.getImageData(0, 0, w, h).data;
  const b = scratch.getContext('2d')!.getImageData(0, 0, w, h).data;
  let differing = 0;
  let first: ScratchDifference['first'] = null;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) {
      differing++;
      if (!first) {
        const p = i / 4;
        first = { x: p % w, y: Math.floor(p / w), shown: [...a.slice(i, i + 4)], scratch: [...b.slice(i, i + 4)] };
      }
    }
  }
  return { differing, first, size: [w, h] };
};
