"""CaptureMonitor(0) through the desktop's screenshot portal on headless GNOME and KDE Plasma (the
test rigs), from the page with the window hidden as before every capture, beside the desktop's
own screenshot call in the same run (GNOME Shell's Screenshot, KWin's ScreenShot2). Captures are
spaced out, so that each is a portal call of its own rather than a share of the one before. On
KDE also as an installed copy, which KWin serves its screenshots directly. Prints medians and
the ratio; never fails on a clock.

    python3 bench/capture/portal_capture_bench.py BUILD_DIR [RUNS]
"""
import os
import statistics
import sys
import time
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(REPO, 'tests', 'system'))

# CaptureMonitor(0) timed in the page, as on sway.
from wayland_capture_bench import TIMED_CALL  # noqa: E402


def measure(name, desktop, runs):
    from harness import wait_for
    with desktop as d:
        d.native_window()
        app = d.start_program()
        page = app.page
        page.settle('App.ListMonitors()')
        page.settle('App.PrepareCapture()')
        wait_for(lambda: not any(w['pid'] == app.proc.pid and w.get('visible', True) for w in d.windows()), 10, 0.1,
                 'the window hidden')
        d.reference()
        page.evaluate(TIMED_CALL)  # one unmeasured run each
        ours, theirs = [], []
        for _ in range(runs):
            time.sleep(0.4)  # past the time captures share one portal call
            elapsed, _ = page.evaluate(TIMED_CALL)
            ours.append(elapsed)
            t0 = time.perf_counter()
            d.reference()
            theirs.append((time.perf_counter() - t0) * 1000)
        a, b = statistics.median(ours), statistics.median(theirs)
        print(f'  CaptureMonitor(0) from the page {a:8.1f} ms   (min {min(ours):.1f}, max {max(ours):.1f}; {runs} runs, medians)')
        print(f'  {name + " own screenshot":31} {b:8.1f} ms   (min {min(theirs):.1f}, max {max(theirs):.1f})')
        print(f'  quorvane / {name} = {a / b:.2f}')


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build')
    os.environ.setdefault('QUORVANE_BUILD_DIR', build)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    # An installed copy on KDE takes its shots from KWin itself instead of the portal.
    for way, name, make in (
            ('portal', 'GNOME Shell', lambda: __import__('gnome_rig').Gnome(size=(1920, 1080))),
            ('portal', 'KWin', lambda: __import__('kde_rig').Kde(size=(1920, 1080))),
            ('KWin itself (installed copy)', 'KWin', lambda: __import__('kde_rig').Kde(size=(1920, 1080), installed=True))):
        print(f'== {way} capture, {name}, 1920x1080')
        try:
            measure(name, make(), runs)
        except unittest.SkipTest as e:
            print(f'  (skipped: {e})')


if __name__ == '__main__':
    main()
