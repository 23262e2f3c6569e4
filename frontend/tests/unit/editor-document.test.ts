import { describe, expect, it } from 'vitest';
import {
  MAX_SNAPSHOTS, SnapshotHistory, parseSnapshot, restoreParts, snapshotText, type Snapshot,
} from '../../src/model/history';
import {
  cloneShapes, makeDragShape, makeMarker, makeSmile, makeStep, makeText, opacityFraction, shapeOpacity,
  type Shape,
} from '../../src/geometry/shapes';
import { arrowHead, blurBlock, pixelateBuffer, textFont } from '../../src/geometry/drawRules';
import { toolFromShortcut, toolShortcutLabel } from '../../src/editor/tools';

const brush = { color: '#ff4d4f', size: 4 };
const P = { x: 30, y: 40 };
const Q = { x: 10, y: 90 };

describe('shape records at creation', () => {
  it.each([
    { name: 'arrow', s: makeDragShape('arrow', 1, P, Q, brush), json: '{"id":1,"type":"arrow","x1":30,"y1":40,"x2":10,"y2":90,"color":"#ff4d4f","lw":4}' },
    { name: 'rect', s: makeDragShape('rect', 2, P, Q, brush), json: '{"id":2,"type":"rect","x":10,"y":40,"w":20,"h":50,"color":"#ff4d4f","lw":4,"fill":false,"opacity":100}' },
    { name: 'ellipse', s: makeDragShape('ellipse', 2, P, Q, brush), json: '{"id":2,"type":"ellipse","x":10,"y":40,"w":20,"h":50,"color":"#ff4d4f","lw":4,"fill":false,"opacity":100}' },
    { name: 'blur', s: makeDragShape('blur', 3, P, Q, brush), json: '{"id":3,"type":"blur","x":10,"y":40,"w":20,"h":50,"strength":4}' },
    { name: 'marker', s: makeMarker(4, [[1, 2], [3, 4]], brush), json: '{"id":4,"type":"marker","points":[[1,2],[3,4]],"color":"#ff4d4f","lw":4,"opacity":55}' },
    { name: 'step', s: makeStep(5, P, 7, brush), json: '{"id":5,"type":"step","cx":30,"cy":40,"r":14,"n":7,"color":"#ff4d4f"}' },
    { name: 'smile with empty emoji', s: makeSmile(6, P, '', brush), json: '{"id":6,"type":"smile","cx":30,"cy":40,"r":16,"emoji":"😀"}' },
    { name: 'text', s: makeText(7, P, 'hi', brush), json: '{"id":7,"type":"text","x":30,"y":40,"text":"hi","color":"#ff4d4f","fontSize":16,"fontFamily":"sans-serif","bold":false,"italic":false,"underline":false}' },
  ])('$name lists its fields in order', ({ s, json }) => {
    expect(JSON.stringify(s)).toBe(json);
  });

  it('a larger size grows step, smile and text', () => {
    const big = { color: '#000000', size: 10 };
    expect(makeStep(1, P, 1, big).r).toBe(20);
    expect(makeSmile(1, P, '😎', big).r).toBe(20);
    expect(makeText(1, P, 'a', big).fontSize).toBe(40);
  });
});

describe('opacity', () => {
  it.each([
    { v: undefined, d: 100, f: 1 },
    { v: '', d: 55, f: 0.55 },
    { v: 40, d: 100, f: 0.4 },
    { v: '40', d: 100, f: 0.4 },
    { v: 150, d: 100, f: 1 },
    { v: -20, d: 100, f: 0 },
    { v: 'abc', d: 55, f: 0.55 },
    { v: Infinity, d: 100, f: 1 },
    { v: 50, d: undefined, f: 0.5 },
  ])('opacityFraction($v, $d) = $f', ({ v, d, f }) => {
    expect(opacityFraction(v, d)).toBeCloseTo(f);
  });

  it.each([
    { name: 'marker without opacity', s: { id: 1, type: 'marker', points: [], color: '#000', lw: 1 }, f: 0.55 },
    { name: 'rect without opacity', s: { id: 1, type: 'rect', x: 0, y: 0, w: 1, h: 1, color: '#000', lw: 1, fill: false }, f: 1 },
    { name: 'rect at 150', s: { id: 1, type: 'rect', x: 0, y: 0, w: 1, h: 1, color: '#000', lw: 1, fill: false, opacity: 150 }, f: 1 },
    { name: 'rect at -20', s: { id: 1, type: 'rect', x: 0, y: 0, w: 1, h: 1, color: '#000', lw: 1, fill: false, opacity: -20 }, f: 0 },
    { name: 'step (any kind honours an opacity field)', s: { id: 1, type: 'step', cx: 0, cy: 0, r: 14, n: 1, color: '#000', opacity: 30 }, f: 0.3 },
  ])('$name', ({ s, f }) => {
    expect(shapeOpacity(s as Shape)).toBeCloseTo(f);
  });
});

describe('cloneShapes', () => {
  it('copies deeply: no record or point list is shared', () => {
    const live: Shape[] = [makeMarker(1, [[1, 2], [3, 4]], brush)];
    const copy = cloneShapes(live);
    (copy[0] as { points: number[][] }).points[0][0] = 99;
    expect((live[0] as { points: number[][] }).points[0][0]).toBe(1);
  });
});

const doc = (n: number, base = 'data:image/png;base64,AAAA') =>
  ({ shapes: [makeStep(n, { x: n, y: n }, n, brush)], base, stepCounter: n + 1 });

describe('undo history', () => {
  it('the first snapshot allows neither undo nor redo', () => {
    const h = new SnapshotHistory();
    h.push(doc(0));
    expect([h.canUndo, h.canRedo, h.position]).toEqual([false, false, 0]);
  });

  it('keeps 20 snapshots after 25 edits: undo goes back 19 steps to edit 6', () => {
    const h = new SnapshotHistory();
    for (let i = 1; i <= 25; i++) h.push(doc(i));
    expect(h.length).toBe(MAX_SNAPSHOTS);
    let undos = 0;
    while (h.canUndo) { h.moveTo(h.position - 1); undos++; }
    expect(undos).toBe(19);
    expect(h.at(h.position)!.stepCounter).toBe(7);
    expect(h.moveTo(h.position - 1)).toBeNull(); // undo at the oldest does nothing
  });

  it('a push after an undo cuts the redo tail', () => {
    const h = new SnapshotHistory();
    for (let i = 1; i <= 4; i++) h.push(doc(i));
    h.moveTo(1);
    expect(h.canRedo).toBe(true);
    h.push(doc(9));
    expect(h.length).toBe(3);
    expect(h.canRedo).toBe(false);
    expect(h.at(2)!.stepCounter).toBe(10);
    expect(h.moveTo(3)).toBeNull(); // redo at the newest does nothing
  });

  it('writes the snapshot text compactly in the order shapes, base, stepCounter', () => {
    const h = new SnapshotHistory();
    const s = h.push({ shapes: [], base: 'data:x', stepCounter: 3 });
    expect(snapshotText(s)).toBe('{"shapes":[],"base":"data:x","stepCounter":3}');
    expect(parseSnapshot(snapshotText(s))).toEqual(s);
  });

  it('counts an address arriving again as the one it already holds', () => {
    const h = new SnapshotHistory();
    const big = `data:image/png;base64,${'A'.repeat(1000)}`;
    // An equal address arriving as a different string (e.g. the same picture loaded again).
    const again = `data:image/png;base64,${'A'.repeat(999)}A`;
    h.push(doc(1, big));
    for (let i = 2; i <= 20; i++) h.push(doc(i, i % 2 ? big : again));
    expect(h.distinctBases()).toHaveLength(1);
    h.push(doc(30, 'data:image/png;base64,BBBB'));
    expect(h.distinctBases()).toHaveLength(2);
  });

  it('stores shapes as text, so later edits of the live list do not reach the history', () => {
    const h = new SnapshotHistory();
    const live = [makeStep(1, P, 1, brush)];
    h.push({ shapes: live, base: '', stepCounter: 2 });
    live[0].cx = 500;
    expect(restoreParts(h.at(0)!, 1).shapes[0]).toMatchObject({ cx: 30 });
  });
});

describe('restoring a snapshot', () => {
  const snap = (shapes: object[], stepCounter?: number): Snapshot =>
    parseSnapshot(JSON.stringify(stepCounter === undefined ? { shapes, base: '' } : { shapes, base: '', stepCounter }));

  it.each([
    { name: 'counter 0 restores as 1', s: snap([], 0), next: 1, step: 1, nextId: 1 },
    { name: 'missing counter restores as 1', s: snap([]), next: 1, step: 1, nextId: 1 },
    { name: 'ids 1..5 after a load raise the next id to 6', s: snap([1, 2, 3, 4, 5].map((id) => ({ id, type: 'rect' })), 4), next: 1, step: 4, nextId: 6 },
    { name: 'ids below the next id leave it', s: snap([{ id: 2, type: 'rect' }], 3), next: 10, step: 3, nextId: 10 },
    { name: 'an id equal to the next id raises it', s: snap([{ id: 10, type: 'rect' }], 3), next: 10, step: 3, nextId: 11 },
  ])('$name', ({ s, next, step, nextId }) => {
    const r = restoreParts(s, next);
    expect(r.stepCounter).toBe(step);
    expect(r.nextShapeId).toBe(nextId);
  });

  it('gives fresh records each time', () => {
    const s = snap([{ id: 1, type: 'rect', x: 0 }], 2);
    const a = restoreParts(s, 1).shapes[0] as { x: number };
    a.x = 50;
    expect((restoreParts(s, 1).shapes[0] as { x: number }).x).toBe(0);
  });
});

describe('drawing rules', () => {
  it.each([
    { lw: 2, len: 10 },
    { lw: 6, len: 18 },
  ])('an arrow with lw $lw has a head $len long', ({ lw, len }) => {
    const [tip, a, b] = arrowHead({ x1: 0, y1: 0, x2: 100, y2: 0, lw });
    expect(tip).toEqual([100, 0]);
    // Both base corners lie len away from the tip at ±π/7.
    expect(Math.hypot(a[0] - 100, a[1])).toBeCloseTo(len);
    expect(a[0]).toBeCloseTo(100 - len * Math.cos(Math.PI / 7));
    expect(a[1]).toBeCloseTo(len * Math.sin(Math.PI / 7));
    expect(b[1]).toBeCloseTo(-len * Math.sin(Math.PI / 7));
  });

  it.each([
    { s: { bold: false, italic: false, fontSize: 16, fontFamily: 'sans-serif' }, f: 'normal 400 16px sans-serif' },
    { s: { bold: true, italic: true, fontSize: 30, fontFamily: "'Georgia'" }, f: "italic 700 30px 'Georgia'" },
    { s: { bold: false, italic: false, fontSize: 12 }, f: 'normal 400 12px sans-serif' },
  ])('textFont → $f', ({ s, f }) => {
    expect(textFont(s as never)).toBe(f);
  });

  it.each([
    { strength: 1, b: 4 }, { strength: 2, b: 4 }, { strength: 3, b: 6 }, { strength: 4, b: 8 }, { strength: 20, b: 40 },
  ])('blur strength $strength uses $b-pixel blocks', ({ strength, b }) => {
    expect(blurBlock(strength)).toBe(b);
  });

  it('pixelation copies each block’s top-left colour and keeps alpha; edge blocks are cut off', () => {
    const w = 7, h = 5, block = 4;
    const data = new Uint8ClampedArray(w * h * 4);
    for (let i = 0; i < w * h; i++) data.set([i, 2 * i, 3 * i, 100 + i], i * 4);
    pixelateBuffer(data, w, h, block);
    const px = (x: number, y: number) => Array.from(data.slice((y * w + x) * 4, (y * w + x) * 4 + 4));
    const src = (x: number, y: number) => { const i = y * w + x; return [i, 2 * i, 3 * i]; };
    expect(px(3, 3)).toEqual([...src(0, 0), 100 + 3 * w + 3]);
    expect(px(6, 1)).toEqual([...src(4, 0), 100 + w + 6]);
    expect(px(2, 4)).toEqual([...src(0, 4), 100 + 4 * w + 2]);
    expect(px(5, 4)).toEqual([...src(4, 4), 100 + 4 * w + 5]);
  });
});

describe('tool shortcuts', () => {
  const key = (k: string, mods: { ctrlKey?: boolean; altKey?: boolean; shiftKey?: boolean } = {}) =>
    ({ key: k, ctrlKey: false, altKey: false, shiftKey: false, ...mods });
  it.each([
    { e: key('3', { ctrlKey: true }), tool: 'rect' },
    { e: key('0', { ctrlKey: true }), tool: 'text' },
    { e: key('9', { ctrlKey: true }), tool: 'crop' },
    { e: key('3', { ctrlKey: true, shiftKey: true }), tool: null },
    { e: key('2', { ctrlKey: true, altKey: true }), tool: null },
    { e: key('3'), tool: null },
    { e: key('a', { ctrlKey: true }), tool: null },
  ])('$e.key → $tool', ({ e, tool }) => {
    expect(toolFromShortcut(e)).toBe(tool);
  });

  it('labels every tool but select', () => {
    expect(toolShortcutLabel('arrow')).toBe('Ctrl+1');
    expect(toolShortcutLabel('text')).toBe('Ctrl+0');
    expect(toolShortcutLabel('select')).toBe('');
    expect(toolShortcutLabel('nonsense')).toBe('');
  });
});
