"""The program as a native Wayland client on headless KWin (kde_rig.py), which offers no wlroots
screen copy: it lists KWin's one screen and captures it through the desktop's screenshot portal
(KDE's backend), each capture equal to KWin's own picture of the screen but for the pointer,
which KDE's portal draws in; it leaves none of the portal's files in ~/Pictures, also when two
portal calls fall within one second and so get the same file name. An installed copy, whose
desktop entry asks KWin for screenshots, gets them from KWin itself: exact, without the
pointer. Its capture key is a shortcut of KDE's through the GlobalShortcuts portal: bound in
kglobalaccel with the program's combination, changed with it, pressed as the hotkey is, and gone
when the program ends."""
import base64
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import QUIT_SOON, run_tests, wait_for  # noqa: E402
from desktop_flows import masked  # noqa: E402
from hotkey_tray_desktop import captures, count_capture_events, mode_chooser_open  # noqa: E402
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


def prepared(case, kde):
    """The program started, its screen listed, its window out of the way for a capture."""
    app = kde.start_program()
    page = app.page
    status, monitors = page.settle('App.ListMonitors()')
    case.assertEqual(status, 'ok', monitors)
    case.assertEqual([(m['x'], m['y'], m['width'], m['height']) for m in monitors], [(0, 0, 1920, 1080)])
    page.evaluate('App.PrepareCapture()')
    wait_for(lambda: not any(w['pid'] == app.proc.pid and w['visible'] for w in kde.windows()), 10, 0.1,
             'the window hidden')
    return app, page


class PortalCapture(unittest.TestCase):
    """The program on KWin: the one 1920x1080 screen listed, captures through KDE's portal equal
    to KWin's picture of the screen (the pointer's area left out) and to the known window, no
    portal file left behind, and two captures within one second both of what the screen showed."""

    def setUp(self):
        need_kde()

    def prepared(self, kde):
        return prepared(self, kde)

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


class KWinItself(unittest.TestCase):
    """An installed copy: KWin serves it screenshots, so each capture is KWin's own picture of
    the screen pixel for pixel, the pointer not in it although the portal would draw it there
    (so the capture did not come from the portal), and no file is left in ~/Pictures."""

    def setUp(self):
        need_kde()

    def test_capture_is_kwins_picture_without_the_pointer(self):
        with Kde(size=(1920, 1080), installed=True) as kde:
            win = kde.native_window()
            app, page = prepared(self, kde)
            box = pointer_box(kde)
            self.assertIsNotNone(box, 'the pointer draws nothing, so the test could not tell the portal from KWin')
            reference = kde.reference()
            self.assertEqual(mismatches(reference, win.expected(1920, 1080))[1], 0)
            timings = []
            for _ in range(3):
                page.settle('App.PrepareCapture()')
                shot, seconds = capture(page)
                timings.append(seconds)
                found, count = mismatches(shot, reference)
                self.assertEqual(count, 0, f'the capture is not KWin\'s picture (the pointer is at {box}): {found}')
            sys.stderr.write(f'kde: captures from KWin itself in {", ".join(f"{t:.3f}" for t in timings)} s\n')
            self.assertEqual(kde.portal_files(), [], 'a file is left in ~/Pictures')


# The component KDE keeps the program's shortcut in, named after its portal session.
COMPONENT = 'Quorvane'


class CaptureShortcut(unittest.TestCase):
    """The capture key through KDE's GlobalShortcuts portal: the combination in kglobalaccel as
    the program asks, also over a trigger an earlier copy left stored; a press starting the
    capture flow; SetCaptureHotkey changing it; a combination KWin holds refused; nothing left
    in kglobalaccel once the program has ended; and System Settings never opened on the way."""

    def setUp(self):
        need_kde()

    def started(self, kde):
        """The program with its page up and the page's own registration at start done."""
        app = kde.start_program()
        page = app.page
        wait_for(lambda: page.evaluate("document.body.dataset.ready === 'true'"), 30, what='the page start-up')
        wait_for(lambda: kde.shortcuts(COMPONENT) == {'capture': ['Ctrl+Shift+S']}, 20, 0.2,
                 'the default combination in kglobalaccel')
        # The page registers its saved combination at start without waiting for the answer;
        # give that call time to finish so it cannot replace what a test registers.
        time.sleep(1)
        return app, page

    def test_the_default_is_bound_over_a_stored_trigger_and_a_press_starts_the_capture_flow(self):
        with Kde(size=(1920, 1080)) as kde:
            # KDE keeps a session's trigger after it and hands it to the next session of the
            # same name instead of the one asked for.
            left = kde.leave_portal_shortcut(COMPONENT, 'CTRL+ALT+x')
            self.assertEqual(left['code'], 0, left)
            self.assertEqual(kde.shortcuts(COMPONENT), {'capture': ['Ctrl+Alt+X']})
            self.assertFalse(kde.shortcuts_in_force(COMPONENT), 'the session outlived its program')

            app, page = self.started(kde)
            self.assertEqual(page.settle('App.CaptureHotkeyWay()'), ('ok', {'kind': 'grab'}))
            self.assertEqual(kde.shortcuts(COMPONENT), {'capture': ['Ctrl+Shift+S']})
            self.assertTrue(kde.shortcuts_in_force(COMPONENT))

            count_capture_events(page)
            kde.invoke_shortcut(COMPONENT, 'capture')
            wait_for(lambda: captures(page) == 1, 10, what='"tray-capture" in the page')
            wait_for(lambda: mode_chooser_open(page), 20, what='the mode chooser')
            time.sleep(0.5)
            self.assertEqual(captures(page), 1, 'one event per press')
            self.assertEqual(kde.opened_urls(), [], 'the portal was asked to bind in a way that opens System Settings')

    def test_a_new_combination_replaces_the_old_a_taken_one_is_refused_and_quitting_leaves_none(self):
        with Kde(size=(1920, 1080)) as kde:
            app, page = self.started(kde)
            self.assertEqual(page.settle('App.SetCaptureHotkey("ctrl+alt+p")'), ('ok', 'CTRL+ALT+P'))
            self.assertEqual(kde.shortcuts(COMPONENT), {'capture': ['Ctrl+Alt+P']})
            # The earlier session's end must not have put the new one out of force.
            self.assertTrue(kde.shortcuts_in_force(COMPONENT))
            count_capture_events(page)
            kde.invoke_shortcut(COMPONENT, 'capture')
            wait_for(lambda: captures(page) == 1, 10, what='"tray-capture" after the change')
            page.evaluate("document.getElementById('captureModeModal').classList.add('hidden')")

            # KWin's own "Window Operations Menu": kglobalaccel keeps the key for KWin.
            status, text = page.settle('App.SetCaptureHotkey("Alt+F3")')
            self.assertEqual(status, 'rejected', text)
            self.assertEqual(text, 'register hotkey failed: the desktop gives this combination to another shortcut')
            self.assertIn(kde.shortcuts(COMPONENT), (None, {}), 'a shortcut of ours is left after the refusal')

            # With none of its own in force, a trigger stored under the program's name (as a
            # copy that ended without withdrawing leaves it) must not win over the one asked,
            # nor the end of that copy's session, still under way, put the new one out of force.
            self.assertEqual(kde.leave_portal_shortcut(COMPONENT, 'CTRL+ALT+x')['code'], 0)
            self.assertEqual(kde.shortcuts(COMPONENT), {'capture': ['Ctrl+Alt+X']})
            self.assertEqual(page.settle('App.SetCaptureHotkey("Ctrl+Shift+F5")'), ('ok', 'CTRL+SHIFT+F5'))
            self.assertEqual(kde.shortcuts(COMPONENT), {'capture': ['Ctrl+Shift+F5']})
            self.assertTrue(kde.shortcuts_in_force(COMPONENT))
            page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)
            self.assertIn(kde.shortcuts(COMPONENT), (None, {}), 'the shortcut outlives the program')
            self.assertEqual(kde.opened_urls(), [])


if __name__ == '__main__':
    run_tests()
