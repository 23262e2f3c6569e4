// The measuring wrapper of the visible export rectangle, over a stand-in document: which
// element is the viewport, and when the whole canvas is taken without measuring.
import { afterEach, describe, expect, it } from 'vitest';
import { visibleCanvasRect } from '../../src/output/visibleRectDom';

type Box = { left: number; top: number; right: number; bottom: number };
const el = (box: Box, extra: Record<string, unknown> = {}) => ({ getBoundingClientRect: () => box, ...extra });

const g = globalThis as unknown as { document?: unknown };
function page(elements: Record<string, unknown>): void {
  g.document = { getElementById: (id: string) => elements[id] ?? null };
}
afterEach(() => { delete g.document; });

// A 400×300 canvas shown at 1:1, its right half outside a 200-pixel-wide viewport.
const canvas = el({ left: 0, top: 0, right: 400, bottom: 300 }, { width: 400, height: 300 });
const narrow = el({ left: 0, top: 0, right: 200, bottom: 1000 });
const wide = el({ left: 0, top: 0, right: 300, bottom: 1000 });

describe('measuring the visible part of the canvas', () => {
  it.each([
    { name: 'the scroll area is the viewport', els: { canvas, canvasScrollArea: narrow, canvasWrap: wide }, picture: true, want: { x: 0, y: 0, w: 200, h: 300 } },
    { name: 'without a scroll area the canvas frame is', els: { canvas, canvasWrap: wide }, picture: true, want: { x: 0, y: 0, w: 300, h: 300 } },
    { name: 'with neither, the whole canvas', els: { canvas }, picture: true, want: { x: 0, y: 0, w: 400, h: 300 } },
    { name: 'without a picture, the whole canvas', els: { canvas, canvasScrollArea: narrow }, picture: false, want: { x: 0, y: 0, w: 400, h: 300 } },
  ])('$name', ({ els, picture, want }) => {
    page(els);
    expect(visibleCanvasRect(picture)).toEqual(want);
  });
});
