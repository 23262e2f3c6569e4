"""The program's command line as a script or a desktop sees it: what it prints, where, and
its exit status. None of these needs a display."""
import subprocess
import unittest

from harness import build_dir

NO_DISPLAY = {'PATH': '/usr/bin:/bin', 'LANG': 'C.UTF-8'}
HINT = ' (quorvane --help: справка)\n'
NO_X = 'Error: run shell failed: no display: cannot connect to the X server (DISPLAY not set)\n'


def run(*args):
    return subprocess.run([f'{build_dir()}/quorvane', *args], env=NO_DISPLAY, capture_output=True, timeout=30)


class CommandLineStatuses(unittest.TestCase):
    def test_answers_and_statuses(self):
        rows = [
            # arguments, status, standard output, standard error
            (['--version'], 0, 'Quorvane 1.0.1\n', ''),
            (['--frobnicate'], 2, '', 'quorvane: неизвестный параметр «--frobnicate»' + HINT),
            (['--screenshot'], 2, '', 'quorvane: у параметра «--screenshot» нет значения' + HINT),
            (['--display', '0'], 2, '', 'quorvane: --display действует только вместе с --screenshot' + HINT),
            (['--screenshot', '-', '--display', 'x'], 2, '',
             'quorvane: --display: ожидается номер экрана (0, 1, …), получено «x»' + HINT),
            (['picture.png'], 2, '', 'quorvane: лишний аргумент «picture.png»' + HINT),
            # No display: the start fails, and says so.
            ([], 1, '', NO_X),
            (['-autostart'], 1, '', NO_X),
        ]
        for args, status, out, err in rows:
            with self.subTest(args=args):
                r = run(*args)
                self.assertEqual((r.returncode, r.stdout.decode(), r.stderr.decode()), (status, out, err))

    def test_help_lists_every_option_on_standard_output(self):
        r = run('--help')
        self.assertEqual((r.returncode, r.stderr), (0, b''))
        text = r.stdout.decode()
        self.assertTrue(text.startswith('Использование: quorvane'), text)
        for option in ('--screenshot ФАЙЛ', '--display N', '--help', '--version'):
            self.assertIn(option, text)


if __name__ == '__main__':
    unittest.main()
