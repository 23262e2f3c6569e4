"""Redraw of the editor in the real program on a virtual desktop, at 1920×1080 and 3840×2160:
a screenshot of the fixture desktop taken into the editor, then the page driver
(redraw_page.js) times, as medians: a whole redraw of the bare picture (the baseline: a
frame of drawing a rectangle from corner to corner, whose preview reaches every pixel) and a
frame of drawing a smaller rectangle over it; then with 50 shapes of every kind (5 blurs) a
whole redraw, a redraw with nothing changed, a frame of drawing a rectangle, of moving a
shape from the middle of the stack, the first frame of such a move, and a frame of a live
colour change of the bottom shape. Ratios are against the bare picture's whole redraw in the
same run.

QUORVANE_REDRAW_WILL_READ=0 or 1 gives the canvas's 2D context that willReadFrequently
attribute before the page makes it (the page asks for its own attributes only when it draws
the first picture); unset, the page's own choice holds. Prints figures, never fails on a clock."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'system'))
from capture_support import capture_into_editor  # noqa: E402
from harness import Desktop, wait_for  # noqa: E402

FIXTURES = os.environ.get('QUORVANE_FIXTURES', os.path.join(HERE, '..', '..', '..', 'shared', 'fixtures'))
SIZES = [('1920x1080', 'screen1080.png'), ('3840x2160', 'screen2160.png')]
RUNS = int(os.environ.get('QUORVANE_BENCH_RUNS', '41'))
WILL_READ = os.environ.get('QUORVANE_REDRAW_WILL_READ', '')

with open(os.path.join(HERE, 'redraw_page.js')) as f:
    DRIVER = f.read()

ROWS = [
    ('fullRedraw', 'whole redraw, 50 shapes'),
    ('idleRedraw', 'redraw with nothing changed'),
    ('drawGesture', 'frame drawing a rectangle'),
    ('moveGesture', 'frame moving shape 23 of 50'),
    ('firstMoveFrame', 'first frame of that move'),
    ('restyleBottom', 'frame restyling the bottom shape'),
]


def line(label, r, base):
    return (f'  {label:34} {r["median"]:7.2f} ms   {r["median"] / base:6.2f} × bare'
            f'   (p90 {r["p90"]:.2f}, min {r["min"]:.2f})   {r["median"] / (1000 / 60) * 100:3.0f} % of a 60 Hz frame')


def main():
    print(f'redraw in the program (Qt WebEngine on Xvfb), median ms of {RUNS} runs', flush=True)
    for size, fixture in SIZES:
        picture = os.path.join(FIXTURES, fixture)
        if not os.path.exists(picture):
            raise SystemExit(f'{picture} not found (set QUORVANE_FIXTURES)')
        with Desktop(screen=size) as desk:
            # display sets the root window's picture and answers 1 even then, as bench/output knows.
            subprocess.run(['display', '-window', 'root', picture], env=desk.env, timeout=120)
            app = desk.start_program()
            page = app.page
            wait_for(app.viewable, 30, what='the window on screen')
            if WILL_READ:
                page.evaluate("document.getElementById('canvas').getContext('2d',"
                              f" {{ willReadFrequently: {'true' if WILL_READ == '1' else 'false'} }}) !== null")
            capture_into_editor(page, timeout=120)
            page.evaluate(DRIVER)
            got = page.evaluate('window.__redrawBench.size()')
            if got != [int(v) for v in size.split('x')]:
                raise RuntimeError(f'the editor shows a {got} picture, not {size}')
            attrs = page.evaluate('window.__redrawBench.attributes()')
            bare = page.evaluate(f'window.__redrawBench.fullRedraw({RUNS})')
            bare_draw = page.evaluate(f'window.__redrawBench.drawGesture({RUNS})')
            counts = page.evaluate('window.__redrawBench.buildDocument()')
            results = {name: page.evaluate(f'window.__redrawBench.{name}({RUNS})') for name, _ in ROWS}
        base = bare['median']
        kinds = ', '.join(f'{n} {k}' for k, n in sorted(counts.items()))
        print(f'== {size} (canvas willReadFrequently: {attrs.get("willReadFrequently")}); shapes: {kinds}')
        print(line('whole redraw, bare picture', bare, base))
        print(line('frame drawing a rectangle, bare', bare_draw, base))
        for name, label in ROWS:
            print(line(label, results[name], base), flush=True)


if __name__ == '__main__':
    main()
