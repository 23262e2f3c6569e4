"""The global capture hotkey in the real program: a press with the window hidden starts the
capture flow, a combination another client holds is refused, a bad key keeps the old
combination, and quitting frees it."""
import time
import unittest

from harness import QUIT_SOON, Desktop, wait_for
from hotkey_tray_desktop import Grabber, TrayHost, captures, count_capture_events, mode_chooser_open


def focus_window(desk):
    return desk.run('xdotool', 'getwindowfocus', check=False).stdout.strip()


def started(desk):
    """The program on a desktop with a tray, its page loaded and its own hotkey registered."""
    TrayHost(desk)
    app = desk.start_program()
    page = app.page
    # The page registers the saved combination at start without waiting for the answer; give
    # that call time to finish so it cannot replace what a test registers.
    wait_for(lambda: page.evaluate("document.body.dataset.ready === 'true'"), 20, what='the page start-up')
    wait_for(app.viewable, 20, what='the window on screen')
    time.sleep(1)
    count_capture_events(page)
    return app, page


class HotkeyCapture(unittest.TestCase):
    def test_press_with_the_window_hidden_starts_the_capture_flow(self):
        with Desktop() as desk:
            app, page = started(desk)
            self.assertEqual(page.settle('App.HideToTray()'), ('ok', None))
            wait_for(lambda: not app.viewable(), 10, what='the window hidden')
            # While the hidden window's focus falls back, X has no focus window for a moment
            # and drops every key (grabs included) until the window manager sets one.
            wait_for(lambda: focus_window(desk) not in ('', '0'), 10, what='a focus window')

            desk.xdotool('key', 'ctrl+shift+s')
            wait_for(lambda: captures(page) == 1, 10, what='"tray-capture" in the page')
            # The flow shows the window again with the mode chooser over the shot.
            wait_for(lambda: mode_chooser_open(page), 20, what='the mode chooser')
            wait_for(app.viewable, 10, what='the window shown by the capture flow')

            # Caps Lock on: the same combination still counts.
            page.evaluate("document.getElementById('captureModeModal').classList.add('hidden')")
            desk.xdotool('key', 'Caps_Lock')
            desk.xdotool('key', 'ctrl+shift+s')
            wait_for(lambda: captures(page) == 2, 10, what='a second "tray-capture"')
            time.sleep(0.5)
            self.assertEqual(captures(page), 2, 'one event per press')


class HotkeyRegistration(unittest.TestCase):
    def test_combination_held_by_another_client_is_refused_and_none_stays_ours(self):
        with Desktop() as desk:
            app, page = started(desk)
            holder = Grabber(desk, 'control+shift', 'x')
            self.assertTrue(holder.grabbed, holder.answer)

            status, text = page.settle('App.SetCaptureHotkey("Ctrl+Shift+X")')
            self.assertEqual(status, 'rejected')
            self.assertTrue(text.startswith('register hotkey failed: '), text)
            self.assertIn('BadAccess', text)

            # The old combination was withdrawn before the attempt, and nothing of the refused
            # one stayed grabbed by us: others can take both now.
            self.assertTrue(Grabber(desk, 'control+shift', 's').grabbed)
            holder.release()
            self.assertTrue(Grabber(desk, 'control+shift', 'x').grabbed)
            self.assertTrue(app.alive())

    def test_function_key_error_keeps_the_old_combination(self):
        with Desktop() as desk:
            app, page = started(desk)
            # (Ctrl+Alt+F-keys would be the X server's own console switch, never delivered.)
            self.assertEqual(page.settle('App.SetCaptureHotkey("ctrl + shift + f5")'), ('ok', 'CTRL + SHIFT + F5'))
            self.assertEqual(page.settle('App.SetCaptureHotkey("Ctrl+F13")'),
                             ('rejected', 'unsupported function key: F13'))
            desk.xdotool('key', 'ctrl+shift+F5')
            wait_for(lambda: captures(page) == 1, 10, what='"tray-capture" from the old combination')
            self.assertFalse(Grabber(desk, 'control+shift', 'F5').grabbed, 'still held by the program')

    def test_quit_frees_the_combination(self):
        with Desktop() as desk:
            app, page = started(desk)
            self.assertFalse(Grabber(desk, 'control+shift', 's').grabbed, 'held while the program runs')
            page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)
            self.assertTrue(Grabber(desk, 'control+shift', 's').grabbed)


if __name__ == '__main__':
    unittest.main()
