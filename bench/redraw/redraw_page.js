// Page side of the redraw benchmark, the same in the program's web view and in headless
// Chromium: evaluated in the editor's page once a picture is shown, it defines
// window.__redrawBench. Everything goes through the page's own controls and mouse events on
// the canvas, as a user's input arrives, so the shipped page needs no handle for it. Each
// timed step is one synchronous handler (a tool button's click, a mouse move on the canvas,
// an inspector input) and a read of one pixel, which makes the canvas finish its drawing.
(() => {
  const canvas = document.getElementById('canvas');
  const SHAPES = 50;
  const KINDS = ['arrow', 'line', 'rect', 'ellipse', 'marker', 'step', 'smile', 'text', 'rect'];

  const context = () => {
    // The page made the context with its own attributes; asking again hands back that one.
    if (!canvas.width) throw new Error('no picture on the canvas');
    return canvas.getContext('2d');
  };
  const flush = () => context().getImageData(canvas.width - 1, canvas.height - 1, 1, 1);

  /** Client coordinates of a picture point. */
  const client = (x, y) => {
    const r = canvas.getBoundingClientRect();
    return { clientX: r.left + (x * r.width) / canvas.width, clientY: r.top + (y * r.height) / canvas.height };
  };
  const mouse = (target, type, x, y) => target.dispatchEvent(new MouseEvent(type, {
    ...client(x, y), button: 0, buttons: type === 'mouseup' ? 0 : 1, bubbles: true, cancelable: true,
  }));
  const down = (x, y) => mouse(canvas, 'mousedown', x, y);
  const move = (x, y) => mouse(canvas, 'mousemove', x, y);
  const up = (x, y) => mouse(window, 'mouseup', x, y);
  const tool = (name) => document.querySelector(`#toolbar .tool[data-tool="${name}"]`).click();
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

  function drag(a, b, steps = 4) {
    down(a.x, a.y);
    for (let i = 1; i <= steps; i++) move(a.x + ((b.x - a.x) * i) / steps, a.y + ((b.y - a.y) * i) / steps);
    up(b.x, b.y);
  }

  /** The pixels of a picture rectangle, as one string, to see that a shape changed them. */
  function area(x, y, w, h) {
    const d = context().getImageData(Math.max(0, Math.floor(x)), Math.max(0, Math.floor(y)), Math.ceil(w), Math.ceil(h)).data;
    let hash = 0;
    for (let i = 0; i < d.length; i++) hash = (hash * 31 + d[i]) | 0;
    return hash;
  }

  function median(times) {
    const t = [...times].sort((a, b) => a - b);
    return t[Math.floor(t.length / 2)];
  }

  /**
   * Times `step(i)` followed by one pixel read, `runs` times after three unmeasured runs;
   * `before(i)` and `after(i)` run around each, untimed.
   */
  function timed(runs, step, { before = () => {}, after = () => {} } = {}) {
    const times = [];
    for (let i = 0; i < runs + 3; i++) {
      before(i);
      const t0 = performance.now();
      step(i);
      flush();
      const t = performance.now() - t0;
      after(i);
      if (i >= 3) times.push(t);
    }
    return { median: median(times), min: Math.min(...times), p90: [...times].sort((a, b) => a - b)[Math.floor(times.length * 0.9)] };
  }

  /** Where shape i of the document lies, in picture pixels (as the headless editor benchmark has it). */
  function place(i) {
    const sx = canvas.width / 1920, sy = canvas.height / 1080;
    const x = (80 + (i % 10) * 170) * sx, y = (80 + Math.floor(i / 10) * 190) * sy;
    const kind = i % 10 === 4 ? 'blur' : KINDS[i % KINDS.length];
    const far = kind === 'blur' ? { x: x + 300 * sx, y: y + 200 * sy } : { x: x + 140 * sx, y: y + 120 * sy };
    return { kind, p: { x, y }, q: far, sx, sy };
  }

  /**
   * Draws the 50 shapes of every kind (5 of them blurs) with the page's tools, and checks
   * that each one changed the pixels where it went.
   */
  async function buildDocument() {
    const counts = {};
    for (let i = 0; i < SHAPES; i++) {
      const { kind, p, q, sx, sy } = place(i);
      const box = { x: p.x - 30 * sx, y: p.y - 60 * sy, w: q.x - p.x + 60 * sx, h: q.y - p.y + 120 * sy };
      const before = area(box.x, box.y, box.w, box.h);
      tool(kind);
      switch (kind) {
        case 'marker': {
          down(p.x, p.y);
          for (let j = 1; j < 60; j++) move(p.x + j * 2.3 * sx, p.y + Math.sin(j / 5) * 40 * sy);
          up(p.x + 59 * 2.3 * sx, p.y + Math.sin(59 / 5) * 40 * sy);
          break;
        }
        case 'step':
        case 'smile':
          down(p.x, p.y);
          up(p.x, p.y);
          break;
        case 'text': {
          down(p.x, p.y);
          up(p.x, p.y);
          document.getElementById('textModalInput').value = 'Важно проверить\nэтот участок';
          document.getElementById('textModalOk').click();
          await tick();
          break;
        }
        default:
          drag(p, q);
      }
      // Nothing selected, so no selection frame stands in the pixels compared.
      tool('select');
      document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      if (area(box.x, box.y, box.w, box.h) === before) throw new Error(`shape ${i} (${kind}) changed no pixel`);
      counts[kind] = (counts[kind] ?? 0) + 1;
    }
    return counts;
  }

  /**
   * The reference: what drawing the picture whole costs at this size, on a canvas of its own
   * (sized again, drawn over with the editor's canvas, one pixel read), as a redraw from the
   * picture up begins.
   */
  function reference(runs) {
    const c = document.createElement('canvas');
    const g = c.getContext('2d', { willReadFrequently: true });
    const times = [];
    for (let i = 0; i < runs + 3; i++) {
      const t0 = performance.now();
      c.width = canvas.width;
      c.height = canvas.height;
      g.drawImage(canvas, 0, 0);
      g.getImageData(c.width - 1, c.height - 1, 1, 1);
      if (i >= 3) times.push(performance.now() - t0);
    }
    c.width = 0;
    return { median: median(times), min: Math.min(...times), p90: [...times].sort((a, b) => a - b)[Math.floor(times.length * 0.9)] };
  }

  /**
   * Frames of drawing a rectangle from corner to corner of the picture, whose dashed preview
   * reaches every edge of the canvas; nothing is added.
   */
  function acrossGesture(runs) {
    const w = canvas.width, h = canvas.height;
    tool('rect');
    down(1, 1);
    const r = timed(runs, (i) => (i % 2 ? move(w - 2, h - 2) : move(w - 4, h - 3)));
    up(1, 1);
    tool('select');
    return r;
  }

  /** Redraws with nothing changed: a press on the select tool's button. */
  const idleRedraw = (runs) => timed(runs, () => tool('select'));

  /** Frames of drawing a rectangle: each move redraws with the dashed preview; nothing is added. */
  function drawGesture(runs) {
    const { sx, sy } = place(0);
    const a = { x: 200 * sx, y: 150 * sy };
    tool('rect');
    down(a.x, a.y);
    const r = timed(runs, (i) => move(a.x + (300 + 8 * (i % 40)) * sx, a.y + (200 + 6 * (i % 40)) * sy));
    // Released where it was pressed: shorter than the smallest drag, so no shape is added.
    up(a.x, a.y);
    tool('select');
    return r;
  }

  /**
   * Frames of moving a step badge from the middle of the stack (shape 23: 27 shapes and
   * 3 blurs above it) round a circle; released where it started.
   */
  function moveGesture(runs) {
    const { p, sx, sy } = place(23);
    tool('select');
    const before = area(p.x + 40 * sx, p.y - 10 * sy, 60 * sx, 60 * sy);
    down(p.x, p.y);
    if (document.getElementById('shapeInspector').classList.contains('hidden')) throw new Error('the step was not selected');
    const at = (i) => ({ x: p.x + 60 * sx * Math.sin(i / 6), y: p.y + 60 * sy * (1 - Math.cos(i / 6)) });
    let moved = false;
    const r = timed(runs, (i) => {
      const q = at(i + 1);
      move(q.x, q.y);
      if (i === 5) moved = area(p.x + 40 * sx, p.y - 10 * sy, 60 * sx, 60 * sy) !== before;
    });
    move(p.x, p.y);
    up(p.x, p.y);
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    if (!moved) throw new Error('the step did not move');
    return r;
  }

  /**
   * The first frame of each of `runs` moves of the same step badge: the press (untimed)
   * selects it, the first move is timed, then it goes back and is released.
   */
  function firstMoveFrame(runs) {
    const { p, sx, sy } = place(23);
    tool('select');
    return timed(runs, () => move(p.x + 30 * sx, p.y + 20 * sy), {
      before: () => {
        down(p.x, p.y);
        if (document.getElementById('shapeInspector').classList.contains('hidden')) throw new Error('the step was not selected');
      },
      after: () => {
        move(p.x, p.y);
        up(p.x, p.y);
        document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      },
    });
  }

  /**
   * Frames of a live colour change of the bottom shape (the first arrow) through the
   * inspector: every shape and blur lies above what changes.
   */
  function restyleBottom(runs) {
    const { p, q } = place(0);
    tool('select');
    down((p.x + q.x) / 2, (p.y + q.y) / 2);
    up((p.x + q.x) / 2, (p.y + q.y) / 2);
    const color = document.getElementById('insColor');
    if (document.getElementById('shapeInspector').classList.contains('hidden')) throw new Error('the arrow was not selected');
    const r = timed(runs, (i) => {
      color.value = i % 2 ? '#ff4d4f' : '#2f80ed';
      color.dispatchEvent(new Event('input', { bubbles: true }));
    });
    color.value = '#ff4d4f';
    color.dispatchEvent(new Event('input', { bubbles: true }));
    color.dispatchEvent(new Event('change', { bubbles: true }));
    document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    return r;
  }

  window.__redrawBench = {
    buildDocument, reference, idleRedraw, drawGesture, acrossGesture, moveGesture, firstMoveFrame, restyleBottom,
    attributes: () => context().getContextAttributes(),
    size: () => [canvas.width, canvas.height],
  };
  return true;
})()
