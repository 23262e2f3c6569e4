// The editor's document flow without a browser: loading, undo across pictures, clearing.
// A stand-in picture decoder and an empty page replace the browser; the editor code is real.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createEditor, type Editor } from '../../src/editor/editor';
import { makeStep } from '../../src/geometry/shapes';
import { decodePicture } from '../../src/picture/picture';

/**
 * Decodes "data:ok;WxH" addresses after 5 ms per pixel of width (so a later, smaller picture
 * can finish first); anything else fails, like a broken picture.
 */
class FakeImage {
  naturalWidth = 0;
  naturalHeight = 0;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  set src(v: string) {
    setTimeout(() => {
      const m = /^data:ok;(\d+)x(\d+)/.exec(v);
      if (m) { this.naturalWidth = Number(m[1]); this.naturalHeight = Number(m[2]); this.onload?.(); }
      else this.onerror?.();
    }, 5 * (Number(/^data:ok;(\d+)/.exec(v)?.[1]) || 0));
  }
}

/** A page editor over no canvas: the real editor and picture decoding, nothing drawn. */
function freshEditor(): Editor<HTMLImageElement> {
  return createEditor<HTMLImageElement>({
    surface: { show: () => true, cut: () => null, measure: () => 0 },
    decode: decodePicture,
    brush: () => brush,
    askText: async () => null,
    scroll: { position: () => ({ left: 0, top: 0 }), scrollTo: () => {} },
  });
}

const settle = () => new Promise((r) => setTimeout(r, 60));
const brush = { color: '#ff4d4f', size: 4 };

beforeEach(() => {
  vi.stubGlobal('Image', FakeImage);
  vi.stubGlobal('document', { getElementById: () => null, querySelectorAll: () => [], hidden: false });
  vi.stubGlobal('requestAnimationFrame', () => 0);
});
afterEach(() => vi.unstubAllGlobals());

function addStep(e: Editor<HTMLImageElement>): void {
  const doc = e.document;
  doc.shapes.push(makeStep(doc.takeShapeId(), { x: 10, y: 10 }, doc.stepCounter++, brush));
  e.record();
}

describe('loading a picture', () => {
  it('rejects an undecodable address and leaves the document', async () => {
    const e = freshEditor();
    await e.loadPicture('data:ok;4x3');
    addStep(e);
    await expect(e.loadPicture('data:image/png;base64,broken')).rejects.toThrow('Не удалось загрузить снимок');
    expect(e.document.shapes).toHaveLength(1);
    expect(e.document.history.length).toBe(2);
    expect(e.picture?.naturalWidth).toBe(4);
  });

  it('a new picture starts fresh ids and numbering; undo brings back the old one with its shapes', async () => {
    const e = freshEditor();
    await e.loadPicture('data:ok;4x3');
    addStep(e); addStep(e); addStep(e);
    await e.loadPicture('data:ok;8x6');
    expect([e.document.shapes.length, e.document.nextShapeId, e.document.stepCounter]).toEqual([0, 1, 1]);
    e.undo();
    await settle();
    expect(e.picture?.naturalWidth).toBe(4);
    expect(e.document.shapes.map((s) => s.id)).toEqual([1, 2, 3]);
    expect(e.document.stepCounter).toBe(4);
    // Ids stay unique: the next shape after the restore gets 4, not 1.
    expect(e.document.nextShapeId).toBe(4);
    e.redo();
    await settle();
    expect(e.picture?.naturalWidth).toBe(8);
  });

  it('only the latest of several quick undos decides the picture', async () => {
    const e = freshEditor();
    await e.loadPicture('data:ok;2x2');
    await e.loadPicture('data:ok;3x3');
    await e.loadPicture('data:ok;5x5');
    e.undo();
    e.undo();
    await settle();
    expect(e.document.history.position).toBe(0);
    expect(e.picture?.naturalWidth).toBe(2);
  });
});

describe('clearing the layer', () => {
  it('keeps the picture and the step numbering', async () => {
    const e = freshEditor();
    await e.loadPicture('data:ok;4x3');
    addStep(e); addStep(e);
    e.clearAnnotations();
    expect(e.document.shapes).toEqual([]);
    expect(e.document.stepCounter).toBe(3);
    expect(e.picture).not.toBeNull();
  });

  it('without a picture records a snapshot with an empty picture; undoing to it shows none', async () => {
    const e = freshEditor();
    e.clearAnnotations();
    expect(e.document.history.at(0)?.base).toBe('');
    await e.loadPicture('data:ok;4x3');
    e.undo();
    await settle();
    expect(e.picture).toBeNull();
  });
});
