"""What the program holds in memory at rest, as the proportional set size (PSS) summed over its
whole process tree (the host and the web engine's zygotes, GPU and page processes), run as an
ordinary user with the web engine's sandbox on, on a virtual desktop with a tray: shown idle,
hidden in the tray, after 20 captures, and after a 3840×2160 capture annotated with 24 shapes
and copied five times (just hidden and 20 s later). In the same run, a tray program without a
web engine (the floor of a tray tool). Prints figures; never fails on a clock or a size."""
import contextlib
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'system'))
from capture_support import capture_into_editor  # noqa: E402
from harness import Desktop, build_dir, descendants, throwaway_user, wait_for  # noqa: E402
from hotkey_tray_desktop import TrayHost  # noqa: E402

FIXTURES = os.environ.get('QUORVANE_FIXTURES', os.path.join(HERE, '..', '..', '..', 'shared', 'fixtures'))
SETTLE = float(os.environ.get('QUORVANE_MEMORY_SETTLE', '5'))
LATER = float(os.environ.get('QUORVANE_MEMORY_LATER', '20'))
TOAST = "document.getElementById('toast').textContent"


def pss_kib(pid):
    """PSS of `pid` and every process below it, in KiB."""
    total = 0
    for p in [pid, *descendants(pid)]:
        with contextlib.suppress(OSError):
            with open(f'/proc/{p}/smaps_rollup') as f:
                for line in f:
                    if line.startswith('Pss:'):
                        total += int(line.split()[1])
                        break
    return total


def settled(pid):
    time.sleep(SETTLE)
    return pss_kib(pid) / 1024


def row(what, mb, floor):
    print(f'  {what:52} {mb:7.1f} MB   {mb / floor:5.1f} × the tray floor', flush=True)


def hide(page, app):
    page.settle('App.HideToTray()')
    wait_for(lambda: not app.viewable(), 10, 0.05, 'the window in the tray')


def annotate(page, shapes=24):
    left, top, width, height = page.evaluate(
        "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
        " return [r.left, r.top, r.width, r.height]; })()")
    tools = ['rect', 'arrow', 'ellipse', 'line', 'marker', 'blur']
    for i in range(shapes):
        page.evaluate(f"document.querySelector('.tool[data-tool={tools[i % len(tools)]}]').click()")
        a = (left + width * ((i % 6) / 6 + 0.02), top + height * ((i // 6) / 4 + 0.03))
        b = (a[0] + width * 0.1, a[1] + height * 0.15)
        page.call('Input.dispatchMouseEvent', type='mousePressed', x=a[0], y=a[1], button='left', buttons=1,
                  clickCount=1)
        page.call('Input.dispatchMouseEvent', type='mouseMoved', x=b[0], y=b[1], button='left', buttons=1)
        page.call('Input.dispatchMouseEvent', type='mouseReleased', x=b[0], y=b[1], button='left', buttons=0,
                  clickCount=1)


def copy(page):
    page.evaluate(f"{TOAST.split('.textContent')[0]}.textContent = ''")
    page.evaluate("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'c', code: 'KeyC', ctrlKey: true,"
                  " bubbles: true, cancelable: true }))")
    wait_for(lambda: page.evaluate(TOAST).startswith('Скопировано'), 60, 0.05, 'the copy')


def floor_mb(desk):
    exe = os.path.join(build_dir(), 'bench', 'tray_floor')
    proc = desk._spawn(desk.as_user([exe]), env=desk.env, log=os.path.join(desk.tmp, 'tray_floor.log'))
    try:
        return settled(proc.pid)
    finally:
        proc.terminate()
        proc.wait(10)


def measure(size, fixture, user, floor=None):
    with Desktop(screen=size, user=user) as desk:
        TrayHost(desk)
        if fixture:
            subprocess.run(['display', '-window', 'root', fixture], env=desk.env, timeout=120)
        floor = floor or floor_mb(desk)
        app = desk.start_program()
        page = app.page
        wait_for(app.viewable, 60, what='the window on screen')
        wait_for(lambda: page.evaluate('document.getAnimations().length') == 0, 30, what='the page at rest')
        pid = app.proc.pid
        if not fixture:
            row('tray floor (QSystemTrayIcon, no web engine)', floor, floor)
            row('shown, idle', settled(pid), floor)
            hide(page, app)
            row('hidden in the tray, idle', settled(pid), floor)
            page.settle('App.ShowMainWindow()')
            for _ in range(20):
                capture_into_editor(page, timeout=120)
            hide(page, app)
            row('hidden after 20 captures', settled(pid), floor)
        else:
            capture_into_editor(page, timeout=120)
            annotate(page)
            for _ in range(5):
                copy(page)
            hide(page, app)
            row('hidden just after a 4K capture, 24 shapes, 5 copies', pss_kib(pid) / 1024, floor)
            time.sleep(LATER)
            row(f'the same {LATER:.0f} s later', pss_kib(pid) / 1024, floor)
        return floor


def main():
    print('memory at rest: PSS of the whole process tree, as an ordinary user, sandbox on')
    picture = os.path.join(FIXTURES, 'screen2160.png')
    if not os.path.exists(picture):
        raise SystemExit(f'{picture} not found (set QUORVANE_FIXTURES)')
    with contextlib.ExitStack() as stack:
        user = stack.enter_context(throwaway_user()) if os.geteuid() == 0 else None
        print('== 1920x1080')
        floor = measure('1920x1080', None, user)
        print('== 3840x2160')
        measure('3840x2160', picture, user, floor)


if __name__ == '__main__':
    main()
