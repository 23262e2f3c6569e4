import { describe, expect, it } from 'vitest';
import { fitRect, selectionInPicture, selectionRect } from '../../src/capture/geometry';

describe('fitRect', () => {
  it.each([
    // picture, box → x, y, width, height, scale
    { pic: [1920, 1080], box: [1920, 1080], want: { x: 0, y: 0, width: 1920, height: 1080, scale: 1 } },
    { pic: [800, 600], box: [1000, 1000], want: { x: 100, y: 200, width: 800, height: 600, scale: 1 } },
    { pic: [2880, 1620], box: [1920, 1080], want: { x: 0, y: 0, width: 1920, height: 1080, scale: 2 / 3 } },
    { pic: [1000, 1000], box: [500, 300], want: { x: 100, y: 0, width: 300, height: 300, scale: 0.3 } },
    // 3 × 0.5 = 1.5 rounds up to 2; (5 − 2) / 2 = 1.5 rounds up to 2
    { pic: [3, 2], box: [5, 1], want: { x: 2, y: 0, width: 2, height: 1, scale: 0.5 } },
  ])('places $pic in $box', ({ pic, box, want }) => {
    expect(fitRect(pic[0], pic[1], box[0], box[1])).toEqual(want);
  });
});

describe('selectionRect', () => {
  it('orders the corners whichever way the drag went', () => {
    expect(selectionRect({ x: 50, y: 40 }, { x: 10, y: 70 })).toEqual({ x: 10, y: 40, width: 40, height: 30 });
    expect(selectionRect(null, { x: 1, y: 1 })).toBeNull();
  });
});

describe('selectionInPicture', () => {
  const fit150 = fitRect(2880, 1620, 1920, 1080); // a 150 % display shown in page pixels
  const narrow = fitRect(800, 800, 1000, 800); // 100 px margins left and right

  it.each([
    { name: 'left half at 150 %', sel: { x: 0, y: 0, width: 960, height: 1080 }, fit: fit150, pic: [2880, 1620], want: { x: 0, y: 0, width: 1440, height: 1620 } },
    { name: 'inside at 150 %', sel: { x: 100, y: 50, width: 200, height: 100 }, fit: fit150, pic: [2880, 1620], want: { x: 150, y: 75, width: 300, height: 150 } },
    { name: 'from the left margin', sel: { x: 50, y: 100, width: 250, height: 200 }, fit: narrow, pic: [800, 800], want: { x: 0, y: 100, width: 250, height: 200 } },
    { name: 'past the right edge', sel: { x: 800, y: 0, width: 200, height: 50 }, fit: narrow, pic: [800, 800], want: { x: 700, y: 0, width: 100, height: 50 } },
    { name: 'wholly in the right margin', sel: { x: 950, y: 10, width: 40, height: 40 }, fit: narrow, pic: [800, 800], want: { x: 799, y: 10, width: 1, height: 40 } },
  ])('$name', ({ sel, fit, pic, want }) => {
    expect(selectionInPicture(sel, fit, pic[0], pic[1])).toEqual(want);
  });

  it.each([
    { width: 1, height: 100 },
    { width: 100, height: 1.9 },
    { width: 0, height: 0 },
  ])('selects nothing below 2 pixels ($width × $height)', ({ width, height }) => {
    expect(selectionInPicture({ x: 10, y: 10, width, height }, narrow, 800, 800)).toBeNull();
  });

  it('selects exactly 2 pixels', () => {
    expect(selectionInPicture({ x: 110, y: 10, width: 2, height: 2 }, narrow, 800, 800)).toEqual({ x: 10, y: 10, width: 2, height: 2 });
  });
});
