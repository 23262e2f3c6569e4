"""Screen capture on a real X server with Openbox: the pixels, the program kept out of the
shot, two displays, and one capture through the page as a user makes it."""
import time
import unittest

from capture_support import TwoDisplayDesktop, decode_capture, paint_root, server_pixels
from harness import Desktop, wait_for

LABEL_1080 = 'Экран 1 — 1920×1080 @ (0,0)'


def ok(result):
    status, value = result
    if status != 'ok':
        raise AssertionError(f'host call rejected: {value}')
    return value


class OneDisplay(unittest.TestCase):
    def test_capture_is_the_servers_pixels_without_the_program(self):
        with Desktop(screen='1920x1080') as desk:
            pattern = paint_root(desk, 1920, 1080)
            app = desk.start_program()
            page = app.page
            wait_for(app.viewable, 20, what='the window on screen')

            monitors = ok(page.settle('App.ListMonitors()'))
            self.assertEqual(monitors, [{'index': 0, 'x': 0, 'y': 0, 'width': 1920, 'height': 1080,
                                         'label': LABEL_1080}])

            # The active window is the program's own, frameless: its picture is its rectangle.
            wid = app.window()
            active = int(wid, 0) if isinstance(wid, str) else int(wid)
            wait_for(lambda: f'{active:#x}' in desk.run('xprop', '-root', '_NET_ACTIVE_WINDOW').stdout, 10, 0.1,
                     'the window active')
            # Compare only once the page has started and painted its first frames.
            wait_for(lambda: page.evaluate('document.body.dataset.ready') == 'true', 20, 0.1, 'the page started')
            time.sleep(1.5)
            g = desk.geometry(wid)
            w, h, _, pixels = decode_capture(ok(page.settle('App.CaptureActiveWindow()')), desk.tmp)
            self.assertEqual((w, h), (g['width'], g['height']))
            # The page is live (caret, hover), so a few pixels may change between the two reads.
            live = server_pixels(desk, g['x'], g['y'], w, h)
            same = sum(pixels[i:i + 3] == live[i:i + 3] for i in range(0, len(live), 3))
            self.assertGreater(same / (w * h), 0.99, "the window's own pixels")

            ok(page.settle('App.PrepareCapture()'))
            self.assertFalse(app.viewable(), 'the window is off the screen after PrepareCapture')
            text = ok(page.settle('App.CaptureMonitor(0)'))
            w, h, ctype, pixels = decode_capture(text, desk.tmp)
            self.assertEqual((w, h, ctype), (1920, 1080, 2))
            self.assertTrue(pixels == server_pixels(desk, 0, 0, 1920, 1080), "exactly the X server's pixels")
            self.assertTrue(pixels == pattern, 'only the painted desktop: no window of the program')

            self.assertEqual(page.settle('App.CaptureMonitor(1)'), ('rejected', 'invalid monitor index 1 (0..0)'))
            ok(page.settle('App.ShowMainWindow()'))
            wait_for(app.viewable, 10, what='the window back')

    def test_capture_button_whole_display_into_the_editor(self):
        with Desktop(screen='1920x1080') as desk:
            pattern = paint_root(desk, 1920, 1080, seed=11)
            app = desk.start_program()
            page = app.page
            wait_for(app.viewable, 20, what='the window on screen')

            page.evaluate("document.getElementById('captureBtn').click()")
            wait_for(lambda: page.evaluate(
                "!document.getElementById('captureModeModal').classList.contains('hidden')"), 20, 0.1,
                'the mode chooser')
            page.evaluate("document.getElementById('modeFullBtn').click()")
            wait_for(lambda: page.evaluate("document.getElementById('toast').textContent") == 'Снимок готов',
                     20, 0.1, 'the capture in the editor')
            self.assertEqual(page.evaluate("(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()"), [1920, 1080])
            wait_for(app.viewable, 10, what='the window back')

            # A grid of points over the whole picture, including where the window stood.
            points = [(x, y) for x in range(7, 1920, 191) for y in range(5, 1080, 107)]
            seen = page.evaluate(
                "(() => { const g = document.getElementById('canvas').getContext('2d'); return %s.map(([x, y]) =>"
                " Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3))); })()" % [list(p) for p in points])
            want = [list(pattern[(y * 1920 + x) * 3:(y * 1920 + x) * 3 + 3]) for x, y in points]
            self.assertEqual(seen, want)


class TwoDisplays(unittest.TestCase):
    def test_both_displays_listed_captured_and_covered(self):
        with TwoDisplayDesktop() as desk:
            paint_root(desk, 3200, 1080, seed=3)
            app = desk.start_program()
            page = app.page
            wid = app.window()
            wait_for(app.viewable, 20, what='the window on screen')

            monitors = ok(page.settle('App.ListMonitors()'))
            self.assertEqual([(m['index'], m['x'], m['y'], m['width'], m['height'], m['label']) for m in monitors], [
                (0, 0, 0, 1920, 1080, LABEL_1080),
                (1, 1920, 0, 1280, 1024, 'Экран 2 — 1280×1024 @ (1920,0)'),
            ])

            w, h, _, pixels = decode_capture(ok(page.settle('App.CaptureMonitor(1)')), desk.tmp)
            self.assertEqual((w, h), (1280, 1024))
            self.assertTrue(pixels == server_pixels(desk, 1920, 0, 1280, 1024), "the second head's pixels")

            self.assertEqual(page.settle('App.EnterRegionMode(2)'), ('rejected', 'экран 2 вне диапазона'))

            def geometry():
                g = desk.geometry(wid)
                return (g['x'], g['y'], g['width'], g['height'])

            def state():
                return desk.prop(wid, '_NET_WM_STATE')

            for maximised in (False, True):
                with self.subTest(maximised=maximised):
                    if maximised:
                        page.evaluate('hostShell.toggleMaximise()')
                        wait_for(lambda: 'MAXIMIZED_VERT' in state(), 10, 0.1, 'the window maximised')
                    before = wait_for(lambda: geometry(), 5)
                    ok(page.settle('App.EnterRegionMode(1)'))
                    wait_for(lambda: geometry() == (1920, 0, 1280, 1024), 10, 0.1, 'the window over display 2')
                    self.assertIn('_NET_WM_STATE_ABOVE', state())
                    ok(page.settle('App.ExitRegionMode()'))
                    wait_for(lambda: geometry() == before, 10, 0.1, 'the window back in place')
                    self.assertNotIn('_NET_WM_STATE_ABOVE', state())
                    self.assertEqual('MAXIMIZED_VERT' in state(), maximised)

            with self.subTest('from hidden'):
                page.evaluate('hostShell.toggleMaximise()')
                wait_for(lambda: 'MAXIMIZED_VERT' not in state(), 10, 0.1, 'the window restored')
                ok(page.settle('App.HideToTray()'))
                wait_for(lambda: not app.viewable(), 10, 0.1, 'the window hidden')
                ok(page.settle('App.EnterRegionMode(1)'))
                wait_for(lambda: app.viewable() and geometry() == (1920, 0, 1280, 1024), 10, 0.1,
                         'the hidden window shown over display 2')
                ok(page.settle('App.ExitRegionMode()'))
                wait_for(lambda: 'ABOVE' not in state(), 10, 0.1, 'no longer on top')

    def test_picker_then_a_region_of_the_second_display(self):
        with TwoDisplayDesktop() as desk:
            pattern = paint_root(desk, 3200, 1080, seed=5)
            app = desk.start_program()
            page = app.page
            wid = app.window()
            wait_for(app.viewable, 20, what='the window on screen')
            before = desk.geometry(wid)

            page.evaluate("document.getElementById('captureBtn').click()")
            wait_for(lambda: page.evaluate(
                "!document.getElementById('monitorModal').classList.contains('hidden')"), 30, 0.1, 'the picker')
            self.assertEqual(page.evaluate("document.querySelectorAll('#monitorList img.monitor-thumb').length"), 2)
            page.evaluate("document.querySelectorAll('#monitorList .monitor-item')[1]"
                          ".querySelectorAll('.monitor-act')[1].click()")
            wait_for(lambda: desk.geometry(wid)['x'] == 1920, 20, 0.1, 'the window over display 2')
            wait_for(lambda: page.evaluate(
                "!document.getElementById('regionOverlay').classList.contains('hidden')"), 10, 0.1, 'the overlay')
            wait_for(lambda: page.evaluate("document.getElementById('regionCanvas').width") == 1280, 10, 0.1,
                     'the overlay laid out over the display')

            desk.xdotool('mousemove', '2100', '200')
            desk.xdotool('mousedown', '1')
            desk.xdotool('mousemove', '2300', '350')
            desk.xdotool('mousemove', '2400', '400')
            desk.xdotool('mouseup', '1')
            wait_for(lambda: page.evaluate("document.getElementById('toast').textContent") == 'Снимок готов',
                     30, 0.1, 'the region in the editor')
            self.assertEqual(page.evaluate(
                "(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()"), [300, 200])
            # The cut-out starts at (2100, 200) of the virtual screen: display 2's (180, 200).
            points = [(x, y) for x in range(0, 300, 37) for y in range(0, 200, 29)]
            seen = page.evaluate(
                "(() => { const g = document.getElementById('canvas').getContext('2d'); return %s.map(([x, y]) =>"
                " Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3))); })()" % [list(p) for p in points])
            want = [list(pattern[((200 + y) * 3200 + 2100 + x) * 3:((200 + y) * 3200 + 2100 + x) * 3 + 3])
                    for x, y in points]
            self.assertEqual(seen, want)
            wait_for(lambda: desk.geometry(wid) == before, 10, 0.1, 'the window back in place')


if __name__ == '__main__':
    unittest.main()
