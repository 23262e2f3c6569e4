// The part of the editor's canvas a redraw paints again: what differs between the things
// shown and the things wanted, grown to hold whole everything drawn into it, in few boxes.
import { describe, expect, it } from 'vitest';
import type { Box } from '../../src/geometry/shapes';
import { changedArea, growOverDrawn, mergeBoxes, settleArea, type Painted } from '../../src/render/dirtyArea';

const box = (x: number, y: number, w: number, h: number): Box => ({ x, y, w, h });
const item = (key: string, ...ink: Box[]): Painted => ({ key, ink });
const A = item('a', box(0, 0, 10, 10));
const B = item('b', box(20, 0, 10, 10));
const C = item('c', box(40, 0, 10, 10));
const B2 = item('b moved', box(25, 5, 10, 10));
const UNKNOWN = { key: 'u', ink: null };

describe('changedArea', () => {
  const cases: Array<{ what: string; shown: Painted[]; wanted: Painted[]; area: Box[] | 'all' }> = [
    { what: 'nothing differs', shown: [A, B, C], wanted: [A, B, C], area: [] },
    { what: 'one moved: where it was and where it is', shown: [A, B, C], wanted: [A, B2, C], area: [B.ink![0], B2.ink![0]] },
    { what: 'one added on top', shown: [A, B], wanted: [A, B, C], area: [C.ink![0]] },
    { what: 'one taken off the top', shown: [A, B, C], wanted: [A, B], area: [C.ink![0]] },
    // Compared place by place: everything above a removed one counts as changed.
    { what: 'the bottom one removed', shown: [A, B, C], wanted: [B, C], area: [A.ink![0], B.ink![0], B.ink![0], C.ink![0], C.ink![0]] },
    { what: 'one without an ink box changed', shown: [A, UNKNOWN], wanted: [A], area: 'all' },
    { what: 'one without an ink box unchanged', shown: [UNKNOWN, A], wanted: [UNKNOWN, B], area: [A.ink![0], B.ink![0]] },
    { what: 'one that paints nothing added', shown: [A], wanted: [A, item('empty', box(5, 5, 0, 0))], area: [] },
  ];
  it.each(cases)('$what', ({ shown, wanted, area }) => {
    expect(changedArea(shown, wanted)).toEqual(area);
  });
});

describe('growOverDrawn', () => {
  const area = [box(0, 0, 10, 10)];
  it.each([
    { what: 'a thing reaching in is taken whole', painted: [item('x', box(5, 5, 20, 20))], from: 0, grown: [...area, box(5, 5, 20, 20)] },
    { what: 'all boxes of a thing reaching in with one', painted: [item('x', box(8, 0, 4, 4), box(50, 50, 4, 4))], from: 0, grown: [...area, box(8, 0, 4, 4), box(50, 50, 4, 4)] },
    { what: 'a thing out of reach is left', painted: [item('x', box(30, 30, 5, 5))], from: 0, grown: area },
    { what: 'a thing inside adds nothing', painted: [item('x', box(2, 2, 3, 3))], from: 0, grown: area },
    { what: 'things below `from` (in the layer) are left', painted: [item('x', box(5, 5, 20, 20))], from: 1, grown: area },
    {
      what: 'a chain: the second reaches only into the first',
      painted: [item('y', box(22, 22, 10, 10)), item('x', box(5, 5, 20, 20))],
      from: 0,
      grown: [...area, box(5, 5, 20, 20), box(22, 22, 10, 10)],
    },
    { what: 'a drawn thing without an ink box', painted: [item('x', box(30, 30, 5, 5)), UNKNOWN], from: 0, grown: 'all' },
  ])('$what', ({ painted, from, grown }) => {
    expect(growOverDrawn(area, painted, from)).toEqual(grown);
  });
});

describe('mergeBoxes', () => {
  it.each([
    // The top edge of a preview box as it was and as it is, a pixel lower.
    { what: 'overlapping strips become one', boxes: [box(0, 0, 800, 6), box(0, 1, 810, 6)], slack: 100, merged: [box(0, 0, 810, 7)] },
    { what: 'far boxes stay apart', boxes: [box(0, 0, 10, 10), box(500, 500, 10, 10)], slack: 100, merged: [box(0, 0, 10, 10), box(500, 500, 10, 10)] },
    { what: 'near boxes merge within the slack', boxes: [box(0, 0, 10, 10), box(12, 0, 10, 10)], slack: 20, merged: [box(0, 0, 22, 10)] },
    { what: 'but not beyond it', boxes: [box(0, 0, 10, 10), box(12, 0, 10, 10)], slack: 19, merged: [box(0, 0, 10, 10), box(12, 0, 10, 10)] },
    { what: 'a merge can bring a third in', boxes: [box(0, 0, 10, 10), box(20, 0, 10, 10), box(10, 0, 10, 10)], slack: 0, merged: [box(0, 0, 30, 10)] },
    { what: 'empty boxes go', boxes: [box(0, 0, 0, 10), box(5, 5, 5, 5)], slack: 0, merged: [box(5, 5, 5, 5)] },
  ])('$what', ({ boxes, slack, merged }) => {
    expect(mergeBoxes(boxes, slack)).toEqual(merged);
  });
});

describe('settleArea', () => {
  it('draws whole what a merge takes in, and merges again', () => {
    // Two strips merge across a thing between them, which then has to be drawn whole.
    const painted = [item('between', box(12, 2, 4, 30))];
    const settled = settleArea([box(0, 0, 10, 10), box(20, 0, 10, 10)], painted, 0, 1000);
    expect(settled).toEqual([box(0, 0, 30, 32)]);
  });

  it("leaves a partial area 'all' when a thing drawn has no ink box", () => {
    expect(settleArea([box(0, 0, 10, 10)], [item('x', box(5, 5, 5, 5)), UNKNOWN], 0)).toBe('all');
  });
});
