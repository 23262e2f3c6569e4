"""CaptureMonitor(0) on a Wayland compositor (headless sway, the test rig) against `grim` writing
a PNG of the same output, in the same run, at 1920×1080 and 3840×2160. Ours is timed from the
page, the way the capture flow calls it with the window hidden in the tray: the call and its
answer (pixels through the compositor's screen copy, PNG, base64, the bridge); grim is a whole
process as a user runs it. The output shows the desktop fixture picture (or the rig's pattern
when the fixtures are missing). Prints medians and the ratio; never fails on a clock.

    python3 bench/capture/wayland_capture_bench.py BUILD_DIR [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(REPO, 'tests', 'system'))

TIMED_CALL = '''(async () => {
  const t0 = performance.now();
  const text = await App.CaptureMonitor(0);
  return [performance.now() - t0, text.length];
})()'''


def fixture_for(mode):
    folder = os.environ.get('QUORVANE_FIXTURES') or os.path.join(REPO, '..', 'shared', 'fixtures')
    path = os.path.join(folder, {'1920x1080': 'screen1080.png', '3840x2160': 'screen2160.png'}[mode])
    return path if os.path.isfile(path) else None


def show_picture(sway, path):
    """The rig's known window, full screen, showing the picture at `path` (the pattern when None)."""
    from harness import wait_for
    from wayland_rig import helper
    env = dict(sway.env, QT_QPA_PLATFORM='wayland', QT_WAYLAND_DISABLE_WINDOWDECORATION='1')
    args = [sway.for_user(helper('quorvane_pattern_window')), '--app-id', 'bench-picture'] + (['--image', path] if path else [])
    log = os.path.join(sway.tmp, 'picture.out')
    with open(log, 'wb') as out:
        p = subprocess.Popen(sway.as_user(args), env=env, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    sway.procs.append(p)
    view = wait_for(lambda: next((v for v in sway.windows() if v['app_id'] == 'bench-picture'), None), 30, 0.05,
                    'the picture window')
    sway.swaymsg(f"[con_id={view['id']}] fullscreen enable")
    width, height = sway.outputs()[0]['mode']

    def painted():
        with open(log) as f:
            return f'paint {width} {height} ' in f.read()
    wait_for(painted, 30, 0.1, 'the picture at full size')
    time.sleep(0.5)  # the compositor's next frames


def measure(mode, runs):
    from wayland_rig import Sway
    with Sway(outputs=[(mode, 1)]) as sway:
        picture = fixture_for(mode)
        if not picture:
            print(f'  ({mode}: fixture picture not found, measuring the rig\'s pattern)')
        show_picture(sway, picture)
        app = sway.start_program()
        page = app.page
        page.evaluate('App.PrepareCapture()')  # hidden in the tray, as before every capture
        out = os.path.join(sway.runtime, 'grim.png')  # a folder the user may write
        grim = ['grim', '-o', sway.outputs()[0]['name'], out]
        sway.run(*grim)  # one unmeasured run each: programs and libraries in memory
        page.evaluate(TIMED_CALL)
        ours, theirs = [], []
        for _ in range(runs):
            elapsed, _length = page.evaluate(TIMED_CALL)
            ours.append(elapsed)
            t0 = time.perf_counter()
            sway.run(*grim)
            theirs.append((time.perf_counter() - t0) * 1000)
        a, b = statistics.median(ours), statistics.median(theirs)
        print(f'  CaptureMonitor(0) from the page {a:8.1f} ms   (min {min(ours):.1f}, max {max(ours):.1f}; {runs} runs, medians)')
        print(f'  grim -o OUTPUT FILE.png         {b:8.1f} ms   (min {min(theirs):.1f}, max {max(theirs):.1f})')
        print(f'  quorvane / grim = {a / b:.2f} (target <= 0.50)')


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build')
    os.environ.setdefault('QUORVANE_BUILD_DIR', build)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    for mode in ('1920x1080', '3840x2160'):
        print(f'== Wayland capture (headless sway, screen copy), {mode}')
        try:
            measure(mode, runs)
        except unittest.SkipTest as e:
            print(f'  (skipped: {e})')


if __name__ == '__main__':
    main()
