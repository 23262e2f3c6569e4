"""What the user waits for when a capture is asked for from outside the window, in the real
program hidden in the tray on a virtual desktop: the capture key (Ctrl+Shift+S through the X
server) and `quorvane --capture` run as a desktop's key binding would, each until the mode
chooser is on the screen. The two take turns; medians over the runs. Prints figures; never
fails on a clock.

    python3 bench/capture/capture_key_bench.py BUILD_DIR [RUNS]
"""
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'system'))
from harness import Desktop, wait_for  # noqa: E402

# The page notes the wall-clock time the mode chooser shows, however briefly.
WATCH = '''(() => {
  const modal = document.getElementById('captureModeModal');
  window.__shownAt = null;
  new MutationObserver(() => {
    if (!modal.classList.contains('hidden') && window.__shownAt === null) window.__shownAt = Date.now();
  }).observe(modal, { attributes: true, attributeFilter: ['class'] });
  return true;
})()'''
CANCEL = "document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))"


def one(desk, app, ask):
    page = app.page
    page.evaluate('window.__shownAt = null')
    page.settle('App.HideToTray()')
    wait_for(lambda: not app.viewable(), 10, what='the window in the tray')
    time.sleep(0.3)
    started = time.time() * 1000
    ask()
    shown = wait_for(lambda: page.evaluate('window.__shownAt'), 20, 0.01, 'the mode chooser')
    page.evaluate(CANCEL)
    wait_for(lambda: page.evaluate("document.getElementById('captureModeModal').classList.contains('hidden')"),
             10, 0.05, 'the chooser closed')
    wait_for(app.viewable, 10, what='the window back')
    return shown - started


def main():
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    os.environ.setdefault('QUORVANE_BUILD_DIR', os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build'))
    with Desktop(screen='1920x1080') as desk:
        app = desk.start_program()
        wait_for(app.viewable, 30, what='the window')
        wait_for(lambda: app.page.evaluate("document.body.dataset.ready === 'true'"), 30, 0.1, 'the page')
        app.page.evaluate(WATCH)
        program = desk.program_copy('quorvane')
        ways = {
            'capture key (Ctrl+Shift+S)': lambda: desk.xdotool('key', 'ctrl+shift+s'),
            'quorvane --capture': lambda: subprocess.run(desk.as_user([program, '--capture']), env=desk.env,
                                                        check=True, timeout=30),
        }
        times = {name: [] for name in ways}
        for name, ask in ways.items():  # one unmeasured turn each
            one(desk, app, ask)
        for _ in range(runs):
            for name, ask in ways.items():
                times[name].append(one(desk, app, ask))
        key = statistics.median(times['capture key (Ctrl+Shift+S)'])
        print(f'capture asked for from outside, window in the tray, until the mode chooser shows; median ms over {runs} runs')
        for name, values in times.items():
            median = statistics.median(values)
            print(f'  {name:30} {median:7.1f} ms   {median / key:.2f} × the key   (min {min(values):.0f}, max {max(values):.0f})')


if __name__ == '__main__':
    main()
