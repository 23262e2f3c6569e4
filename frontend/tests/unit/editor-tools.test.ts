// Tool behaviour on the test editor: the real editor and pointer machine, no browser.
import { describe, expect, it } from 'vitest';
import { TestEditor } from '../../src/editor/testEditor';
import type { ToolName } from '../../src/editor/tools';

type Act = { drag: [[number, number], [number, number]] } | { click: [number, number] };

async function act(t: TestEditor, a: Act): Promise<void> {
  if ('drag' in a) await t.drag(a.drag[0], a.drag[1]);
  else await t.click(...a.click);
}

describe('drawing each kind', () => {
  const red = { color: '#ff4d4f' };
  it.each<{ tool: ToolName; act: Act; shape: Record<string, unknown> }>([
    { tool: 'rect', act: { drag: [[170, 130], [230, 170]] }, shape: { type: 'rect', x: 170, y: 130, w: 60, h: 40, lw: 4, fill: false, opacity: 100, ...red } },
    // Dragged up and left: the box is normalised.
    { tool: 'ellipse', act: { drag: [[230, 170], [170, 130]] }, shape: { type: 'ellipse', x: 170, y: 130, w: 60, h: 40, lw: 4, ...red } },
    { tool: 'line', act: { drag: [[170, 150], [230, 150]] }, shape: { type: 'line', x1: 170, y1: 150, x2: 230, y2: 150, lw: 4, ...red } },
    { tool: 'arrow', act: { drag: [[230, 150], [170, 150]] }, shape: { type: 'arrow', x1: 230, y1: 150, x2: 170, y2: 150, ...red } },
    { tool: 'blur', act: { drag: [[130, 100], [170, 130]] }, shape: { type: 'blur', x: 130, y: 100, w: 40, h: 30, strength: 4 } },
    { tool: 'step', act: { click: [200, 150] }, shape: { type: 'step', cx: 200, cy: 150, r: 14, n: 1, ...red } },
    { tool: 'smile', act: { click: [200, 150] }, shape: { type: 'smile', cx: 200, cy: 150, r: 16, emoji: '😀' } },
  ])('$tool adds its record, one undo step, and returns to select', async ({ tool, act: a, shape }) => {
    const t = await TestEditor.withPicture();
    t.selectTool(tool);
    await act(t, a);
    expect(t.shapes).toHaveLength(1);
    expect(t.shapes[0]).toMatchObject({ id: 1, ...shape });
    expect(t.tool).toBe('select');
    expect(t.canUndo).toBe(true);
  });

  it('marker keeps every point from the press to the last move, at 55 percent', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('marker');
    await t.pointerDown(170, 140);
    t.pointerMove(230, 140).pointerMove(230, 170).pointerUp(200, 120);
    expect(t.shapes[0]).toMatchObject({ type: 'marker', points: [[170, 140], [230, 140], [230, 170]], opacity: 55, lw: 4 });
    expect(t.tool).toBe('select');
  });

  it('text takes the trimmed answer of the dialog at the press point', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('text');
    t.textAnswers.push('first\nsecond line');
    await t.pointerDown(160, 200);
    expect(t.shapes[0]).toMatchObject({ type: 'text', x: 160, y: 200, text: 'first\nsecond line', fontSize: 16 });
    expect(t.tool).toBe('select');
  });

  it('the brush in force gives colour and size; the chosen emoji goes to new smiles', async () => {
    const t = await TestEditor.withPicture();
    t.brush = { color: '#0000ff', size: 10 };
    t.editor.setEmoji('😡');
    t.selectTool('smile');
    await t.click(100, 100);
    t.selectTool('rect');
    await t.drag([10, 10], [50, 50]);
    expect(t.shapes).toMatchObject([
      { type: 'smile', r: 20, emoji: '😡' },
      { type: 'rect', color: '#0000ff', lw: 10 },
    ]);
  });

  it('nothing is drawn without a picture', async () => {
    const t = new TestEditor();
    t.selectTool('rect');
    await t.drag([10, 10], [50, 50]);
    expect(t.shapes).toEqual([]);
    expect(t.tool).toBe('rect');
  });
});

describe('one-shot tools', () => {
  it.each<[ToolName, Act]>([
    ['arrow', { drag: [[10, 10], [60, 60]] }],
    ['line', { drag: [[10, 10], [60, 60]] }],
    ['rect', { drag: [[10, 10], [60, 60]] }],
    ['ellipse', { drag: [[10, 10], [60, 60]] }],
    ['marker', { drag: [[10, 10], [60, 60]] }],
    ['blur', { drag: [[10, 10], [60, 60]] }],
    ['step', { click: [30, 30] }],
    ['smile', { click: [30, 30] }],
    ['crop', { drag: [[10, 10], [60, 60]] }],
  ])('%s goes back to select after one use', async (tool, a) => {
    const t = await TestEditor.withPicture();
    t.selectTool(tool);
    await act(t, a);
    expect(t.tool).toBe('select');
    expect(t.statuses.at(-1)).toBe('Инструмент: select');
  });

  it('a text dialog left blank adds nothing and keeps the text tool', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('text');
    t.textAnswers.push(null);
    await t.pointerDown(160, 140);
    expect(t.shapes).toEqual([]);
    expect(t.tool).toBe('text');
    expect(t.canUndo).toBe(false);
    expect(t.pointerState).toBe('idle');
  });

  it('presses while the text dialog is open are ignored', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('text');
    t.textAnswers.push('one');
    const first = t.pointerDown(10, 10);
    expect(t.pointerState).toBe('waitingText');
    await t.pointerDown(50, 50);
    await first;
    expect(t.shapes).toMatchObject([{ type: 'text', x: 10, y: 10, text: 'one' }]);
  });
});

describe('the 3-pixel rule', () => {
  it.each([
    { to: [202, 152], added: false },
    { to: [202.9, 147.1], added: false },
    { to: [203.5, 150], added: true },
    { to: [200, 153], added: true },
    { to: [197, 150], added: true },
  ])('a rect drag from (200, 150) to $to adds a shape: $added', async ({ to, added }) => {
    const t = await TestEditor.withPicture();
    t.selectTool('rect');
    await t.drag([200, 150], to as [number, number]);
    expect(t.shapes.length).toBe(added ? 1 : 0);
    expect(t.tool).toBe(added ? 'select' : 'rect');
    expect(t.canUndo).toBe(added);
  });

  it('a 2×2 drag adds nothing and keeps the tool; 3×0 adds a rectangle of height 0', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('rect');
    await t.drag([200, 150], [202, 152]);
    expect(t.tool).toBe('rect');
    expect(t.canUndo).toBe(false);
    await t.drag([200, 150], [203.5, 150]);
    expect(t.tool).toBe('select');
    expect(t.canUndo).toBe(true);
    expect(t.shapes[0]).toMatchObject({ type: 'rect', w: 3.5, h: 0 });
  });

  it('a marker press without a move adds nothing', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('marker');
    await t.click(100, 100);
    expect(t.shapes).toEqual([]);
    expect(t.tool).toBe('marker');
  });

  it.each([
    { button: 1, added: 1 },
    { button: 2, added: 0 },
  ])('a drag with button $button adds $added shape(s)', async ({ button, added }) => {
    const t = await TestEditor.withPicture();
    t.selectTool('rect');
    await t.drag([170, 130], [230, 170], 4, { button });
    expect(t.shapes).toHaveLength(added);
  });
});

describe('moving and resizing', () => {
  /** A picture with one rect (170, 130, 60, 40), selected by a click inside it. */
  async function selectedRect(): Promise<TestEditor> {
    const t = await TestEditor.withPicture();
    t.selectTool('rect');
    await t.drag([170, 130], [230, 170]);
    await t.click(200, 150);
    return t;
  }

  it('a press on a shape selects it and a drag moves it', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('rect');
    await t.drag([170, 130], [230, 170]);
    await t.drag([200, 150], [220, 160]);
    expect(t.selected?.id).toBe(1);
    expect(t.shapes[0]).toMatchObject({ x: 190, y: 140, w: 60, h: 40 });
  });

  it.each([
    { handle: 'se', from: [230, 170], to: [250, 200], box: { x: 170, y: 130, w: 80, h: 70 } },
    { handle: 'nw', from: [170, 130], to: [160, 120], box: { x: 160, y: 120, w: 70, h: 50 } },
    { handle: 'ne', from: [230, 130], to: [240, 140], box: { x: 170, y: 140, w: 70, h: 30 } },
    // Dragged past the opposite side: the box keeps its 4-pixel floor.
    { handle: 'sw', from: [170, 170], to: [300, 100], box: { x: 300, y: 130, w: 4, h: 4 } },
  ])('the $handle handle resizes the selected rect to $box', async ({ from, to, box }) => {
    const t = await selectedRect();
    await t.drag(from as [number, number], to as [number, number]);
    expect(t.shapes[0]).toMatchObject(box);
  });

  it('an arrow end follows the pointer; the other end stays', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('arrow');
    await t.drag([150, 150], [250, 150]);
    await t.click(200, 150);
    await t.drag([250, 150], [250, 250]);
    expect(t.shapes[0]).toMatchObject({ x1: 150, y1: 150, x2: 250, y2: 250 });
  });

  it('a step grows by a sixth of the handle drag', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('step');
    await t.click(100, 100);
    await t.click(100, 100);
    // r 14: the se handle sits at (114, 114).
    await t.drag([114, 114], [126, 126]);
    expect(t.shapes[0]).toMatchObject({ cx: 100, cy: 100, r: 18 });
  });

  it('a press on empty canvas with the select tool pans and records nothing', async () => {
    const t = await TestEditor.withPicture();
    t.scrollAt.left = 100;
    t.scrollAt.top = 50;
    await t.drag([200, 150], [160, 120]);
    expect(t.scrollAt).toEqual({ left: 140, top: 80 });
    expect(t.canUndo).toBe(false);
  });
});

describe('step numbering', () => {
  it('numbers count up; a duplicate keeps its number; undo takes the counter back', async () => {
    const t = await TestEditor.withPicture();
    for (const x of [50, 100, 150]) {
      t.selectTool('step');
      await t.click(x, 50);
    }
    expect(t.shapes.map((s) => s.type === 'step' && s.n)).toEqual([1, 2, 3]);
    t.editor.duplicateShape(2);
    expect(t.shapes[3]).toMatchObject({ type: 'step', n: 2, cx: 114, cy: 64 });
    expect(t.selected?.id).toBe(4);
    await t.undo();
    await t.undo();
    t.selectTool('step');
    await t.click(200, 50);
    expect(t.shapes.map((s) => s.type === 'step' && s.n)).toEqual([1, 2, 3]);
  });

  it('clearing keeps the numbering; the next step is number 2', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('step');
    await t.click(200, 250);
    t.editor.clearAnnotations();
    expect(t.toasts.at(-1)).toBe('Аннотации очищены');
    expect(t.shapes).toEqual([]);
    t.selectTool('step');
    await t.click(200, 150);
    expect(t.shapes).toMatchObject([{ n: 2 }]);
  });
});

describe('undo and redo', () => {
  it('move, corner resize, undo and redo', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('rect');
    await t.drag([170, 130], [230, 170]);
    await t.drag([200, 150], [220, 160]);
    await t.click(220, 160);
    await t.drag([250, 180], [270, 200]);
    expect(t.shapes[0]).toMatchObject({ x: 190, y: 140, w: 80, h: 60 });
    await t.undo();
    expect(t.shapes[0]).toMatchObject({ x: 190, y: 140, w: 60, h: 40 });
    // Undoing twice more: the selecting click (an undo step of its own) and then the move.
    await t.undo();
    await t.undo();
    expect(t.shapes[0]).toMatchObject({ x: 170, y: 130 });
    await t.redo();
    await t.redo();
    await t.redo();
    expect(t.shapes[0]).toMatchObject({ x: 190, y: 140, w: 80, h: 60 });
    expect(t.canRedo).toBe(false);
  });

  it('drawing after an undo cuts redo', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('arrow');
    await t.drag([150, 150], [250, 150]);
    await t.undo();
    expect(t.canRedo).toBe(true);
    expect(t.shapes).toEqual([]);
    t.selectTool('step');
    await t.click(60, 250);
    expect(t.canRedo).toBe(false);
  });

  it('a shape undone mid-drag ends the drag without a snapshot', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('rect');
    await t.drag([170, 130], [230, 170]);
    await t.pointerDown(200, 150);
    t.pointerUp(200, 150);
    const recorded = t.editor.document.history.length;
    await t.pointerDown(200, 150);
    await t.undo();
    await t.undo();
    t.pointerMove(210, 160).pointerUp(210, 160);
    expect(t.shapes).toEqual([]);
    expect(t.editor.document.history.length).toBe(recorded);
    expect(t.pointerState).toBe('idle');
  });

  it('25 edits leave 20 snapshots: undo goes back 19 steps', async () => {
    const t = await TestEditor.withPicture(); // snapshot 1
    for (let i = 0; i < 24; i++) {
      t.selectTool('step');
      await t.click(20 + (i % 12) * 30, 200 + Math.floor(i / 12) * 40);
    }
    let undos = 0;
    while (t.canUndo) {
      await t.undo();
      undos++;
      if (undos > 30) break;
    }
    expect(undos).toBe(19);
    // Five badges survive as the oldest state (snapshots 1..5 are gone).
    const badges = [0, 1, 2, 3, 4, 5].map((i) => [20 + i * 30, 200] as const);
    const present = badges.map(([x, y]) => t.shapes.some((s) => s.type === 'step' && s.cx === x && s.cy === y));
    expect(present).toEqual([true, true, true, true, true, false]);
  });
});

describe('crop', () => {
  it('(10, 10)–(110, 60) gives 100×50 and returns to select; undo restores picture and shapes', async () => {
    const t = await TestEditor.withPicture();
    t.selectTool('rect');
    await t.drag([30, 20], [90, 50]);
    t.selectTool('crop');
    await t.drag([10.1, 10.1], [110.6, 60.6]);
    await t.settle();
    expect(t.cuts).toEqual([{ x: 10, y: 10, w: 100, h: 50 }]);
    expect(t.toasts.at(-1)).toBe('Обрезка применена');
    expect([t.editor.picture?.naturalWidth, t.editor.picture?.naturalHeight]).toEqual([100, 50]);
    expect(t.shapes).toEqual([]);
    expect(t.tool).toBe('select');
    await t.undo();
    expect([t.editor.picture?.naturalWidth, t.editor.picture?.naturalHeight]).toEqual([400, 300]);
    expect(t.shapes).toMatchObject([{ type: 'rect', x: 30, y: 20 }]);
  });

  it.each([
    { name: 'a click gives 2×2', from: [50.2, 60.2], to: [50.2, 60.2], cut: { x: 50, y: 60, w: 2, h: 2 } },
    { name: 'beyond the right edge keeps its size', from: [350.1, 100.1], to: [430.6, 140.6], cut: { x: 350, y: 100, w: 80, h: 40 } },
    { name: 'left of the picture starts at 0', from: [-20, 10], to: [30, 40], cut: { x: 0, y: 10, w: 50, h: 30 } },
  ])('$name', async ({ from, to, cut }) => {
    const t = await TestEditor.withPicture();
    t.selectTool('crop');
    await t.drag(from as [number, number], to as [number, number]);
    await t.settle();
    expect(t.cuts).toEqual([cut]);
    expect([t.editor.picture?.naturalWidth, t.editor.picture?.naturalHeight]).toEqual([cut.w, cut.h]);
  });
});
