"""The program on a Wayland desktop that offers neither a way to read the screen nor a clipboard
open to any program: Weston 10, without wlroots' screen copy and data control. A capture is
refused with the reason, through the page, the bridge and the command line, and never turns
into a picture; a copy goes through the compositor's own clipboard, which takes it only from
the window in use with a fresh input serial, and every toast tells what the clipboard got.

Weston's headless backend has no seat at all (no keyboard, so no window is ever in use and no
program reads the selection); the copies that can succeed run on Weston's X11 backend, whose
seat gets xdotool's keys and clicks."""
import os
import shutil
import sys
import unittest
from urllib.parse import unquote, urlparse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from capture_support import decode_png  # noqa: E402
from desktop_flows import (CLIPBOARD_FAILED, COPIED, COPY_BUTTON, FORMS, MODE_CHOOSER_SHOWN, NOT_IN_USE,  # noqa: E402
                           REFUSED, TOAST, copied, load_picture, picture, seen_toasts, watch_toasts)
from harness import run_tests, wait_for  # noqa: E402
from weston_rig import Weston, need_weston  # noqa: E402


CANVAS_SIZE = "(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()"
NO_SCREEN = 'this desktop lets no program read the screen'


# -- pictures ---------------------------------------------------------------------------------

def canvas_rgb(page):
    """The editor canvas's pixels as RGB bytes."""
    values = page.evaluate("(() => { const c = document.getElementById('canvas');"
                           " if (!c.width || !c.height) return [];"
                           " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
                           " return Array.from(d.filter((_, i) => i % 4 !== 3)); })()")
    return bytes(values)


# -- toasts -----------------------------------------------------------------------------------

def toast_after(page, action, what):
    """Clears the toast, runs `action` and answers the toast that follows."""
    page.evaluate(f"{TOAST} = ''")
    action()
    return wait_for(lambda: page.evaluate(TOAST), 30, 0.05, f'the toast after {what}')


def ctrl_c(page):
    """Ctrl+C into the page itself (DevTools' input, not the compositor's): the page's own key path."""
    for kind in ('rawKeyDown', 'keyUp'):
        page.call('Input.dispatchKeyEvent', type=kind, modifiers=2, key='c', code='KeyC',
                  windowsVirtualKeyCode=67, nativeVirtualKeyCode=67)


class WestonCase(unittest.TestCase):
    seat = False

    def setUp(self):
        need_weston(self.seat)  # skips the whole test, not each of its cases


# -- no way to read the screen ----------------------------------------------------------------

class Capture(WestonCase):
    """Weston lists its output but lets no program read it: the bridge's capture is rejected
    with that reason, the page's capture flow ends in an error toast with it and leaves the
    editor as it was (no picture, black or other, as a success) with the window back, and the
    command line's screenshot ends with status 1 and the reason, writing nothing."""

    def test_refused_with_the_reason_everywhere(self):
        with Weston() as weston:
            offered = weston.globals()
            # What makes this desktop the case at hand: neither wlroots protocol is offered.
            for name in ('zwlr_screencopy_manager_v1', 'zwlr_data_control_manager_v1'):
                self.assertNotIn(name, offered)
            app = weston.start_program()
            page = app.page
            wait_for(app.viewable, 30, what='the window')
            watch_toasts(page)

            self.assertEqual(page.settle('App.ListMonitors()'), (
                'ok', [{'index': 0, 'label': 'Экран 1 — 1280×720 @ (0,0)', 'x': 0, 'y': 0,
                        'width': 1280, 'height': 720}]))
            status, reason = page.settle('App.CaptureMonitor(0)')
            self.assertEqual(status, 'rejected', reason)
            self.assertTrue(reason.startswith('capture failed: '), reason)
            self.assertIn(NO_SCREEN, reason)

            png, rgb = picture(64, 48, seed=3)
            # The editor before the capture: empty, then holding a picture.
            for before in ('empty', 'a picture'):
                with self.subTest(editor=before):
                    if before == 'a picture':
                        load_picture(page, png)
                    size, pixels = page.evaluate(CANVAS_SIZE), canvas_rgb(page)
                    toast = toast_after(page, lambda: page.evaluate("document.getElementById('captureBtn').click()"),
                                        'the capture')
                    self.assertEqual(toast, 'Ошибка: ' + reason)
                    wait_for(app.viewable, 20, what='the window back after the failed capture')
                    self.assertFalse(page.evaluate(MODE_CHOOSER_SHOWN), 'no mode chooser for a picture never taken')
                    self.assertEqual(page.evaluate(CANVAS_SIZE), size)
                    self.assertTrue(canvas_rgb(page) == pixels, 'the editor keeps what it had')
                    if before == 'a picture':
                        self.assertTrue(pixels == rgb, 'the loaded picture itself')
            self.assertNotIn('Снимок готов', seen_toasts(page))

            # The command line, beside the running copy.
            shots = os.path.join(weston.tmp, 'shots')
            os.makedirs(shots)
            if weston.user:
                os.chown(shots, weston.user.pw_uid, weston.user.pw_gid)
            kept = os.path.join(shots, 'kept.png')
            with open(kept, 'wb') as f:
                f.write(png)
            program = weston.program_copy('quorvane')
            no_display_1 = 'no display 1: there is 1 display (0)'
            rows = [
                # arguments, what a file there before holds after, the reason
                (['--screenshot', os.path.join(shots, 'all.png')], None, reason),
                (['--screenshot', os.path.join(shots, 'first.png'), '--display', '0'], None, reason),
                (['--screenshot', '-'], None, reason),
                (['--screenshot', kept], png, reason),
                (['--screenshot', os.path.join(shots, 'second.png'), '--display', '1'], None, no_display_1),
            ]
            for args, before, why in rows:
                with self.subTest(args=args):
                    r = weston.run(program, *args, check=False, text=False)
                    self.assertEqual((r.returncode, r.stderr.decode(), r.stdout), (1, f'Error: {why}\n', b''))
                    if before is not None:
                        with open(args[1], 'rb') as f:
                            self.assertEqual(f.read(), before, 'the file there before is left as it was')
            self.assertEqual(sorted(os.listdir(shots)), ['kept.png'], 'no file written, none left half-written')
            self.assertTrue(app.alive(), 'the running copy is untouched')


# -- copies without a seat --------------------------------------------------------------------

class CopyWithoutSeat(WestonCase):
    """On the headless Weston no window ever has the keyboard (there is no seat): every copy,
    from the copy button or the page's Ctrl+C, with the window shown or sent to the tray
    (minimised: Weston has no tray), ends in the error toast, never in "Скопировано". No
    program can read a selection here (wl-paste: "Missing a seat"), so the clipboard itself
    goes unchecked; the seat tests below check it."""

    def test_every_copy_is_an_error(self):
        with Weston() as weston:
            app = weston.start_program()
            page = app.page
            wait_for(app.viewable, 30, what='the window')
            watch_toasts(page)
            png, _ = picture(64, 48, seed=5)
            load_picture(page, png)
            ways = [('the copy button', lambda: page.evaluate(COPY_BUTTON)), ('Ctrl+C', lambda: ctrl_c(page))]
            # Each state lasts for the rows below it: a minimised window does not come back on Weston.
            for state in ('shown', 'sent to the tray'):
                if state == 'sent to the tray':
                    self.assertEqual(page.settle('App.HideToTray()')[0], 'ok')
                    wait_for(lambda: not app.viewable(), 20, what='the window gone from the screen')
                for way, action in ways:
                    with self.subTest(window=state, copy=way):
                        self.assertEqual(toast_after(page, action, way), NOT_IN_USE)
            self.assertFalse([t for t in seen_toasts(page) if t.startswith(COPIED)])


# -- copies on a seat -------------------------------------------------------------------------

class SeatCase(WestonCase):
    seat = True

    def setUp(self):
        super().setUp()
        if not shutil.which('convert'):
            raise unittest.SkipTest('needs ImageMagick (convert) to read the pasted picture, which this machine lacks')

    def program_in_use(self, weston):
        """The program with a picture-less editor, its window the one in use (Weston gives a new
        window the keyboard focus; the page sees the window's activation)."""
        app = weston.start_program()
        page = app.page
        wait_for(app.viewable, 30, what='the window')
        wait_for(lambda: page.evaluate('document.hasFocus()'), 20, 0.05, 'the window in use')
        watch_toasts(page)
        return app, page

    def assert_toast_tells_the_truth(self, weston, toast, png, rgb, size):
        """A copy's toast against what another program pastes: "Скопировано" only when the
        selection is this copy, as picture and as file; otherwise the error, and the selection
        is not this copy."""
        types = set(weston.wl_paste_types())
        pasted = weston.wl_paste('image/png')
        pasted_size, pasted_rgb = (None, None)
        if pasted is not None:
            w, h, _, pasted_rgb = decode_png(pasted, weston.tmp)
            pasted_size = (w, h)
        this_copy = pasted_size == tuple(size) and pasted_rgb == rgb
        if toast.startswith(COPIED):
            self.assertTrue(this_copy, f'"{toast}", but the selection offers {sorted(types)} and its picture '
                                       f'is {pasted_size}, not this copy')
            self.assertEqual(toast, copied(*size))
            self.assertTrue(FORMS <= types, types)
            uri = weston.wl_paste('x-special/gnome-copied-files')[len(b'copy\n'):]
            self.assertEqual(weston.wl_paste('text/uri-list'), uri + b'\r\n')
            path = unquote(urlparse(uri.decode()).path)
            self.assertEqual(os.path.dirname(path), weston.env['XDG_RUNTIME_DIR'])
            with open(path, 'rb') as f:
                self.assertEqual(f.read(), pasted, 'the offered file holds the pasted picture')
        else:
            self.assertTrue(toast.startswith(CLIPBOARD_FAILED), toast)
            self.assertFalse(this_copy, f'"{toast}", yet the selection is this copy')


class CopyInUse(SeatCase):
    """With the window in use a copy made by a key or a click of the user is taken: its toast
    says so and another program pastes the picture and the file. A copy with no input since
    the last one carries that one's serial, which Weston refuses (a selection must be newer
    than the one it replaces): the toast must say so, not "Скопировано"."""

    def test_copies_and_what_the_clipboard_got(self):
        with Weston(seat=True) as weston:
            app, page = self.program_in_use(weston)

            def click_copy_button():
                x, y, dpr = page.evaluate("(() => { const r = document.getElementById('copyBtn')"
                                          ".getBoundingClientRect(); return [r.left + r.width / 2,"
                                          " r.top + r.height / 2, window.devicePixelRatio]; })()")
                left, top = app.view()['rect'][:2]
                weston.click(left + x * dpr, top + y * dpr)

            # Weston takes a selection only with a serial newer than the one it holds; the page's
            # own click carries none, so the program's toolkit sends the serial of the user's
            # last key or click, the one its last copy went with.
            rows = [
                # how, the picture's size and seed, the outcome
                ('Ctrl+C, a key of the user', lambda: weston.key('ctrl+c'), (64, 48, 11), 'copied'),
                ('the copy button, a click of the user', click_copy_button, (40, 30, 12), 'copied'),
                ('the copy button from the page, no input since the last copy', lambda: page.evaluate(COPY_BUTTON),
                 (50, 20, 13), 'refused'),
            ]
            for how, action, (w, h, seed), outcome in rows:
                with self.subTest(copy=how):
                    png, rgb = picture(w, h, seed)
                    load_picture(page, png)
                    # wl-paste's window takes the focus for a moment.
                    wait_for(lambda: page.evaluate('document.hasFocus()'), 20, 0.05, 'the window in use')
                    toast = toast_after(page, action, how)
                    self.assert_toast_tells_the_truth(weston, toast, png, rgb, (w, h))
                    self.assertEqual(toast, copied(w, h) if outcome == 'copied' else REFUSED)


class CopyNotInUse(SeatCase):
    """With another window in use, or the window sent to the tray (minimised: Weston has no
    tray), a copy from the copy button or the page's Ctrl+C ends in the error toast and the
    selection stays another program's."""

    def test_copies_are_errors_and_leave_the_selection(self):
        with Weston(seat=True) as weston:
            app, page = self.program_in_use(weston)
            png, rgb = picture(64, 48, seed=21)
            load_picture(page, png)
            marker = 'не наше: выделение другой программы'.encode()
            weston.wl_copy(marker, 'text/plain;charset=utf-8')
            ways = [('the copy button', lambda: page.evaluate(COPY_BUTTON)), ('Ctrl+C', lambda: ctrl_c(page))]
            other = None
            # Each state lasts for the rows below it: a minimised window does not come back on Weston.
            for state in ('another window in use', 'sent to the tray'):
                if state == 'another window in use':
                    other = weston.other_window()
                else:
                    other.terminate()
                    other.wait(10)
                    self.assertEqual(page.settle('App.HideToTray()')[0], 'ok')
                    wait_for(lambda: not app.viewable(), 20, what='the window gone from the screen')
                wait_for(lambda: not page.evaluate('document.hasFocus()'), 20, 0.05, 'the window out of use')
                for way, action in ways:
                    with self.subTest(window=state, copy=way):
                        toast = toast_after(page, action, way)
                        self.assert_toast_tells_the_truth(weston, toast, png, rgb, (64, 48))
                        self.assertEqual(toast, NOT_IN_USE)
                        self.assertEqual(weston.wl_paste('text/plain;charset=utf-8'), marker)
            self.assertFalse([t for t in seen_toasts(page) if t.startswith(COPIED)])


class NoTray(WestonCase):
    """Weston has no tray: hiding to it minimises the window, and showing the window again
    brings it back, although a Wayland client cannot undo a minimise itself."""

    def test_window_comes_back(self):
        with Weston() as weston:
            app = weston.start_program()
            page = app.page
            wait_for(app.viewable, 30, 0.1, 'the window')
            self.assertEqual(page.settle('App.HideToTray()')[0], 'ok')
            wait_for(lambda: not app.viewable(), 10, 0.05, 'the window minimised')
            self.assertEqual(page.settle('App.ShowMainWindow()')[0], 'ok')
            wait_for(app.viewable, 10, 0.05, 'the window shown again')


if __name__ == '__main__':
    run_tests()
