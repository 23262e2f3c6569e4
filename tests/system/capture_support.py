"""Helpers for the capture system tests: a known picture on the root window, the X server's
own pixels, a small PNG reader, and a desktop of two displays (Xephyr with two screens
joined by Xinerama inside Xvfb, since Xvfb alone keeps one monitor)."""
import base64
import contextlib
import os
import struct
import subprocess

from harness import Desktop, wait_for


def paint_root(desk, width, height, seed=7):
    """Paints a deterministic, busy picture on the root window; returns its RGB bytes."""
    path = os.path.join(desk.tmp, f'pattern-{width}x{height}.png')
    subprocess.run(['convert', '-seed', str(seed), '-size', f'{width}x{height}', 'plasma:fractal',
                    '-fill', '#ff00ff', '-draw', f'rectangle 0,0 {width // 10},{height // 10}', '-depth', '8',
                    'PNG24:' + path],
                   check=True, timeout=120)
    # display sets the root window's background and exits with status 1 all the same.
    subprocess.run(['display', '-window', 'root', path], env=desk.env, timeout=60)
    return rgb_of_file(path)


def rgb_of_file(path):
    return subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], capture_output=True, check=True,
                          timeout=60).stdout


def server_pixels(desk, x, y, w, h):
    """RGB bytes of a root-window rectangle as the X server holds them."""
    return subprocess.run(['import', '-window', 'root', '-crop', f'{w}x{h}+{x}+{y}', '+repage', '-depth', '8',
                           'rgb:-'], env=desk.env, capture_output=True, check=True, timeout=60).stdout


def decode_png(data, tmpdir):
    """(width, height, colour type, RGB bytes) of a PNG; ImageMagick reads the pixels."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'PNG signature'
    length, kind = struct.unpack('>I4s', data[8:16])
    assert kind == b'IHDR' and length == 13
    w, h, depth, ctype = struct.unpack('>IIBB', data[16:26])
    assert depth == 8
    path = os.path.join(tmpdir, 'capture.png')
    with open(path, 'wb') as f:
        f.write(data)
    return w, h, ctype, rgb_of_file(path)


def decode_capture(text, tmpdir):
    """The picture of capture image text (strict base64 of a PNG)."""
    return decode_png(base64.b64decode(text, validate=True), tmpdir)


class TwoDisplayDesktop(Desktop):
    """1920×1080 at (0,0) and 1280×1024 at (1920,0), with Openbox, in a nested Xephyr."""

    HEADS = [(0, 0, 1920, 1080), (1920, 0, 1280, 1024)]

    def __init__(self):
        super().__init__(screen='3300x1200', window_manager=False)

    def _start(self):
        super()._start()
        first, last = (int(x) for x in os.environ.get('QUORVANE_TEST_DISPLAYS', '300-399').split('-'))
        for n in range(first, last + 1):
            if os.path.exists(f'/tmp/.X{n}-lock') or os.path.exists(f'/tmp/.X11-unix/X{n}'):
                continue
            xephyr = self._spawn(['Xephyr', f':{n}', '-screen', '1920x1080', '-screen', '1280x1024', '+xinerama',
                                  '-nolisten', 'tcp', '-noreset'], log=os.path.join(self.tmp, 'xephyr.log'))
            if self._claimed(xephyr, n):
                self.env['DISPLAY'] = self.display = f':{n}'
                break
        else:
            raise RuntimeError('no free X display for Xephyr')
        wait_for(lambda: self.run('xdpyinfo', check=False).returncode == 0, 30, 0.1, 'Xephyr')
        self._start_window_manager()


def capture_into_editor(page, timeout=30):
    """Takes the whole display into the editor the way a user does: the capture button, then
    the whole-display mode; returns once the page says the picture is ready."""
    page.evaluate("document.getElementById('captureBtn').click()")
    wait_for(lambda: page.evaluate(
        "!document.getElementById('captureModeModal').classList.contains('hidden')"), timeout, 0.1,
        'the mode chooser')
    page.evaluate("document.getElementById('modeFullBtn').click()")
    wait_for(lambda: page.evaluate("document.getElementById('toast').textContent") == 'Снимок готов',
             timeout, 0.1, 'the capture in the editor')


@contextlib.contextmanager
def program_over_picture(size, picture):
    """The program on a virtual desktop of `size` ("1920x1080") whose screen shows the PNG file
    `picture`, its window on the screen: yields the desktop and the program."""
    if not os.path.exists(picture):
        raise SystemExit(f'{picture} not found (set QUORVANE_FIXTURES)')
    with Desktop(screen=size) as desk:
        # display sets the root window's picture and ends with status 1 even so.
        subprocess.run(['display', '-window', 'root', picture], env=desk.env, timeout=120)
        app = desk.start_program()
        wait_for(app.viewable, 30, what='the window on screen')
        yield desk, app
