// The editor's document flow without a browser: loading, undo across pictures, clearing.
// A stand-in picture decoder and an empty page replace the browser; the editor code is real.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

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

type Editor = {
  state: typeof import('../../src/editor/state');
  doc: typeof import('../../src/editor/document');
  loading: typeof import('../../src/editor/loading');
  shapes: typeof import('../../src/editor/shapes');
};

async function freshEditor(): Promise<Editor> {
  vi.resetModules();
  return {
    state: await import('../../src/editor/state'),
    doc: await import('../../src/editor/document'),
    loading: await import('../../src/editor/loading'),
    shapes: await import('../../src/editor/shapes'),
  };
}

const settle = () => new Promise((r) => setTimeout(r, 60));
const brush = { color: '#ff4d4f', size: 4 };

beforeEach(() => {
  vi.stubGlobal('Image', FakeImage);
  vi.stubGlobal('document', { getElementById: () => null, querySelectorAll: () => [], hidden: false });
  vi.stubGlobal('requestAnimationFrame', () => 0);
});
afterEach(() => vi.unstubAllGlobals());

function addStep(e: Editor): void {
  const { ed } = e.state;
  ed.shapes.push(e.shapes.makeStep(e.state.takeShapeId(), { x: 10, y: 10 }, ed.stepCounter++, brush));
  e.doc.pushSnapshot();
}

describe('loading a picture', () => {
  it('rejects an undecodable address and leaves the document', async () => {
    const e = await freshEditor();
    await e.loading.loadEditorImage('data:ok;4x3');
    addStep(e);
    await expect(e.loading.loadEditorImage('data:image/png;base64,broken')).rejects.toThrow('Не удалось загрузить снимок');
    expect(e.state.ed.shapes).toHaveLength(1);
    expect(e.state.history.length).toBe(2);
    expect(e.state.baseImage?.naturalWidth).toBe(4);
  });

  it('a new picture starts fresh ids and numbering; undo brings back the old one with its shapes', async () => {
    const e = await freshEditor();
    await e.loading.loadEditorImage('data:ok;4x3');
    addStep(e); addStep(e); addStep(e);
    await e.loading.loadEditorImage('data:ok;8x6');
    expect([e.state.ed.shapes.length, e.state.ed.nextShapeId, e.state.ed.stepCounter]).toEqual([0, 1, 1]);
    e.doc.undo();
    await settle();
    expect(e.state.baseImage?.naturalWidth).toBe(4);
    expect(e.state.ed.shapes.map((s) => s.id)).toEqual([1, 2, 3]);
    expect(e.state.ed.stepCounter).toBe(4);
    // Ids stay unique: the next shape after the restore gets 4, not 1.
    expect(e.state.ed.nextShapeId).toBe(4);
    e.doc.redo();
    await settle();
    expect(e.state.baseImage?.naturalWidth).toBe(8);
  });

  it('only the latest of several quick undos decides the picture', async () => {
    const e = await freshEditor();
    await e.loading.loadEditorImage('data:ok;2x2');
    await e.loading.loadEditorImage('data:ok;3x3');
    await e.loading.loadEditorImage('data:ok;5x5');
    e.doc.undo();
    e.doc.undo();
    await settle();
    expect(e.state.history.position).toBe(0);
    expect(e.state.baseImage?.naturalWidth).toBe(2);
  });
});

describe('clearing the layer', () => {
  it('keeps the picture and the step numbering', async () => {
    const e = await freshEditor();
    await e.loading.loadEditorImage('data:ok;4x3');
    addStep(e); addStep(e);
    e.doc.clearAnnotations();
    expect(e.state.ed.shapes).toEqual([]);
    expect(e.state.ed.stepCounter).toBe(3);
    expect(e.state.baseImage).not.toBeNull();
  });

  it('without a picture records a snapshot with an empty picture; undoing to it shows none', async () => {
    const e = await freshEditor();
    e.doc.clearAnnotations();
    expect(e.state.history.at(0)?.base).toBe('');
    await e.loading.loadEditorImage('data:ok;4x3');
    e.doc.undo();
    await settle();
    expect(e.state.baseImage).toBeNull();
  });
});
