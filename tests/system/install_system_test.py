"""The installed program: the files `make install` puts in place and `make uninstall` takes away;
the Debian package installed and run by a freshly created ordinary user with the web engine's
sandbox on; the message when the system refuses the sandbox its namespaces; the page's own
storage across a restart and a page process that dies.

The tests that create a user or install a package need root (as make test runs here) and say so
when skipped. They leave no user, package or file behind, however they end."""
import base64
import contextlib
import ctypes
import fcntl
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

from cdp import Cdp, CdpError
from harness import QUIT_SOON, REPO, build_dir, Desktop, run_tests, sandboxed, throwaway_user, wait_for

PACKAGE = 'quorvane'
SETTINGS_KEY = 'quorvane.settings.v1'
ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256)
# Relative to the prefix: everything an installed copy consists of.
INSTALLED = ['bin/quorvane', 'share/applications/app.quorvane.Quorvane.desktop',
             'share/metainfo/app.quorvane.Quorvane.metainfo.xml', 'share/man/man1/quorvane.1.gz',
             *[f'share/icons/hicolor/{n}x{n}/apps/quorvane.png' for n in ICON_SIZES]]
# Installing the package and making test users are serialised across worktrees that share this
# machine, by a lock on a folder that is always there, so no lock file is left behind.
LOCK = '/tmp'


def run(*args, env=None, timeout=300):
    r = subprocess.run(args, capture_output=True, text=True, env=env, timeout=timeout)
    if r.returncode:
        raise AssertionError(f'{" ".join(args)} failed ({r.returncode}): {r.stdout[-1500:]}{r.stderr[-1500:]}')
    return r.stdout


def small_png():
    """A 4 x 3 RGB PNG, built here so the test needs no picture library."""
    def chunk(kind, data):
        return (len(data).to_bytes(4, 'big') + kind + data
                + zlib.crc32(kind + data).to_bytes(4, 'big'))
    rows = b''.join(b'\0' + b''.join(bytes([60 * x, 100 * y, 200]) for x in range(4)) for y in range(3))
    header = (4).to_bytes(4, 'big') + (3).to_bytes(4, 'big') + bytes([8, 2, 0, 0, 0])
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')


def need_root():
    if os.geteuid() != 0:
        raise unittest.SkipTest('needs root: it creates a user (useradd) and installs a Debian package (apt-get); '
                                'make test runs as root on the CI machine')
    for tool in ('useradd', 'userdel', 'setpriv', 'apt-get', 'dpkg-query', 'cpack'):
        if not shutil.which(tool):
            raise unittest.SkipTest(f'needs {tool}, which this machine lacks')


@contextlib.contextmanager
def machine_lock():
    fd = os.open(LOCK, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX)
        yield
    finally:
        os.close(fd)  # releases the lock


def installed(package=PACKAGE):
    r = subprocess.run(['dpkg-query', '-W', '-f=${Status}', package], capture_output=True, text=True)
    return r.returncode == 0 and 'install ok installed' in r.stdout


def listing(folders):
    """Every entry of each folder, to see what a run added."""
    return {d: sorted(os.listdir(d)) for d in folders if os.path.isdir(d)}


class InstallTree(unittest.TestCase):
    """`make install` with PREFIX and DESTDIR puts every file in place, the copy it installs keeps
    its files in the user's folders, and `make uninstall`'s script takes all of them away again.
    Runs as anyone: it installs into a folder of its own."""

    def test_install_then_uninstall(self):
        stage = tempfile.mkdtemp(prefix='quorvane-install-')
        try:
            manifest = os.path.join(stage, 'installed-files.txt')
            env = dict(os.environ, DESTDIR=stage)
            run('cmake', '--install', build_dir(), '--prefix', '/opt/qv', env=env)
            with open(os.path.join(build_dir(), 'install_manifest.txt')) as f:
                listed = [stage + line.strip() for line in f if line.strip()]
            with open(manifest, 'w') as f:
                f.write('\n'.join(listed) + '\n')
            files = sorted(os.path.relpath(os.path.join(d, n), stage + '/opt/qv')
                           for d, _, names in os.walk(stage + '/opt/qv') for n in names)
            self.assertEqual(files, sorted(INSTALLED))
            self.assertEqual(sorted(listed), sorted(f'{stage}/opt/qv/{p}' for p in INSTALLED))
            self.assertTrue(os.access(f'{stage}/opt/qv/bin/quorvane', os.X_OK))
            with open(f'{stage}/opt/qv/share/applications/app.quorvane.Quorvane.desktop') as f:
                entry = f.read()
            self.assertIn('\nExec=quorvane --open %F\n', entry)
            self.assertIn('\n[Desktop Action capture]\nName=Снимок экрана\nExec=quorvane --capture\n', entry)
            self.assertIn('\nIcon=quorvane\n', entry)

            # An installed copy keeps its files in the user's folders even where it could write
            # beside itself (root can, and the test may run as root).
            before = listing(d for d, _, _ in os.walk(stage))
            with Desktop() as desk:
                app = desk.start_program(f'{stage}/opt/qv/bin/quorvane')
                # The page stores its settings once at start.
                settings = os.path.join(desk.env['XDG_CONFIG_HOME'], 'Quorvane', 'Quorvane.settings.json')
                wait_for(lambda: os.path.isfile(settings), 20, 0.1, 'the settings in the user folder')
                shot = app.page.settle(f"App.AddHistoryShot('{base64.b64encode(small_png()).decode()}')")
                self.assertEqual(shot[0], 'ok', shot)
                app.page.evaluate(QUIT_SOON)
                self.assertEqual(app.wait_exit(), 0)
                self.assertTrue(os.path.isfile(os.path.join(desk.env['XDG_DATA_HOME'], 'Quorvane', 'history', shot[1])))
            self.assertEqual(listing(d for d, _, _ in os.walk(stage)), before, 'the program wrote into the installation')

            # A file beside the installed ones that the program never installed stays.
            foreign = f'{stage}/opt/qv/share/applications/other.desktop'
            with open(foreign, 'w') as f:
                f.write('[Desktop Entry]\n')
            run('cmake', f'-DMANIFEST={manifest}', '-P', os.path.join(REPO, 'packaging', 'uninstall.cmake'))
            left = [os.path.join(d, n) for d, _, names in os.walk(stage) for n in names]
            self.assertEqual(left, [foreign])
        finally:
            shutil.rmtree(stage, ignore_errors=True)


class PageStorage(unittest.TestCase):
    """The page's local storage lives in the user's data folder and survives a restart; the
    web engine keeps no HTTP cache under ~/.cache."""

    def test_survives_a_restart(self):
        with Desktop() as desk:
            app = desk.start_program()
            app.page.evaluate("localStorage.setItem('quorvane.test.marker', 'kept'), true")
            app.page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)

            storage = os.path.join(desk.env['XDG_DATA_HOME'], 'Quorvane', 'webengine')
            self.assertTrue(glob.glob(os.path.join(storage, 'Local Storage', '*')), os.listdir(desk.env['HOME']))
            self.assertFalse(os.path.exists(os.path.join(desk.env['XDG_CACHE_HOME'], 'Quorvane')))

            again = desk.start_program()
            self.assertEqual(again.page.evaluate("localStorage.getItem('quorvane.test.marker')"), 'kept')
            again.page.evaluate(QUIT_SOON)
            self.assertEqual(again.wait_exit(), 0)


class PageProcess(unittest.TestCase):
    """A page process that dies after the page came up is replaced: the page loads again and
    answers, in the same window."""

    def test_a_crashed_page_is_reloaded(self):
        with Desktop() as desk:
            app = desk.start_program()
            wait_for(app.viewable, 20, what='the window')
            window = app.window()
            app.page.evaluate('window.beforeTheCrash = true')
            app.close_page()
            self.crash(app)
            # A fresh page: what the old one held is gone, and it answers again.
            wait_for(lambda: self.fresh_page(app), 40, 0.5, 'the page loaded again')
            self.assertEqual(app.page.settle('App.CanCloseWindow()'), ('ok', False))
            self.assertEqual(app.window(), window)
            self.assertTrue(app.viewable())
            self.assertNotIn('cannot start', app.stderr())
            app.page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)

    def test_a_page_that_keeps_crashing_ends_the_program(self):
        # Three reloads in a row are tried; the page ending again soon after the third ends
        # the program with the reason, instead of reloading forever.
        with Desktop() as desk:
            app = desk.start_program()
            wait_for(app.viewable, 20, what='the window')
            for crash in range(4):
                app.page.evaluate('window.beforeTheCrash = true')
                app.close_page()
                self.crash(app)
                if crash < 3:
                    wait_for(lambda: self.fresh_page(app), 40, 0.5, f'the page loaded again after crash {crash + 1}')
            self.assertEqual(app.wait_exit(30), 1, 'a program that gave up ends with a failure')
            self.assertIn('the page cannot start: the page process crashed', app.stderr())
            self.assertIn('again after 3 reloads in a row', app.stderr())

    @staticmethod
    def crash(app):
        crasher = Cdp(app.port, timeout=5)
        with contextlib.suppress(CdpError, OSError):  # the answer may go with the process
            crasher.call('Page.crash')
        crasher.close()

    @staticmethod
    def fresh_page(app):
        try:
            page = Cdp(app.port, timeout=5)
        except (CdpError, OSError):
            return False
        try:
            return page.evaluate("typeof window.beforeTheCrash === 'undefined' && typeof window.App === 'object'")
        except (CdpError, OSError):
            return False
        finally:
            page.close()


class InstalledForAUser(unittest.TestCase):
    """The Debian package (or, when a quorvane package is already installed here, a staged
    `make install`) run by a fresh ordinary user: the page comes up with the sandbox on, a
    settings change and a stored shot survive a restart in the user's XDG folders, nothing is
    written into the installation's folders, and the package removes cleanly."""

    def setUp(self):
        need_root()

    def test_installed_program_for_an_ordinary_user(self):
        with machine_lock(), contextlib.ExitStack() as cleanup:
            work = tempfile.mkdtemp(prefix='quorvane-package-')
            cleanup.callback(shutil.rmtree, work, True)
            if installed():
                prefix = self.stage(work, cleanup)
            else:
                prefix = self.install_package(work, cleanup)
            exe = os.path.join(prefix, 'bin', 'quorvane')
            folders = sorted({os.path.dirname(os.path.join(prefix, p)) for p in INSTALLED})
            before = listing(folders)

            user = cleanup.enter_context(throwaway_user())
            config = os.path.join(user.pw_dir, '.config', 'Quorvane')
            data = os.path.join(user.pw_dir, '.local', 'share', 'Quorvane')
            with Desktop(user=user) as desk:
                app = desk.start_program(exe)
                page = app.page
                wait_for(app.viewable, 30, what='the window')
                self.assertEqual(page.settle('App.LoadSettingsJSON()')[0], 'ok')
                renderers = wait_for(app.page_processes, 20, 0.1, 'the page process')
                for pid in renderers:
                    self.assertTrue(sandboxed(pid, app.proc.pid), f'page process {pid} runs outside the sandbox')
                self.assertNotIn('Sandboxing disabled', app.stderr())

                # A change made in the settings dialog, and a shot for the history.
                page.evaluate("document.getElementById('themeSelect').value = 'light',"
                              "document.getElementById('saveSettingsBtn').click(), true")
                settings = os.path.join(config, 'Quorvane.settings.json')
                wait_for(lambda: '"theme": "light"' in self.read(settings), 20, 0.1, 'the settings file')
                page.evaluate("localStorage.setItem('quorvane.test.marker', 'kept'), true")
                shot = page.settle(f"App.AddHistoryShot('{base64.b64encode(small_png()).decode()}')")
                self.assertEqual(shot[0], 'ok', shot)
                self.assertTrue(os.path.isfile(os.path.join(data, 'history', shot[1])))
                page.evaluate(QUIT_SOON)
                self.assertEqual(app.wait_exit(), 0)

                for path in (settings, os.path.join(data, 'history', shot[1])):
                    self.assertEqual(os.stat(path).st_uid, user.pw_uid, path)

                again = desk.start_program(exe)
                page = again.page
                wait_for(lambda: page.evaluate('document.body.dataset.theme') == 'light', 20, 0.1,
                         'the light theme after the restart')
                self.assertEqual(page.evaluate("localStorage.getItem('quorvane.test.marker')"), 'kept')
                listed = page.settle('App.ListHistoryShots()')
                self.assertEqual([s['file'] for s in listed[1]], [shot[1]])

                # The user's later starts reach the running copy, and the window-less ones work.
                picture = os.path.join(user.pw_dir, 'снимок.png')
                with open(picture, 'wb') as f:
                    f.write(small_png())
                os.chown(picture, user.pw_uid, user.pw_gid)

                def later(*args):
                    return subprocess.run(desk.as_user([exe, *args]), env=desk.env, cwd=user.pw_dir,
                                          capture_output=True, timeout=60)
                self.assertEqual(later('--version').stdout, b'Quorvane 1.0.1\n')
                self.assertEqual(later('--open', 'снимок.png').returncode, 0)
                wait_for(lambda: page.evaluate("document.getElementById('toast').textContent") == 'Файл загружен',
                         20, 0.1, 'the picture opened in the running copy')
                self.assertEqual(later('--capture').returncode, 0)
                wait_for(lambda: page.evaluate(
                    "!document.getElementById('captureModeModal').classList.contains('hidden')"), 20, 0.1,
                    'the mode chooser of the running copy')
                shot_out = later('--screenshot', '-')
                self.assertEqual((shot_out.returncode, shot_out.stdout[:8]), (0, b'\x89PNG\r\n\x1a\n'))
                self.assertEqual(again.proc.poll(), None, 'the running copy still runs')
                page.evaluate(QUIT_SOON)
                self.assertEqual(again.wait_exit(), 0)
            self.assertEqual(listing(folders), before, 'the program wrote into the installation')

    @staticmethod
    def read(path):
        try:
            with open(path) as f:
                return f.read()
        except OSError:
            return ''

    def install_package(self, work, cleanup):
        run('cpack', '-G', 'DEB', '--config', os.path.join(build_dir(), 'CPackConfig.cmake'), '-B', work)
        arch = run('dpkg', '--print-architecture').strip()
        deb = os.path.join(work, f'quorvane_1.0.1_{arch}.deb')
        self.assertTrue(os.path.isfile(deb), os.listdir(work))
        fields = run('dpkg-deb', '--field', deb, 'Depends')
        for needed in ('libqt6webenginecore6', 'libqt6webenginecore6-bin', 'fonts-noto-color-emoji',
                       'fonts-dejavu-core', 'qt6-qpa-plugins'):
            self.assertRegex(fields, rf'(^|, ){needed}( |,|$)')
        env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
        cleanup.callback(self.remove_package, env)
        run('apt-get', 'install', '-y', '-q', '--no-install-recommends', '-o', 'DPkg::Lock::Timeout=120', deb, env=env)
        files = run('dpkg-query', '-L', PACKAGE).split()
        for path in INSTALLED:
            self.assertIn(f'/usr/{path}', files)
        self.package_files = [f for f in files if os.path.isfile(f)]
        return '/usr'

    def remove_package(self, env):
        if installed():
            subprocess.run(['apt-get', 'purge', '-y', '-q', '-o', 'DPkg::Lock::Timeout=120', PACKAGE],
                           capture_output=True, env=env)
        self.assertFalse(installed(), 'the package is still installed')
        self.assertEqual([f for f in getattr(self, 'package_files', []) if os.path.exists(f)], [],
                         'files the package left behind')

    def stage(self, work, cleanup):
        """`make install DESTDIR=…` into a folder only root may write."""
        stage = os.path.join(work, 'stage')
        os.chmod(work, 0o755)
        run('cmake', '--install', build_dir(), '--prefix', '/usr', env=dict(os.environ, DESTDIR=stage))
        return stage + '/usr'


class SandboxRefused(unittest.TestCase):
    """An ordinary user on a system that refuses user namespaces: the program says what is
    missing on standard error and ends, instead of showing an empty window."""

    def setUp(self):
        need_root()

    def test_the_program_says_what_is_missing(self):
        with machine_lock(), contextlib.ExitStack() as cleanup:
            folder = tempfile.mkdtemp(prefix='quorvane-refused-')
            cleanup.callback(shutil.rmtree, folder, True)
            os.chmod(folder, 0o755)
            exe = os.path.join(folder, 'quorvane')
            shutil.copy2(os.path.join(build_dir(), 'quorvane'), exe)
            user = cleanup.enter_context(throwaway_user())
            desk = cleanup.enter_context(Desktop())
            env = {'PATH': '/usr/bin:/bin', 'DISPLAY': desk.display, 'HOME': user.pw_dir, 'LANG': 'C.UTF-8'}
            err = os.path.join(folder, 'stderr')
            status, seconds = run_where_namespaces_are_refused([exe], env, user, err)
            with open(err) as f:
                said = f.read()
            self.assertEqual(status, 1, said)
            self.assertLess(seconds, 20)
            self.assertIn("Error: the page cannot start: the web engine's sandbox needs user namespaces", said)
            self.assertIn('user.max_user_namespaces is 0', said)
            self.assertFalse(os.path.exists(os.path.join(user.pw_dir, '.config', 'Quorvane')))


def run_where_namespaces_are_refused(argv, env, user, stderr_path, timeout=30):
    """Runs argv as `user` inside a user namespace of its own whose limit for further user
    namespaces is 0, as on a system with unprivileged user namespaces switched off. Returns the
    exit status and the seconds it took."""
    libc = ctypes.CDLL(None, use_errno=True)
    ready_r, ready_w = os.pipe()
    mapped_r, mapped_w = os.pipe()
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:  # the child: nothing here may return into the test runner
        try:
            os.close(ready_r)
            os.close(mapped_w)
            if libc.unshare(0x10000000) != 0:  # CLONE_NEWUSER
                os._exit(120)
            os.write(ready_w, b'u')
            os.read(mapped_r, 1)
            with open('/proc/sys/user/max_user_namespaces', 'w') as f:
                f.write('0')
            fd = os.open(stderr_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.setgroups([])
            os.setgid(user.pw_gid)
            os.setuid(user.pw_uid)
            os.dup2(fd, 2)
            null = os.open(os.devnull, os.O_RDWR)
            os.dup2(null, 0)
            os.dup2(null, 1)
            os.execve(argv[0], argv, env)
        finally:
            os._exit(121)
    os.close(ready_w)
    os.close(mapped_r)
    try:
        if os.read(ready_r, 1) != b'u':
            raise AssertionError('the child could not make its user namespace')
        # Root outside maps root and the test user inside, each to itself.
        for name, ids in (('uid_map', (0, user.pw_uid)), ('gid_map', (0, user.pw_gid))):
            with open(f'/proc/{pid}/{name}', 'w') as f:
                f.write(''.join(f'{i} {i} 1\n' for i in ids))
        os.write(mapped_w, b'm')
        end = start + timeout
        while True:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                return os.waitstatus_to_exitcode(status), time.monotonic() - start
            if time.monotonic() > end:
                raise AssertionError('the program did not end where its sandbox is refused')
            time.sleep(0.05)
    finally:
        os.close(ready_r)
        os.close(mapped_w)
        with contextlib.suppress(ChildProcessError, ProcessLookupError):
            if os.waitpid(pid, os.WNOHANG) == (0, 0):
                os.kill(pid, 9)
                os.waitpid(pid, 0)


if __name__ == '__main__':
    run_tests()
