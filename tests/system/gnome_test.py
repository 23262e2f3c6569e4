"""The program as a native Wayland client on headless GNOME (gnome_rig.py), where the
compositor offers no wlroots screen copy and the program captures through the desktop's
screenshot portal (xdg-desktop-portal with its GNOME backend): the pictures equal the shell's
own, the portal's files leave the user's home, and a refusal or a desktop that never answers
ends the call with a clear rejection in bounded time. Where GNOME asks the user first ("Allow
Applications to Take Screenshots?"), the status line says so while the capture waits, an answer
there decides the shot, and a kept refusal can be taken back from the program. The capture
shortcut goes into GNOME's keyboard settings as the program's own custom keybinding and out
again, leaving the user's other entries alone."""
import ast
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gnome_rig import Gnome, need_gnome  # noqa: E402
from harness import run_tests, wait_for  # noqa: E402
from desktop_flows import capture  # noqa: E402
from wayland_rig import mismatches, pattern  # noqa: E402

# The program's own bounds on one portal call (the desktop alone, and the user answering the
# desktop's question), and the slack a loaded machine may add to them.
PORTAL_BOUND = 5.0
QUESTION_BOUND = 30.0
SLACK = 5.0
ASKED = 'Рабочий стол спрашивает, можно ли программе делать снимки экрана: ответьте «Разрешить» в его окне'
KEPT_REFUSAL = 'рабочий стол запретил программам снимки экрана и запомнил этот ответ'


def program_on(gnome):
    """The program on the rig with its monitors listed, its window hidden for a capture."""
    app = gnome.start_program()
    page = app.page
    status, monitors = page.settle('App.ListMonitors()')
    if status != 'ok':
        raise AssertionError(f'ListMonitors was {status}: {monitors}')
    status, text = page.settle('App.PrepareCapture()')
    if status != 'ok':
        raise AssertionError(f'PrepareCapture was {status}: {text}')
    wait_for(lambda: not any(w['pid'] == app.proc.pid and w['visible'] for w in gnome.windows()), 10, 0.05,
             'the program\'s window hidden')
    return app, page, monitors


class PortalCapture(unittest.TestCase):
    """With the permission stored: the monitor as the program lists it, and two captures in a
    row, each the shell's own picture of the monitor (the known window full screen) pixel for
    pixel, with no portal file left in the user's home."""

    def setUp(self):
        need_gnome()

    def test_captures_equal_the_shells_picture(self):
        with Gnome(size=(1920, 1080), permission='yes') as gnome:
            win = gnome.native_window()
            reference = gnome.reference()
            found, count = mismatches(reference, win.expected(1920, 1080))
            self.assertEqual(count, 0, f'the shell\'s own picture is not the known window: {found}')
            app, page, monitors = program_on(gnome)
            self.assertEqual([(m['x'], m['y'], m['width'], m['height']) for m in monitors], [(0, 0, 1920, 1080)])
            # Two captures, the second once the screen has changed (the window no longer full
            # screen): each a call of its own, each the shell's picture of that moment.
            first = None
            for attempt in ('full screen', 'windowed'):
                with self.subTest(capture=attempt):
                    if first is not None:
                        reference = gnome.set_fullscreen(win, False)
                        self.assertNotEqual(reference, first, 'the screen did not change')
                        page.settle('App.PrepareCapture()')
                    begun = time.monotonic()
                    shot = capture(page, 0, gnome.tmp)
                    sys.stderr.write(f'gnome: capture ({attempt}) through the portal and decoded in '
                                     f'{time.monotonic() - begun:.2f} s\n')
                    found, count = mismatches(shot, reference)
                    self.assertEqual(count, 0, f'the capture differs from the shell\'s picture: {found}')
                    self.assertEqual(gnome.home_screenshots(), [], 'the portal\'s file is left in the home')
                    first = shot


def refused_capture(case, permission, text, longest, then=None):
    """On a rig with `permission` stored: CaptureMonitor(0) is rejected with `text` within
    `longest` seconds, the program still runs, and no picture comes of it; then `then(gnome,
    page)`, on the rig still running."""
    with Gnome(permission=permission) as gnome:
        win = gnome.native_window()
        case.assertEqual(mismatches(gnome.reference(), win.expected(1920, 1080))[1], 0)
        app, page, _ = program_on(gnome)
        begun = time.monotonic()
        status, answer = page.settle('App.CaptureMonitor(0)')
        took = time.monotonic() - begun
        sys.stderr.write(f'gnome: permission {permission}: {status} after {took:.2f} s: {answer}\n')
        case.assertEqual(status, 'rejected', 'the capture gave a picture')
        case.assertIn(text, answer)
        case.assertLess(took, longest)
        case.assertEqual(gnome.home_screenshots(), [])
        case.assertTrue(app.alive())
        if then:
            then(gnome, page)


class Refused(unittest.TestCase):
    """The permission stored as 'no': the portal answers at once with a refusal, and the
    program says the desktop refused and keeps that answer."""

    def setUp(self):
        need_gnome()

    def test_rejected_with_the_reason(self):
        refused_capture(self, 'no', 'capture failed: ' + KEPT_REFUSAL, SLACK)


def shown(page, element):
    return page.evaluate(f'!document.getElementById({element!r}).classList.contains("hidden")')


def status(page):
    return page.evaluate('document.getElementById("statusMain").textContent')


def start_capture(gnome):
    """The program with the capture started as the user starts it (the page's capture button),
    once the shell asks its question."""
    app = gnome.start_program()
    page = app.page
    wait_for(lambda: page.evaluate('!!window.App && !!document.getElementById("captureBtn")'), 30, 0.1, 'the page')
    page.evaluate('document.getElementById("captureBtn").click()')
    wait_for(gnome.shell_dialogs, 20, 0.1, "the shell's question")
    return app, page


class Question(unittest.TestCase):
    """No permission stored: the shell asks the user. While it asks, the program's status line
    says so; the user's answer decides the shot, and a refusal the desktop then keeps is
    explained and can be taken back, after which the shell asks again."""

    def setUp(self):
        need_gnome()

    def test_allowed(self):
        with Gnome(permission=None) as gnome:
            win = gnome.native_window()
            app, page = start_capture(gnome)
            wait_for(lambda: status(page) == ASKED, 10, 0.1, 'the status line telling of the question')
            self.assertFalse(shown(page, 'captureModeModal'), 'the capture went on without an answer')
            gnome.answer_question('Allow')
            wait_for(lambda: shown(page, 'captureModeModal'), 20, 0.1, 'the mode chooser after the answer')
            self.assertNotEqual(status(page), ASKED, 'the status line still tells of a question answered')
            self.assertEqual(gnome.stored_permission(), 'yes')
            # The shot taken once allowed is the screen, and the next asks nothing.
            page.evaluate('document.getElementById("modeCancel").click()')
            page.settle('App.PrepareCapture()')
            shot = capture(page, 0, gnome.tmp)
            self.assertEqual(mismatches(shot, win.expected(1920, 1080))[1], 0)
            self.assertEqual(gnome.shell_dialogs(), [])
            self.assertEqual(gnome.home_screenshots(), [])

    def test_denied_then_asked_again(self):
        with Gnome(permission=None) as gnome:
            gnome.native_window()
            app, page = start_capture(gnome)
            gnome.answer_question('Deny')
            wait_for(lambda: shown(page, 'capturePermissionModal'), 20, 0.1, 'the explanation of the refusal')
            self.assertEqual(gnome.stored_permission(), 'no')
            wait_for(lambda: any(w['pid'] == app.proc.pid and w['visible'] for w in gnome.windows()), 10, 0.1,
                     'the window back to show the explanation')
            # Asking again takes the kept refusal back and captures anew: the shell asks again.
            page.evaluate('document.getElementById("permissionAskAgainBtn").click()')
            wait_for(gnome.shell_dialogs, 20, 0.1, "the shell's question asked again")
            self.assertIsNone(gnome.stored_permission(), 'the refusal is still kept')
            gnome.answer_question('Allow')
            wait_for(lambda: shown(page, 'captureModeModal'), 20, 0.1, 'the mode chooser after the answer')
            self.assertEqual(gnome.stored_permission(), 'yes')
            self.assertTrue(app.alive())


class Unanswered(unittest.TestCase):
    """No permission stored: the shell asks the user, nobody answers, and the portal never
    responds; the program gives up within its bound on a question instead of hanging. The shell
    leaves its question on the screen, but an answer given there after that decides nothing
    (the portal itself stops waiting for it after 25 s)."""

    def setUp(self):
        need_gnome()

    def test_rejected_within_the_bound(self):
        def answered_late(gnome, page):
            self.assertEqual(gnome.shell_dialogs(), ['AccessDialog'], 'the question left the screen')
            gnome.answer_question('Allow')
            wait_for(lambda: not gnome.shell_dialogs(), 10, 0.1, 'the late-answered question gone')
            self.assertIsNone(gnome.stored_permission(), 'a late answer was kept after all')

        refused_capture(self, None, 'capture failed: рабочий стол спросил, можно ли программе делать снимки экрана, '
                        'но ответа не было 30 с; сделайте снимок снова и ответьте «Разрешить»',
                        QUESTION_BOUND + SLACK, then=answered_late)


MEDIA_KEYS = 'org.gnome.settings-daemon.plugins.media-keys'
ENTRY_SCHEMA = MEDIA_KEYS + '.custom-keybinding'
ENTRIES = '/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/'
OWN_ENTRY = ENTRIES + 'quorvane/'
FOREIGN_ENTRY = ENTRIES + 'custom0/'
FOREIGN = {'name': 'Terminal', 'command': "gnome-terminal --title 'it''s mine'", 'binding': '<Super>t'}


def gsettings_value(gnome, schema, key):
    """A key's value as GNOME's settings hold it for the session's user (`gsettings get`),
    read as the Python value its GVariant text spells ("@as []" for an empty list)."""
    text = gnome.run('gsettings', 'get', schema, key).stdout.strip()
    return ast.literal_eval(text[len('@as '):] if text.startswith('@as ') else text)


def entry(gnome, path):
    return {key: gsettings_value(gnome, f'{ENTRY_SCHEMA}:{path}', key) for key in ('name', 'command', 'binding')}


class KeyboardShortcut(unittest.TestCase):
    """The page's operations on GNOME: the shortcut offered, written as the program's own
    custom keybinding (the list of entries holds its path, the entry the program's name, the
    capture command and the combination in GNOME's syntax), rebound to a new combination, and
    removed, each read back with `gsettings` as the session's user; a custom keybinding that
    was there before stays as it was throughout."""

    def setUp(self):
        need_gnome()

    def test_on_rebound_and_off_leave_the_users_own_entry(self):
        with Gnome() as gnome:
            for key, value in FOREIGN.items():
                gnome.run('gsettings', 'set', f'{ENTRY_SCHEMA}:{FOREIGN_ENTRY}', key, repr(value))
            gnome.run('gsettings', 'set', MEDIA_KEYS, 'custom-keybindings', repr([FOREIGN_ENTRY]))
            app = gnome.start_program()
            page = app.page

            status, way = page.settle('App.CaptureHotkeyWay()')
            self.assertEqual(status, 'ok', way)
            self.assertEqual(way.get('kind'), 'desktop')
            self.assertIs(way.get('offersShortcut'), True, way)
            command = way['command']
            self.assertTrue(command.endswith(' --capture'), command)
            self.assertEqual(page.settle('App.HasDesktopShortcut()'), ('ok', False))

            steps = (
                ('on', 'true', 'Ctrl+Shift+S', 'CTRL+SHIFT+S', [FOREIGN_ENTRY, OWN_ENTRY],
                 {'name': 'Quorvane', 'command': command, 'binding': '<Control><Shift>s'}),
                ('a new combination', 'true', 'Alt+F9', 'ALT+F9', [FOREIGN_ENTRY, OWN_ENTRY],
                 {'name': 'Quorvane', 'command': command, 'binding': '<Alt>F9'}),
                # Off: the path leaves the list and the entry's keys go back to nothing.
                ('off', 'false', '', '', [FOREIGN_ENTRY], {'name': '', 'command': '', 'binding': ''}),
            )
            for name, on, hotkey, answer, listed, own in steps:
                with self.subTest(step=name):
                    status, said = page.settle(f'App.SetDesktopShortcut({on}, {hotkey!r})')
                    self.assertEqual((status, said), ('ok', answer))
                    self.assertEqual(gsettings_value(gnome, MEDIA_KEYS, 'custom-keybindings'), listed)
                    self.assertEqual(entry(gnome, OWN_ENTRY), own)
                    self.assertEqual(entry(gnome, FOREIGN_ENTRY), FOREIGN)
                    self.assertEqual(page.settle('App.HasDesktopShortcut()'), ('ok', on == 'true'))
            self.assertTrue(app.alive())


if __name__ == '__main__':
    run_tests()
