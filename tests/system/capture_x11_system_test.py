"""The X11 capture paths on unusual desktops: region mode on a scaled desktop, a 16-bit server
after a larger capture, and monitors that reach past the root window."""
import os
import unittest

from capture_support import TwoDisplayDesktop, decode_capture, paint_root, server_pixels
from harness import Desktop, wait_for


def ok(result):
    status, value = result
    if status != 'ok':
        raise AssertionError(f'host call rejected: {value}')
    return value


def set_dpi(desk, dpi):
    """Loads an Xft.dpi resource the way a desktop's settings do; Qt scales by dpi / 96."""
    path = os.path.join(desk.tmp, 'Xresources')
    with open(path, 'w') as f:
        f.write(f'Xft.dpi: {dpi}\n')
    desk.run('xrdb', '-merge', path)


def add_monitor(desk, name, x, y, w, h):
    """A RandR monitor of its own over any part of the screen (or past it)."""
    desk.run('xrandr', '--setmonitor', name, f'{w}/{w // 4}x{h}/{h // 4}+{x}+{y}', 'none')


def monitor_index(page, x, y, w, h):
    monitors = ok(page.settle('App.ListMonitors()'))
    found = [m['index'] for m in monitors if (m['x'], m['y'], m['width'], m['height']) == (x, y, w, h)]
    if len(found) != 1:
        raise AssertionError(f'monitor {w}x{h}+{x}+{y} not listed once: {monitors}')
    return found[0]


def crop(rgb, stride_px, x, y, w, h):
    """RGB bytes of a rectangle of a picture `stride_px` pixels wide."""
    return b''.join(rgb[((y + r) * stride_px + x) * 3:((y + r) * stride_px + x + w) * 3] for r in range(h))


class ScaledRegionMode(unittest.TestCase):
    """The window covers exactly the display, in the server's pixels, whatever Qt's scale."""

    def window_rect(self, desk, wid):
        g = desk.geometry(wid)
        return (g['x'], g['y'], g['width'], g['height'])

    def test_one_display_at_each_scale(self):
        for dpi in (96, 144, 192):
            with self.subTest(scale=dpi / 96), Desktop(screen='1920x1080') as desk:
                set_dpi(desk, dpi)
                app = desk.start_program()
                page = app.page
                wid = app.window()
                wait_for(app.viewable, 20, what='the window on screen')
                before = self.window_rect(desk, wid)
                ok(page.settle('App.EnterRegionMode(0)'))
                try:
                    wait_for(lambda: self.window_rect(desk, wid) == (0, 0, 1920, 1080), 10, 0.1,
                             'the window over the display')
                except TimeoutError:
                    self.fail(f'window at {self.window_rect(desk, wid)}, not over the display')
                ok(page.settle('App.ExitRegionMode()'))
                wait_for(lambda: self.window_rect(desk, wid) == before, 10, 0.1, 'the window back in place')

    def test_second_display_at_scale_2(self):
        with TwoDisplayDesktop() as desk:
            set_dpi(desk, 192)
            app = desk.start_program()
            page = app.page
            wid = app.window()
            wait_for(app.viewable, 20, what='the window on screen')
            before = self.window_rect(desk, wid)
            for index, rect in ((1, (1920, 0, 1280, 1024)), (0, (0, 0, 1920, 1080))):
                with self.subTest(display=index):
                    ok(page.settle(f'App.EnterRegionMode({index})'))
                    try:
                        wait_for(lambda: self.window_rect(desk, wid) == rect, 10, 0.1, 'the window over the display')
                    except TimeoutError:
                        self.fail(f'window at {self.window_rect(desk, wid)}, not {rect}')
                    ok(page.settle('App.ExitRegionMode()'))
                    # Back where it was, with its size (the minimum lifted for the small display
                    # is in force again).
                    wait_for(lambda: self.window_rect(desk, wid) == before, 10, 0.1, 'the window back in place')


class SixteenBitServer(unittest.TestCase):
    """Rows of a 16-bit picture of odd width are padded by the server; a kept shared-memory
    segment from a larger capture must be read with the padded row length."""

    def test_odd_widths_after_a_larger_capture(self):
        with Desktop(screen='1920x1080x16') as desk:
            paint_root(desk, 1920, 1080, seed=13)
            app = desk.start_program()
            page = app.page
            wait_for(app.viewable, 20, what='the window on screen')
            # Monitors of odd widths at odd places, added before the program lists them.
            sizes = [(997, 101, 37, 600), (999, 400, 3, 777), (1001, 13, 301, 779)]
            for w, x, y, h in sizes:
                add_monitor(desk, f'odd{w}', x, y, w, h)
            ok(page.settle('App.PrepareCapture()'))
            whole_index = monitor_index(page, 0, 0, 1920, 1080)
            # The whole screen first: the shared memory kept afterwards is larger than any later grab.
            w, h, _, whole = decode_capture(ok(page.settle(f'App.CaptureMonitor({whole_index})')), desk.tmp)
            self.assertEqual((w, h), (1920, 1080))
            # Each 16-bit colour stretched to 8 bits may round differently here and in ImageMagick,
            # so the X server's own pixels are compared with a tolerance of one step.
            live = server_pixels(desk, 0, 0, 1920, 1080)
            self.assertLessEqual(max(abs(a - b) for a, b in zip(whole, live)), 8, 'the whole screen as the server has it')
            for w, x, y, h in sizes:
                with self.subTest(width=w):
                    index = monitor_index(page, x, y, w, h)
                    cw, ch, _, part = decode_capture(ok(page.settle(f'App.CaptureMonitor({index})')), desk.tmp)
                    self.assertEqual((cw, ch), (w, h))
                    want = crop(whole, 1920, x, y, w, h)
                    wrong = next((i // 3 for i in range(0, len(want), 3) if part[i:i + 3] != want[i:i + 3]), None)
                    self.assertIsNone(wrong, f'first wrong pixel at {None if wrong is None else (wrong % w, wrong // w)} (sheared rows)')
            ok(page.settle('App.ShowMainWindow()'))


class MonitorsPastTheRoot(unittest.TestCase):
    """Monitors partly off the root window, or left of and above it, capture with black where
    the root window has no pixels."""

    def test_capture_reads_black_outside_the_root_window(self):
        with Desktop(screen='1920x1080') as desk:
            pattern = paint_root(desk, 1920, 1080, seed=17)
            # (name, x, y, width, height)
            cases = [('pastcorner', 1600, 700, 800, 600), ('negative', -100, -50, 400, 300),
                     ('leftonly', -333, 200, 500, 101)]
            for name, x, y, w, h in cases:
                add_monitor(desk, name, x, y, w, h)
            app = desk.start_program()
            page = app.page
            wait_for(app.viewable, 20, what='the window on screen')
            ok(page.settle('App.PrepareCapture()'))
            for name, x, y, w, h in cases:
                with self.subTest(name):
                    index = monitor_index(page, x, y, w, h)
                    cw, ch, _, pixels = decode_capture(ok(page.settle(f'App.CaptureMonitor({index})')), desk.tmp)
                    self.assertEqual((cw, ch), (w, h))
                    want = bytearray(w * h * 3)  # black
                    left, top, right, bottom = max(x, 0), max(y, 0), min(x + w, 1920), min(y + h, 1080)
                    for row in range(top, bottom):
                        at = ((row - y) * w + (left - x)) * 3
                        want[at:at + (right - left) * 3] = pattern[(row * 1920 + left) * 3:(row * 1920 + right) * 3]
                    self.assertTrue(pixels == bytes(want), 'the root window inside, black outside')
            ok(page.settle('App.ShowMainWindow()'))


if __name__ == '__main__':
    unittest.main()
