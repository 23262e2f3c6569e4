import { describe, expect, it } from 'vitest';
import { displaySize, fitZoom, VIEW_MARGIN } from '../../src/geometry/shapeGeometry';
import { expandFileNameTemplate } from '../../src/output/fileName';
import { exportFormat, proposedFileName } from '../../src/output/formats';
import { visibleRectOf, type ScreenBox } from '../../src/output/visibleRect';

const box = (left: number, top: number, right: number, bottom: number): ScreenBox => ({ left, top, right, bottom });

describe('visible export rectangle', () => {
  const area = box(0, 0, 1000, 700);
  it.each([
    { name: 'a canvas wholly inside the area is the whole canvas',
      viewport: area, canvas: box(100, 50, 500, 350), size: [400, 300], want: { x: 0, y: 0, w: 400, h: 300 } },
    { name: 'scrolled to the lower-right quarter, edges rounded outwards',
      viewport: area, canvas: box(-199.5, -149.5, 200.5, 150.5), size: [400, 300], want: { x: 199, y: 149, w: 201, h: 151 } },
    { name: 'at 50 % a strip 100 CSS pixels wide is 200 canvas pixels',
      viewport: box(150, -10, 250, 400), canvas: box(0, 0, 400, 300), size: [800, 600], want: { x: 300, y: 0, w: 200, h: 600 } },
    { name: 'a strip at the top edge, zoomed in',
      viewport: box(0, 0, 1000, 50), canvas: box(0, -25, 800, 575), size: [400, 300], want: { x: 0, y: 12, w: 400, h: 25 } },
    { name: 'a canvas wholly outside falls back to the whole canvas',
      viewport: box(0, 0, 100, 100), canvas: box(200, 200, 600, 500), size: [400, 300], want: { x: 0, y: 0, w: 400, h: 300 } },
    { name: 'an overlap of half a pixel falls back to the whole canvas',
      viewport: box(0, 0, 100, 100), canvas: box(99.5, 0, 499.5, 300), size: [400, 300], want: { x: 0, y: 0, w: 400, h: 300 } },
    { name: 'a half-pixel overlap in height falls back too',
      viewport: box(0, 0, 100, 100), canvas: box(0, 99.5, 400, 399.5), size: [400, 300], want: { x: 0, y: 0, w: 400, h: 300 } },
    { name: 'an overlap just over half a pixel is one column',
      viewport: box(0, 0, 100, 100), canvas: box(99.4, 0, 499.4, 300), size: [400, 300], want: { x: 0, y: 0, w: 1, h: 100 } },
    { name: 'a canvas box under one CSS pixel is the whole canvas',
      viewport: area, canvas: box(10, 10, 10.5, 300), size: [400, 300], want: { x: 0, y: 0, w: 400, h: 300 } },
    { name: 'no viewport (or no picture) is the whole canvas',
      viewport: null, canvas: box(-500, -500, -100, -200), size: [400, 300], want: { x: 0, y: 0, w: 400, h: 300 } },
    // 1.2 × (7 ÷ 1.2) is a hair over 7 in floating point: the size is held to the canvas.
    { name: 'a size rounded up past the edge is held to the canvas',
      viewport: area, canvas: box(0, 0, 1.2, 1.2), size: [7, 7], want: { x: 0, y: 0, w: 7, h: 7 } },
  ])('$name', ({ viewport, canvas, size, want }) => {
    expect(visibleRectOf(viewport, canvas, size[0], size[1])).toEqual(want);
  });

  it('always lies inside the canvas with at least one pixel', () => {
    // Viewports sliding across a 333-CSS-pixel box of a 1000-pixel canvas: scale 3.003….
    for (let left = -400; left <= 400; left += 7.3) {
      const r = visibleRectOf(box(left, left / 2, left + 150.7, left / 2 + 90.1), box(0, 0, 333, 222), 1000, 667);
      expect(r.x).toBeGreaterThanOrEqual(0);
      expect(r.y).toBeGreaterThanOrEqual(0);
      expect(r.w).toBeGreaterThanOrEqual(1);
      expect(r.h).toBeGreaterThanOrEqual(1);
      expect(r.x + r.w).toBeLessThanOrEqual(1000);
      expect(r.y + r.h).toBeLessThanOrEqual(667);
    }
  });
});

/**
 * Where a freshly fitted canvas sits in the scroll area: the fill keeps the margin above it,
 * and the scroll reset centres it across the area. `client` is the area's inner size; its
 * box is larger by the scroll bars' thickness.
 */
function fittedView(picture: [number, number], client: [number, number], scrollbar: number) {
  const zoom = fitZoom(picture[0], picture[1], client[0], client[1]);
  const cw = displaySize(picture[0], zoom);
  const ch = displaySize(picture[1], zoom);
  const left = (client[0] - cw) / 2;
  return {
    viewport: box(0, 0, client[0] + scrollbar, client[1] + scrollbar),
    canvas: box(left, VIEW_MARGIN, left + cw, VIEW_MARGIN + ch),
  };
}

describe('a freshly fitted picture', () => {
  const pictures: Array<[number, number]> = [[400, 300], [1920, 1080], [3840, 2160], [300, 1000], [1000, 101], [10, 10]];
  // Areas large enough that no picture here is held at the smallest zoom (15 %).
  const areas: Array<[number, number]> = [[1000, 700], [1173, 541], [600, 760], [700, 341], [1881, 979]];
  for (const picture of pictures) {
    it(`${picture[0]}×${picture[1]} is wholly visible in each area, with or without scroll bars`, () => {
      for (const client of areas) {
        for (const scrollbar of [0, 10]) {
          const { viewport, canvas } = fittedView(picture, client, scrollbar);
          expect(visibleRectOf(viewport, canvas, ...picture), `${client} / ${scrollbar}`).toEqual({ x: 0, y: 0, w: picture[0], h: picture[1] });
          // Inside the inner area itself, not only under the scroll bars.
          expect(canvas.bottom, `${client}`).toBeLessThanOrEqual(client[1]);
          expect(canvas.left, `${client}`).toBeGreaterThanOrEqual(0);
          expect(canvas.right, `${client}`).toBeLessThanOrEqual(client[0]);
        }
      }
    });
  }
});

describe('file name template', () => {
  // 9:05:07 on 3 March 2026, local time.
  const when = new Date(2026, 2, 3, 9, 5, 7);
  it.each([
    { template: 'screenshot_YYYY-MM-DD_HH-mm-ss', want: 'screenshot_2026-03-03_09-05-07' },
    { template: 'YYYY/YYYY', want: '2026/YYYY' }, // only the first occurrence
    { template: 'MMmm', want: '0305' }, // month, then minute
    { template: 'mmMM', want: '0503' },
    { template: 'yyyy-dd-hh-SS', want: 'yyyy-dd-hh-SS' }, // tokens are case-sensitive
    { template: 'HHHH ssss DDD', want: '09HH 07ss 03D' },
    { template: '$&YYYY$1', want: '$&2026$1' }, // no replacement patterns
    { template: 'Снимок MM.DD', want: 'Снимок 03.03' },
    { template: '', want: '' },
  ])('"$template"', ({ template, want }) => {
    expect(expandFileNameTemplate(template, when)).toBe(want);
  });

  it('pads everything but the year, at the last second of a year', () => {
    const late = new Date(2026, 11, 31, 23, 59, 59);
    expect(expandFileNameTemplate('YYYY-MM-DD_HH-mm-ss', late)).toBe('2026-12-31_23-59-59');
    const early = new Date(2026, 0, 1, 0, 0, 0);
    early.setFullYear(987);
    expect(expandFileNameTemplate('YYYY-MM-DD_HH-mm-ss', early)).toBe('987-01-01_00-00-00');
  });
});

describe('export format', () => {
  it.each([
    { format: 'png', want: { mime: 'image/png', quality: undefined, extension: 'png' } },
    { format: 'jpeg', want: { mime: 'image/jpeg', quality: 0.8, extension: 'jpg' } },
    { format: 'webp', want: { mime: 'image/webp', quality: 0.8, extension: 'webp' } },
    // Any other value encodes PNG and keeps its own text as the extension.
    { format: 'bmp', want: { mime: 'image/png', quality: undefined, extension: 'bmp' } },
    { format: 'JPEG', want: { mime: 'image/png', quality: undefined, extension: 'JPEG' } },
    { format: 'jpg', want: { mime: 'image/png', quality: undefined, extension: 'jpg' } },
  ])('$format', ({ format, want }) => {
    expect(exportFormat(format, 0.8)).toEqual(want);
  });

  it('passes the quality setting on to the lossy formats', () => {
    expect(exportFormat('jpeg', 0.1).quality).toBe(0.1);
    expect(exportFormat('webp', 1).quality).toBe(1);
  });

  it.each([
    { template: 'screenshot_YYYY-MM-DD_HH-mm-ss', format: 'jpeg', want: 'screenshot_2026-03-03_09-05-07.jpg' },
    { template: 'shot', format: 'webp', want: 'shot.webp' },
    { template: '', format: 'png', want: '.png' }, // an empty template leaves the dot and the extension
    { template: 'a', format: 'tiff', want: 'a.tiff' },
  ])('proposes "$want"', ({ template, format, want }) => {
    expect(proposedFileName(template, exportFormat(format, 0.9), new Date(2026, 2, 3, 9, 5, 7))).toBe(want);
  });
});
