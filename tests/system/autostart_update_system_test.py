"""Start at sign-in and the update check in the real program: the settings dialog's box writes
the autostart entry a desktop's launcher (GLib's gio) starts the program from with -autostart,
and the update area shows what a local update service answers."""
import http.server
import json
import os
import subprocess
import threading
import time
import unittest

from harness import QUIT_SOON, Desktop, wait_for

OPEN_SETTINGS = "document.getElementById('settingsBtn').click()"
BOX_READY = ("!document.getElementById('autostartRow').classList.contains('hidden')"
             " && !document.getElementById('autostartCheck').disabled")
BOX_CHECKED = "document.getElementById('autostartCheck').checked"
TOGGLE_AND_SAVE = ("document.getElementById('autostartCheck').click();"
                   " document.getElementById('saveSettingsBtn').click()")
RESULT = "document.getElementById('updateResult').innerText"


def processes_of(program):
    """pid → argument list of every process running the program file `program`."""
    found = {}
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            if os.readlink(f'/proc/{pid}/exe') != program:
                continue
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                found[int(pid)] = [a.decode() for a in f.read().split(b'\0')[:-1]]
        except OSError:
            pass
    return found


class AutostartSwitch(unittest.TestCase):
    def test_the_box_writes_an_entry_the_launcher_starts_and_removes_only_it(self):
        with Desktop(screen='1280x800') as desk:
            folder = os.path.join(desk.env['XDG_CONFIG_HOME'], 'autostart')
            entry = os.path.join(folder, 'Quorvane.desktop')
            os.makedirs(folder)
            other = os.path.join(folder, 'other.desktop')
            with open(other, 'w') as f:
                f.write('[Desktop Entry]\nType=Application\nName=Other\nExec=other\n')

            app = desk.start_program()
            page = app.page
            program = os.readlink(f'/proc/{app.proc.pid}/exe')
            page.evaluate(OPEN_SETTINGS)
            wait_for(lambda: page.evaluate(BOX_READY), 10, 0.1, 'the autostart box')
            self.assertFalse(page.evaluate(BOX_CHECKED))
            page.evaluate(TOGGLE_AND_SAVE)
            wait_for(lambda: os.path.exists(entry), 10, 0.1, 'the autostart entry')
            with open(entry, encoding='utf-8') as f:
                self.assertIn(f'Exec="{program}" -autostart\n', f.read())

            # The entry starts the program as the session does at log-in, when no copy runs yet
            # (a later start only hands over to the running copy).
            page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)
            before = set(processes_of(program))
            # The program started inherits gio's output: a file, not a pipe someone waits on.
            log = os.path.join(desk.tmp, 'gio.log')
            with open(log, 'wb') as out:
                launched = subprocess.run(['gio', 'launch', entry], env=desk.env, stdin=subprocess.DEVNULL,
                                          stdout=out, stderr=out, timeout=30)
            with open(log, encoding='utf-8', errors='replace') as f:
                self.assertEqual(launched.returncode, 0, f.read())
            started = {}
            try:
                wait_for(lambda: started.update({p: a for p, a in processes_of(program).items() if p not in before})
                         or started, 20, 0.1, 'the program started from the entry')
                self.assertEqual(list(started.values()), [[program, '-autostart']])
                # The argument changes nothing at start: that copy runs like any other.
                time.sleep(3)
                for pid in started:
                    with open(f'/proc/{pid}/stat') as f:
                        self.assertNotIn(f.read().split(') ')[1][0], 'ZX', 'the copy started with -autostart ended')
            finally:
                for pid in started:
                    os.kill(pid, 9)

            app = desk.start_program()
            page = app.page
            page.evaluate(OPEN_SETTINGS)
            wait_for(lambda: page.evaluate(BOX_READY), 10, 0.1, 'the autostart box')
            self.assertTrue(page.evaluate(BOX_CHECKED))
            page.evaluate(TOGGLE_AND_SAVE)
            wait_for(lambda: not os.path.exists(entry), 10, 0.1, 'the entry removed')
            self.assertEqual(sorted(os.listdir(folder)), ['other.desktop'])


class Service(http.server.BaseHTTPRequestHandler):
    """Answers the check with whatever the test put in `answer` (status, JSON body)."""
    answer = (200, {})
    paths = []

    def do_GET(self):
        Service.paths.append(self.path)
        status, body = Service.answer
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


class UpdateCheck(unittest.TestCase):
    def test_the_area_shows_what_the_local_service_answers(self):
        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Service)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            with Desktop(screen='1280x800') as desk:
                origin = f'http://127.0.0.1:{server.server_address[1]}'
                app = desk.start_program(extra_env={'QUORVANE_UPDATE_URL': origin})
                page = app.page
                page.evaluate(OPEN_SETTINGS)
                cases = [
                    ((200, {'newer': True, 'latest_version': '2.0.0', 'changelog': '<b>fixed</b> & more',
                            'download_url': 'https://quorvane.app/get'}),
                     'Доступна версия 2.0.0.\n<b>fixed</b> & more\nСкачать'),
                    ((200, {'newer': False, 'latest_version': '1.0.1'}), 'У вас последняя версия.'),
                    ((403, {'code': 'product_blocked', 'error': 'blocked build', 'server_time': 'now'}),
                     'Ошибка проверки обновлений: the update service refused: product_blocked (blocked build)'),
                ]
                for answer, shown in cases:
                    Service.answer = answer
                    page.evaluate("document.getElementById('checkUpdateBtn').click()")
                    wait_for(lambda: page.evaluate(RESULT) == shown, 20, 0.1, f'the area showing {shown!r}')
                self.assertEqual(Service.paths, ['/api/v1/update/check?product=quorvane&version=1.0.1'] * 3)
                self.assertEqual(page.evaluate("document.querySelectorAll('#updateResult b b, #updateResult script').length"), 0)
        finally:
            server.shutdown()
            server.server_close()


if __name__ == '__main__':
    unittest.main()
