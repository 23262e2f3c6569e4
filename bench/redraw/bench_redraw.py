"""Redraw of the editor in the real program on a virtual desktop, at 1920×1080 and 3840×2160:
a screenshot of the fixture desktop taken into the editor, then the page driver
(redraw_page.js) times, as medians, over the bare picture and then with 50 shapes of every
kind (5 blurs): a redraw with nothing changed (what a whole redraw of the document cost while
every redraw started from the picture), frames of drawing a rectangle and of drawing one
from corner to corner, and with the shapes a frame of moving a shape from the middle of the
stack, the first frame of such a move and a frame of a live colour change of the bottom
shape. Ratios are against the reference of the same run: the picture drawn whole once on a
canvas of its own, which is what every redraw began with before the canvas kept layers.

QUORVANE_REDRAW_WILL_READ=0 or 1 gives the canvas's 2D context that willReadFrequently
attribute before the page makes it (the page asks for its own attributes only when it draws
the first picture); unset, the page's own choice holds. Prints figures, never fails on a clock."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'system'))
from capture_support import capture_into_editor, program_over_picture  # noqa: E402

FIXTURES = os.environ.get('QUORVANE_FIXTURES', os.path.join(HERE, '..', '..', '..', 'shared', 'fixtures'))
SIZES = [('1920x1080', 'screen1080.png'), ('3840x2160', 'screen2160.png')]
RUNS = int(os.environ.get('QUORVANE_BENCH_RUNS', '41'))
WILL_READ = os.environ.get('QUORVANE_REDRAW_WILL_READ', '')

with open(os.path.join(HERE, 'redraw_page.js')) as f:
    DRIVER = f.read()

BARE_ROWS = [
    ('idleRedraw', 'redraw, nothing changed'),
    ('drawGesture', 'frame drawing a rectangle'),
    ('acrossGesture', 'frame, rectangle corner to corner'),
]
ROWS = BARE_ROWS + [
    ('moveGesture', 'frame moving shape 23 of 50'),
    ('firstMoveFrame', 'first frame of that move'),
    ('restyleBottom', 'frame restyling the bottom shape'),
]


def line(label, r, base):
    return (f'  {label:46} {r["median"]:7.2f} ms   {r["median"] / base:6.2f} × ref'
            f'   (p90 {r["p90"]:.2f}, min {r["min"]:.2f})   {r["median"] / (1000 / 60) * 100:3.0f} % of a 60 Hz frame')


def main():
    print(f'redraw in the program (Qt WebEngine on Xvfb), median ms of {RUNS} runs', flush=True)
    for size, fixture in SIZES:
        with program_over_picture(size, os.path.join(FIXTURES, fixture)) as (desk, app):
            page = app.page
            if WILL_READ:
                page.evaluate("document.getElementById('canvas').getContext('2d',"
                              f" {{ willReadFrequently: {'true' if WILL_READ == '1' else 'false'} }}) !== null")
            capture_into_editor(page, timeout=120)
            page.evaluate(DRIVER)
            got = page.evaluate('window.__redrawBench.size()')
            if got != [int(v) for v in size.split('x')]:
                raise RuntimeError(f'the editor shows a {got} picture, not {size}')
            attrs = page.evaluate('window.__redrawBench.attributes()')
            ref = page.evaluate(f'window.__redrawBench.reference({RUNS})')
            bare = {name: page.evaluate(f'window.__redrawBench.{name}({RUNS})') for name, _ in BARE_ROWS}
            counts = page.evaluate('window.__redrawBench.buildDocument()')
            results = {name: page.evaluate(f'window.__redrawBench.{name}({RUNS})') for name, _ in ROWS}
        base = ref['median']
        kinds = ', '.join(f'{n} {k}' for k, n in sorted(counts.items()))
        print(f'== {size} (canvas willReadFrequently: {attrs.get("willReadFrequently")}); shapes: {kinds}')
        print(line('reference: the picture drawn whole', ref, base))
        for name, label in BARE_ROWS:
            print(line(f'bare: {label}', bare[name], base))
        for name, label in ROWS:
            print(line(f'50 shapes: {label}', results[name], base), flush=True)


if __name__ == '__main__':
    main()
