"""The screenshot portal as the program's way to the screen, on headless sway with the portal's
wlr backend (wayland_rig.py, portal=True): the program run as an X client inside the Wayland
session (QT_QPA_PLATFORM=xcb, through XWayland, whose own pictures of the Wayland windows are
black) captures the compositor's real pixels through the portal, one portal call for the run,
and leaves no portal file behind."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import run_tests, wait_for  # noqa: E402
from desktop_flows import capture  # noqa: E402
from wayland_rig import WLR_PORTAL_FILE, Sway, mismatches, need_sway  # noqa: E402


class XClientInWayland(unittest.TestCase):
    """An X client in a Wayland session: its capture of the output is grim's picture of it
    (the known window, a Wayland client XWayland cannot see), never black; the portal's file is
    gone afterwards."""

    def setUp(self):
        need_sway()

    def test_captures_through_the_portal(self):
        with Sway(outputs=[('1920x1080', 1)], portal=True, xwayland=True) as sway:
            self.assertIn('DISPLAY', sway.env)
            win = sway.native_window()
            app = sway.start_program(extra_env={'QT_QPA_PLATFORM': 'xcb'})
            page = app.page
            wait_for(lambda: any(v['pid'] == app.proc.pid and v['shell'] == 'xwayland' for v in sway.windows()),
                     30, 0.1, 'the program as an X client')
            status, monitors = page.settle('App.ListMonitors()')
            self.assertEqual(status, 'ok', monitors)
            self.assertEqual([(m['x'], m['y'], m['width'], m['height']) for m in monitors], [(0, 0, 1920, 1080)])
            page.evaluate('App.PrepareCapture()')
            wait_for(lambda: not any(v['pid'] == app.proc.pid and v['visible'] for v in sway.windows()), 10, 0.05,
                     'the window hidden')
            shot = capture(page, 0, sway.tmp)
            found, count = mismatches(shot, win.expected(1920, 1080))
            self.assertEqual(count, 0, f'the capture is not the known window: {found}')
            self.assertFalse(os.path.lexists(WLR_PORTAL_FILE), 'the portal\'s file is left behind')


if __name__ == '__main__':
    run_tests()
