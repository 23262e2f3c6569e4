"""The program as a native Wayland client on headless KWin (kde_rig.py), which offers no wlroots
screen copy: it lists KWin's one screen and captures it through the desktop's screenshot portal
(KDE's backend), each capture equal to KWin's own picture of the screen but for the pointer,
which KDE's portal draws in; it leaves none of the portal's files in ~/Pictures, also when two
portal calls fall within one second and so get the same file name."""
import base64
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import wait_for  # noqa: E402
from desktop_flows import masked  # noqa: E402
from kde_rig import Kde, need_kde  # noqa: E402
from wayland_rig import decode_png, mismatches  # noqa: E402

# Pixels kept clear around the pointer's own image in a comparison.
POINTER_MARGIN = 2


def pointer_box(kde):
    """(x0, y0, x1, y1), inclusive: where the pointer's image is on screen, from KWin's pictures
    with and without it (the pixels that differ), with a margin; None when the pointer draws
    nothing. Checked against where KWin says the pointer is."""
    bare, drawn = kde.reference(), kde.reference(include_cursor=True)
    found, count = mismatches(drawn, bare, limit=10 ** 6)
    if not count:
        return None
    xs, ys = [f[0] for f in found], [f[1] for f in found]
    box = (min(xs) - POINTER_MARGIN, min(ys) - POINTER_MARGIN, max(xs) + POINTER_MARGIN, max(ys) + POINTER_MARGIN)
    x, y = kde.cursor_pos()
    if not (box[0] <= x <= box[2] and box[1] <= y <= box[3]):
        raise AssertionError(f'the pointer is drawn at {box}, but KWin has it at ({x}, {y})')
    return box


# Captures this close after one share its portal call (the program's run of captures).
SHARED_RUN = 0.25


def capture(page, index=0):
    """CaptureMonitor(index) as the page gets it, decoded; and the call's time in seconds."""
    begun = time.monotonic()
    status, text = page.settle(f'App.CaptureMonitor({index})')
    seconds = time.monotonic() - begun
    if status != 'ok':
        raise AssertionError(f'CaptureMonitor({index}) was {status}: {text}')
    return decode_png(base64.b64decode(text, validate=True)), seconds


class PortalCapture(unittest.TestCase):
    """The program on KWin: the one 1920x1080 screen listed, captures through KDE's portal equal
    to KWin's picture of the screen (the pointer's area left out) and to the known window, no
    portal file left behind, and two captures within one second both of what the screen showed."""

    def setUp(self):
        need_kde()

    def prepared(self, kde):
        """The program started, its screen listed, its window out of the way for a capture."""
        app = kde.start_program()
        page = app.page
        status, monitors = page.settle('App.ListMonitors()')
        self.assertEqual(status, 'ok', monitors)
        self.assertEqual([(m['x'], m['y'], m['width'], m['height']) for m in monitors], [(0, 0, 1920, 1080)])
        page.evaluate('App.PrepareCapture()')
        wait_for(lambda: not any(w['pid'] == app.proc.pid and w['visible'] for w in kde.windows()), 10, 0.1,
                 'the window hidden')
        return app, page

    def assertSamePicture(self, got, want, box, what):
        found, count = mismatches(masked(got, box), masked(want, box))
        self.assertEqual(count, 0, f'{what}: {count} pixels differ outside the pointer at {box}: {found}')

    def test_capture_is_the_screen(self):
        with Kde(size=(1920, 1080)) as kde:
            win = kde.native_window()
            app, page = self.prepared(kde)
            box = pointer_box(kde)
            reference = kde.reference()
            self.assertSamePicture(reference, win.expected(1920, 1080), box, "KWin's picture against the known window")
            shot, seconds = capture(page)
            sys.stderr.write(f'kde: start-up {kde.startup_seconds:.2f} s, capture {seconds:.2f} s, pointer {box}\n')
            self.assertSamePicture(shot, reference, box, "the capture against KWin's picture")
            self.assertEqual(kde.portal_files(), [], "the portal's file is left behind")

    def test_two_captures_within_one_second(self):
        # Two windows of different pictures, the second in front: each capture must show the
        # window in front at its time, never the picture of a call before.
        with Kde(size=(1920, 1080)) as kde:
            first = kde.native_window(index=0)
            second = kde.native_window(index=1)
            app, page = self.prepared(kde)
            box = pointer_box(kde)
            timings = []
            # The portal names its file to the second: begin just after a second starts, so
            # that both calls fall within it as a rule (a run that straddles one is reported).
            wait_for(lambda: time.time() % 1 < 0.1, 2, 0.005, 'the start of a second')
            begun = time.time()
            a, seconds = capture(page)
            answered = time.monotonic()
            timings.append(seconds)
            first.raise_()
            # Past the time in which the program's captures share one portal call (the capture
            # flow asks for every display at once).
            time.sleep(max(0.0, SHARED_RUN + 0.05 - (time.monotonic() - answered)))
            b, seconds = capture(page)
            timings.append(seconds)
            ended = time.time()
            same = int(begun) == int(ended)
            sys.stderr.write(f'kde: two captures {timings[0]:.2f} s and {timings[1]:.2f} s within '
                             f'{ended - begun:.2f} s, {"in one second" if same else "across a second"}\n')
            self.assertSamePicture(a, second.expected(1920, 1080), box, 'the first capture')
            self.assertSamePicture(b, first.expected(1920, 1080), box, 'the second capture')
            self.assertEqual(kde.portal_files(), [], "the portal's file is left behind")


if __name__ == '__main__':
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.testsRun and len(result.skipped) == result.testsRun else 0)
