// Pictures held as pixels under addresses of their own: the page's registry, and the editor
// telling which addresses nothing refers to any more (crops, undo, redo, the history's end).
import { describe, expect, it } from 'vitest';
import { makeStep } from '../../src/geometry/shapes';
import { MAX_SNAPSHOTS } from '../../src/model/history';
import { heldAddresses, heldPicture, holdPicture, releasePicture } from '../../src/picture/held';
import { resolvePicture } from '../../src/picture/picture';
import { TestEditor } from '../../src/editor/testEditor';

/** A stand-in canvas: only its size matters to the registry. */
function fakeCanvas(width: number, height: number): HTMLCanvasElement {
  return { width, height } as HTMLCanvasElement;
}

/** One edit: a step badge added and recorded. */
function addStep(t: TestEditor): void {
  const doc = t.editor.document;
  doc.shapes.push(makeStep(doc.takeShapeId(), { x: 10, y: 10 }, doc.stepCounter++, t.brush));
  t.editor.record();
}

const size = (t: TestEditor) => [t.editor.picture?.naturalWidth, t.editor.picture?.naturalHeight];

describe('held pictures', () => {
  it('resolve to the very canvas, sized like an image, until released', async () => {
    const canvas = fakeCanvas(30, 20);
    const a = holdPicture(canvas);
    const b = holdPicture(fakeCanvas(5, 5));
    expect(a).not.toBe(b);
    // No Image exists here: resolving must not try to decode.
    const pic = await resolvePicture(a);
    expect(pic).toBe(canvas);
    expect([pic.naturalWidth, pic.naturalHeight]).toEqual([30, 20]);
    releasePicture(a);
    expect(heldPicture(a)).toBeUndefined();
    expect([canvas.width, canvas.height]).toEqual([0, 0]); // its pixels are freed at once
    await expect(resolvePicture(a)).rejects.toThrow();
    expect(heldPicture(b)).toBeDefined();
    releasePicture(b);
  });

  it('ignore releasing an address twice, or one they never held', () => {
    const a = holdPicture(fakeCanvas(2, 2));
    const before = heldAddresses();
    releasePicture('data:image/png;base64,AAAA');
    releasePicture('blob:http://quorvane.test/1');
    expect(heldAddresses()).toEqual(before);
    releasePicture(a);
    releasePicture(a);
    expect(heldAddresses()).toEqual(before.filter((x) => x !== a));
  });
});

describe('the editor releases picture addresses nothing refers to', () => {
  it('undo and redo across two crops restore the right pictures and release nothing', async () => {
    const t = await TestEditor.withPicture(400, 300);
    await t.crop([10, 10], [110, 60]);
    await t.crop([0, 0], [40, 20]);
    expect(size(t)).toEqual([40, 20]);
    await t.undo();
    expect(size(t)).toEqual([100, 50]);
    expect(t.editor.document.pictureSource).toBe(t.cutAddresses[0]);
    await t.undo();
    expect(size(t)).toEqual([400, 300]);
    await t.redo();
    await t.redo();
    expect(size(t)).toEqual([40, 20]);
    expect(t.editor.document.pictureSource).toBe(t.cutAddresses[1]);
    expect(t.released).toEqual([]);
  });

  it('an edit after undoing crops releases the cut-off crops once each, not the picture shown', async () => {
    const t = await TestEditor.withPicture(400, 300);
    await t.crop([10, 10], [110, 60]);
    await t.crop([0, 0], [40, 20]);
    await t.undo();
    await t.undo();
    expect(t.released).toEqual([]);
    t.selectTool('rect');
    await t.drag([20, 20], [80, 80]);
    expect([...t.released].sort()).toEqual([...t.cutAddresses].sort());
    await t.drag([120, 120], [180, 180]);
    expect(t.released).toHaveLength(2);
    expect(size(t)).toEqual([400, 300]);
  });

  it('a crop pushed off the history\'s end is released; the one shown is kept', async () => {
    const t = await TestEditor.withPicture(400, 300);
    await t.crop([10, 10], [110, 60]);
    await t.crop([0, 0], [40, 20]);
    // The first cut stands in one snapshot; MAX_SNAPSHOTS - 1 edits later it is gone.
    for (let i = 0; i < MAX_SNAPSHOTS - 1; i++) addStep(t);
    expect(t.released).toEqual(['test:400x300', t.cutAddresses[0]]);
    expect(t.editor.document.history.distinctBases()).toEqual([t.cutAddresses[1]]);
  });

  it('a new picture keeps the crops behind it for undo', async () => {
    const t = await TestEditor.withPicture(400, 300);
    await t.crop([10, 10], [110, 60]);
    await t.editor.loadPicture('test:800x600');
    expect(t.released).toEqual([]);
    await t.undo();
    expect(size(t)).toEqual([100, 50]);
  });

  it('a cut that cannot be shown is released and the document stays', async () => {
    const t = await TestEditor.withPicture(400, 300);
    t.undecodableCuts = true;
    await t.crop([10, 10], [110, 60]);
    expect(t.released).toEqual([t.cutAddresses[0]]);
    expect(size(t)).toEqual([400, 300]);
    expect(t.editor.document.history.length).toBe(1);
  });
});
