"""One running copy per user and session, and the ways in to it: a later start hands its
request over and ends; `--capture` and `--open` reach the running copy (or start one); the
desktop's org.freedesktop.Application calls through gdbus; a killed copy blocks nothing."""
import os
import signal
import subprocess
import tempfile
import time
import unittest

from capture_support import paint_root
from harness import Desktop, wait_for
from hotkey_tray_desktop import TrayHost, captures, count_capture_events

BUS_NAME = 'app.quorvane.Quorvane'
OBJECT = '/app/quorvane/Quorvane'
TOAST = "document.getElementById('toast').textContent"
MODE_CHOOSER_SHOWN = "!document.getElementById('captureModeModal').classList.contains('hidden')"
CANVAS_SIZE = "(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()"


def later_start(desk, *args, cwd=None):
    """A later start of the program as a script runs it: its status, standard output and error."""
    r = subprocess.run(desk.as_user([desk.program_copy('quorvane'), *args]), env=desk.env, cwd=cwd,
                       capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout, r.stderr


def copies(desk):
    """Process ids of the program running on this desktop."""
    exe = desk.program_copy('quorvane')
    found = []
    for pid in os.listdir('/proc'):
        if pid.isdigit():
            try:
                if os.readlink(f'/proc/{pid}/exe') == exe:
                    found.append(int(pid))
            except OSError:
                pass
    return found


def running_copy(desk, args=()):
    app = desk.start_program(args=args)
    wait_for(app.viewable, 30, what='the window')
    wait_for(lambda: app.page.evaluate("document.body.dataset.ready === 'true'"), 30, 0.1, 'the page start-up')
    return app


def write_png(path, width, height):
    subprocess.run(['convert', '-size', f'{width}x{height}', 'xc:#3080c0', 'PNG24:' + path], check=True, timeout=60)


class OneCopy(unittest.TestCase):
    def test_a_later_start_shows_the_running_copy_and_ends(self):
        with Desktop() as desk:
            tray = TrayHost(desk)
            app = running_copy(desk)
            wait_for(tray.registered, 20, what='the tray item')
            app.page.settle('App.HideToTray()')
            wait_for(lambda: not app.viewable(), 10, what='the window hidden')
            # The session's own start at log-in leaves the window where it is.
            self.assertEqual(later_start(desk, '-autostart'), (0, '', ''))
            time.sleep(1)  # a show would have come by now
            self.assertFalse(app.viewable())
            self.assertEqual(later_start(desk), (0, '', ''))
            wait_for(app.viewable, 10, what='the running copy\'s window shown again')
            self.assertEqual(copies(desk), [app.proc.pid])
            self.assertEqual(len(tray.registered()), 1, 'one tray item')
            # One grab of the capture key: one press, one capture.
            count_capture_events(app.page)
            desk.xdotool('key', 'ctrl+shift+s')
            wait_for(lambda: captures(app.page) >= 1, 10, 0.05, 'the capture key')
            self.assertEqual(captures(app.page), 1)

    def test_ten_starts_at_once_leave_one_copy(self):
        with Desktop() as desk:
            starts = [desk.start_program(debug=False) for _ in range(10)]
            ended = lambda: [s for s in starts if not s.alive()]  # noqa: E731
            wait_for(lambda: len(ended()) == 9, 60, 0.2, 'nine starts handing over')
            self.assertEqual([s.proc.returncode for s in ended()], [0] * 9, [s.stderr() for s in ended()])
            survivor = [s for s in starts if s.alive()]
            self.assertEqual(len(survivor), 1)
            wait_for(survivor[0].viewable, 30, what='the one copy\'s window')
            self.assertEqual(copies(desk), [survivor[0].proc.pid])

    def test_a_killed_copy_does_not_block_the_next_start(self):
        with Desktop() as desk:
            first = running_copy(desk)
            os.killpg(first.proc.pid, signal.SIGKILL)
            first.proc.wait(10)
            second = running_copy(desk)
            self.assertTrue(second.alive())
            self.assertEqual(copies(desk), [second.proc.pid])


class Capture(unittest.TestCase):
    def test_capture_from_the_command_line_reaches_the_running_copy(self):
        with Desktop(screen='1920x1080') as desk:
            paint_root(desk, 1920, 1080)
            app = running_copy(desk)
            app.page.settle('App.HideToTray()')
            self.assertEqual(later_start(desk, '--capture'), (0, '', ''))
            wait_for(lambda: app.page.evaluate(MODE_CHOOSER_SHOWN), 20, 0.1, 'the mode chooser')
            app.page.evaluate("document.getElementById('modeFullBtn').click()")
            wait_for(lambda: app.page.evaluate(TOAST) == 'Снимок готов', 30, 0.1, 'the capture in the editor')
            self.assertEqual(app.page.evaluate(CANVAS_SIZE), [1920, 1080])

    def test_capture_as_the_first_start_waits_for_the_page(self):
        with Desktop() as desk:
            app = desk.start_program(args=['--capture'])
            wait_for(lambda: app.page.evaluate(MODE_CHOOSER_SHOWN), 40, 0.1, 'the mode chooser')

    def test_the_desktops_calls_through_gdbus(self):
        with Desktop() as desk:
            app = running_copy(desk)
            app.page.settle('App.HideToTray()')
            wait_for(lambda: not app.viewable(), 10, what='the window hidden')

            def call(method, *args):
                return desk.run('gdbus', 'call', '--session', '--dest', BUS_NAME, '--object-path', OBJECT,
                                '--method', f'org.freedesktop.Application.{method}', *args, check=False)
            self.assertEqual(call('Activate', '{}').returncode, 0)
            wait_for(app.viewable, 10, what='the window shown by Activate')
            self.assertEqual(call('ActivateAction', 'capture', '[]', '{}').returncode, 0)
            wait_for(lambda: app.page.evaluate(MODE_CHOOSER_SHOWN), 20, 0.1, 'the mode chooser')
            unknown = call('ActivateAction', 'frobnicate', '[]', '{}')
            self.assertNotEqual(unknown.returncode, 0)
            self.assertIn('frobnicate', unknown.stderr)


class Open(unittest.TestCase):
    def test_open_relative_missing_and_first_that_decodes(self):
        with Desktop() as desk, tempfile.TemporaryDirectory() as elsewhere:
            os.chmod(elsewhere, 0o755)
            write_png(os.path.join(elsewhere, 'снимок 1.png'), 64, 48)
            with open(os.path.join(elsewhere, 'notes.txt'), 'w') as f:
                f.write('not a picture')
            app = running_copy(desk)
            rows = [
                # arguments (from the folder `elsewhere`), the toast, the editor's size after
                (['--open', 'missing.png'], 'Не удалось загрузить снимок', [0, 0]),
                (['--open', 'notes.txt', 'missing.png', 'снимок 1.png'], 'Файл загружен', [64, 48]),
            ]
            for args, toast, size in rows:
                with self.subTest(args=args):
                    app.page.evaluate("document.getElementById('toast').textContent = ''")
                    self.assertEqual(later_start(desk, *args, cwd=elsewhere), (0, '', ''))
                    wait_for(lambda: app.page.evaluate(TOAST) == toast, 20, 0.1, toast)
                    self.assertEqual(app.page.evaluate(CANVAS_SIZE), size)

    def test_open_as_the_first_start(self):
        with Desktop() as desk, tempfile.TemporaryDirectory() as folder:
            os.chmod(folder, 0o755)
            picture = os.path.join(folder, 'a.png')
            write_png(picture, 40, 30)
            app = desk.start_program(args=['--open', picture])
            wait_for(lambda: app.page.evaluate(TOAST) == 'Файл загружен', 40, 0.1, 'the picture opened')
            self.assertEqual(app.page.evaluate(CANVAS_SIZE), [40, 30])


if __name__ == '__main__':
    unittest.main()
