"""System-test harness: a virtual desktop (Xvfb + Openbox + a D-Bus session) and the real
program on it, driven through the page's DevTools protocol and X11 tools.

    with Desktop(screen='1366x768') as desk:
        app = desk.start_program()           # build*/quorvane, remote debugging on loopback
        app.page.settle('App.CanCloseWindow()')   # -> ('ok', False)
        desk.xdotool('key', 'alt+F4')
        app.wait_exit()

Everything started is killed on every path (context exit, exceptions, SIGTERM, interpreter
exit). Display numbers come from QUORVANE_TEST_DISPLAYS ("first-last", default 300-399); the
first free one is taken.
"""
import atexit
import contextlib
import glob
import json
import os
import pwd
import unittest
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Cdp, CdpError  # noqa: E402

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))

_live = []  # Desktops not yet closed, for the exit paths


def _cleanup_all():
    for d in list(_live):
        d.close()


atexit.register(_cleanup_all)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))


# Quits the program from its page a moment after the evaluation has answered: a quit run
# inside the evaluation can end the process before DevTools delivers the answer.
QUIT_SOON = 'void setTimeout(() => App.QuitApplication(), 100)'


def build_dir():
    """The build directory under test: $QUORVANE_BUILD_DIR, else the one holding this run."""
    env = os.environ.get('QUORVANE_BUILD_DIR')
    if env:
        return os.path.abspath(env)
    return os.path.join(REPO, 'build')


def wait_for(predicate, timeout=30.0, interval=0.05, what='condition'):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError(f'timed out waiting for {what}')
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def descendants(pid):
    """The process ids below `pid`."""
    children = {}
    for stat in glob.glob('/proc/[0-9]*/stat'):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(stat.split('/')[2]))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def processes_of(uid):
    """The ids of the processes running as `uid` (not the ended ones waiting to be reaped)."""
    found = []
    for status in glob.glob('/proc/[0-9]*/status'):
        try:
            with open(status) as f:
                fields = dict(line.split(':', 1) for line in f if ':' in line)
        except OSError:
            continue
        if str(uid) in fields.get('Uid', '').split()[:2] and not fields.get('State', '').strip().startswith('Z'):
            found.append(int(status.split('/')[2]))
    return found


_users_made = 0


@contextlib.contextmanager
def throwaway_user():
    """A fresh ordinary user with a home of its own (needs root), removed again on every path,
    with any process still running as it."""
    global _users_made
    _users_made += 1
    name = f'qvtest{os.getpid()}' + (f'x{_users_made}' if _users_made > 1 else '')
    r = subprocess.run(['useradd', '--create-home', '--user-group', '--shell', '/bin/sh', name],
                       capture_output=True, text=True, timeout=120)
    if r.returncode:
        raise RuntimeError(f'useradd {name} failed ({r.returncode}): {r.stderr.strip()}')
    try:
        user = pwd.getpwnam(name)
        yield user
    finally:
        home = pwd.getpwnam(name).pw_dir
        uid = pwd.getpwnam(name).pw_uid
        for attempt in range(50):
            left = processes_of(uid)
            if not left:
                break
            for pid in left:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL if attempt else signal.SIGTERM)
            time.sleep(0.1)
        if subprocess.run(['userdel', '--remove', name], capture_output=True).returncode not in (0, 12):
            sys.stderr.write(f'userdel {name}: still in use; forcing it\n')
            # Still in use by a process that has not quite ended: force it.
            time.sleep(1)
            subprocess.run(['userdel', '--force', '--remove', name], capture_output=True)
        shutil.rmtree(home, ignore_errors=True)


def sandboxed(pid, program_pid):
    """Whether a page process runs in a user namespace of its own under a seccomp filter."""
    with open(f'/proc/{pid}/status') as f:
        seccomp = [line.split()[1] for line in f if line.startswith('Seccomp:')]
    return os.readlink(f'/proc/{pid}/ns/user') != os.readlink(f'/proc/{program_pid}/ns/user') and seccomp == ['2']


class Program:
    """One running copy of the program (or the probe) with its page connection."""

    def __init__(self, desktop, proc, port):
        self.desktop = desktop
        self.proc = proc
        self.port = port
        self._page = None
        self._window = None

    @property
    def page(self):
        if self._page is None:
            def page_ready():
                try:
                    targets = json.load(urllib.request.urlopen(f'http://127.0.0.1:{self.port}/json', timeout=2))
                except OSError:
                    return None
                return any(t.get('url', '').startswith('quorvane://app/') for t in targets)
            wait_for(lambda: self.proc.poll() is not None or page_ready(), 30, 0.2, 'the page target')
            if self.proc.poll() is not None:
                raise RuntimeError(f'the program ended early with status {self.proc.returncode}: {self.stderr()}')
            self._page = Cdp(self.port)
            wait_for(lambda: self._page.evaluate(
                "document.readyState === 'complete' && typeof window.App === 'object'"), 20, 0.1, 'the page to load')
        return self._page

    def window(self):
        """X id of the main window (the program's top-level named "Quorvane" with content)."""
        if self._window is None:
            def find():
                out = self.desktop.run('xdotool', 'search', '--pid', str(self.proc.pid), '--name', '^Quorvane$',
                                       check=False).stdout.split()
                for wid in out:
                    g = self.desktop.geometry(wid)
                    if g and g['width'] > 1 and g['height'] > 1:
                        return wid
                return None
            self._window = wait_for(find, 20, 0.1, 'the main window')
        return self._window

    def viewable(self):
        return self.desktop.map_state(self.window()) == 'IsViewable'

    def other_windows(self):
        """The program's viewable windows other than the main one (dialogs, message boxes)."""
        main = self.window()
        found = self.desktop.run('xdotool', 'search', '--pid', str(self.proc.pid), '--onlyvisible', '--name', '.',
                                 check=False).stdout.split()
        return [w for w in found if w != main]

    def page_processes(self):
        """The process ids of the program's page processes (the web engine's renderers)."""
        out = []
        for pid in descendants(self.proc.pid):
            try:
                with open(f'/proc/{pid}/cmdline', 'rb') as f:
                    if b'--type=renderer' in f.read():
                        out.append(pid)
            except OSError:
                pass
        return out

    def wait_exit(self, timeout=15):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError('the program did not end') from None

    def alive(self):
        return self.proc.poll() is None

    def close_page(self):
        if self._page is not None:
            self._page.close()
            self._page = None

    def _read(self, path):
        try:
            with open(path, encoding='utf-8', errors='replace') as f:
                return f.read()
        except OSError:
            return ''

    def stderr(self):
        return self._read(self.proc.stderr_path)

    def stdout(self):
        return self._read(self.proc.stdout_path)


class Session:
    """What every test desktop has, whatever draws it: a folder of its own, the processes it
    started (all ended on close, on exceptions, on SIGTERM and at interpreter exit), a private
    session bus, and the programs under test. Desktop (X11) and wayland_rig.Sway build on it;
    `program_class` is the Program kind their start_program() returns."""

    program_class = Program

    def __init__(self, user=None):
        self.user = user
        self.procs = []
        self.programs = []
        self.tmp = tempfile.mkdtemp(prefix='quorvane-system-')
        self.env = None

    # -- lifecycle --
    def __enter__(self):
        _live.append(self)
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _start(self):
        raise NotImplementedError

    def _spawn(self, args, env=None, log=None):
        out = open(log, 'wb') if log else subprocess.DEVNULL
        try:
            p = subprocess.Popen(args, env=env or self.env, stdout=out, stderr=subprocess.STDOUT if log else out,
                                 stdin=subprocess.DEVNULL, start_new_session=True)
        finally:
            if log:
                out.close()
        self.procs.append(p)
        return p

    def _make_fakebin(self):
        """The folder of fake_command()s, first on the programs' PATH."""
        self.fakebin = os.path.join(self.tmp, 'bin')
        os.makedirs(self.fakebin, mode=0o700)
        if self.user:
            os.chmod(self.fakebin, 0o755)
        return self.fakebin

    def _start_bus(self):
        """A private session bus of our own, as the session's user; its address goes in env."""
        bus = subprocess.Popen(self.as_user(['dbus-daemon', '--session', '--nofork', '--print-address=1']), env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                               start_new_session=True, text=True)
        self.procs.append(bus)
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        if not address:
            raise RuntimeError('the session bus did not start')
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address

    def as_user(self, args):
        """`args` run as the desktop's user (through setpriv, which keeps the process id)."""
        if not self.user:
            return list(args)
        return ['setpriv', f'--reuid={self.user.pw_uid}', f'--regid={self.user.pw_gid}', '--init-groups', '--',
                *args]

    def close(self):
        for program in self.programs:
            program.close_page()
        self.programs = []
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(self.procs):
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
        self.procs = []
        shutil.rmtree(self.tmp, ignore_errors=True)
        if self in _live:
            _live.remove(self)

    # -- programs --
    def for_user(self, path):
        """`path` (a helper program of the build, or a script of this folder) as a copy in this
        session's own folder, which its user can reach: the checkout may lie in a folder only
        its owner may enter. A script comes with the other scripts here, which it may import."""
        folder = os.path.join(self.tmp, 'for-user')
        os.makedirs(folder, exist_ok=True)
        os.chmod(folder, 0o755)
        sources = [path]
        if path.endswith('.py'):
            here = os.path.dirname(path)
            sources = [os.path.join(here, n) for n in sorted(os.listdir(here)) if n.endswith('.py')]
        for source in sources:
            target = os.path.join(folder, os.path.basename(source))
            if not os.path.exists(target):
                shutil.copy2(source, target)
                os.chmod(target, 0o755)
        return os.path.join(folder, os.path.basename(path))

    def program_copy(self, exe):
        """build/<exe> as a copy in a folder of this desktop's own. The program keeps its settings
        file and its history beside the executable when it can write there, so every desktop
        starts from none and leaves the build folder as it was."""
        folder = os.path.join(self.tmp, 'program')
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, exe)
        if not os.path.exists(path):
            source = os.path.join(build_dir(), exe)
            try:
                os.link(source, path)
            except OSError:
                shutil.copy2(source, path)
        return path

    def start_program(self, exe='quorvane', args=(), debug=True, extra_env=None):
        """Starts a copy of build/<exe> (see program_copy) on this desktop, or `exe` itself when it
        is an absolute path; with debug, the page is reachable via .page."""
        path = exe if os.path.isabs(exe) else self.program_copy(exe)
        env = dict(self.env)
        port = free_port()
        if debug:
            env['QTWEBENGINE_REMOTE_DEBUGGING'] = f'127.0.0.1:{port}'
        env.update(extra_env or {})
        base = os.path.join(self.tmp, f'{os.path.basename(path)}-{len(self.procs)}')
        with open(base + '.out', 'wb') as out, open(base + '.err', 'wb') as err:
            p = subprocess.Popen(self.as_user([path, *args]), env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                 start_new_session=True)
        p.stdout_path, p.stderr_path = base + '.out', base + '.err'
        self.procs.append(p)
        program = self.program_class(self, p, port)
        self.programs.append(program)
        return program

    def fake_command(self, name, script):
        """Puts an executable shell script named `name` first on the program's PATH."""
        path = os.path.join(self.fakebin, name)
        with open(path, 'w') as f:
            f.write('#!/bin/sh\n' + script)
        os.chmod(path, 0o755)
        return path

    def run(self, *args, check=True):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, check=check, timeout=30)


class Desktop(Session):
    """An X11 desktop: Xvfb, Openbox (unless window_manager=False) and a private session bus."""

    def __init__(self, screen='1920x1080', window_manager=True, user=None):
        """`user` (a pwd entry; needs root): the session bus and the programs run as that user,
        with the user's own home and the XDG folders left to their defaults."""
        super().__init__(user)
        self.screen = screen
        self.window_manager = window_manager
        self.display = None

    def _claimed(self, server, n):
        """Waits for a just-started X server on display n. Two tests may pick the same free
        number at once; the lock file names the one server that won it, so the socket alone
        does not prove the display is ours. A loser is stopped and forgotten."""
        def owns():
            try:
                with open(f'/tmp/.X{n}-lock') as f:
                    return int(f.read().strip()) == server.pid
            except (OSError, ValueError):
                return False
        try:
            wait_for(lambda: server.poll() is not None or (os.path.exists(f'/tmp/.X11-unix/X{n}') and owns()), 10)
        except TimeoutError:
            pass
        if server.poll() is None and owns():
            return True
        if server.poll() is None:
            server.kill()
            server.wait()
        self.procs.remove(server)
        return False

    def _start(self):
        first, last = (int(x) for x in os.environ.get('QUORVANE_TEST_DISPLAYS', '300-399').split('-'))
        for n in range(first, last + 1):
            if os.path.exists(f'/tmp/.X{n}-lock') or os.path.exists(f'/tmp/.X11-unix/X{n}'):
                continue
            # -noreset: by default the server resets when its last client leaves, and a client
            # connecting during that reset (the window manager right after the xdpyinfo probe)
            # is refused.
            # 'WxH' is 24 bits deep; 'WxHxD' names the depth.
            size = self.screen if self.screen.count('x') == 2 else f'{self.screen}x24'
            xvfb = self._spawn(['Xvfb', f':{n}', '-screen', '0', size, '-nolisten', 'tcp', '-noreset'],
                               env=os.environ.copy(), log=os.path.join(self.tmp, f'xserver-{n}.log'))
            if self._claimed(xvfb, n):
                self.display = f':{n}'
                break
        if not self.display:
            raise RuntimeError('no free X display in the range')

        self._make_fakebin()
        if self.user:
            self.env = self._user_env()
            # The user runs the program's copy and the helpers from this folder's sub-folders.
            os.chmod(self.tmp, 0o711)
        else:
            home = os.path.join(self.tmp, 'home')
            runtime = os.path.join(self.tmp, 'runtime')
            for d in (home, runtime):
                os.makedirs(d, mode=0o700)
            self.env = {
                'PATH': self.fakebin + os.pathsep + os.environ.get('PATH', '/usr/bin:/bin'),
                'DISPLAY': self.display, 'HOME': home, 'XDG_RUNTIME_DIR': runtime,
                'XDG_CONFIG_HOME': os.path.join(home, '.config'), 'XDG_DATA_HOME': os.path.join(home, '.local/share'),
                'XDG_CACHE_HOME': os.path.join(home, '.cache'), 'LANG': 'C.UTF-8',
            }
        wait_for(lambda: self.run('xdpyinfo', check=False).returncode == 0, 30, 0.1, 'the X server')
        # A private session bus of our own (dbus-launch's X11 autolaunch is needless here).
        self._start_bus()
        if self.window_manager:
            self._start_window_manager()

    def _user_env(self):
        """The environment of a login of self.user: its home, a runtime folder of its own, no
        XDG folder variables (so the defaults under the home apply) and the system's PATH."""
        runtime = os.path.join(self.user.pw_dir, '.runtime')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.chown(runtime, self.user.pw_uid, self.user.pw_gid)
        return {'PATH': '/usr/local/bin:/usr/bin:/bin', 'DISPLAY': self.display, 'HOME': self.user.pw_dir,
                'USER': self.user.pw_name, 'LOGNAME': self.user.pw_name, 'XDG_RUNTIME_DIR': runtime,
                'LANG': 'C.UTF-8'}

    def _start_window_manager(self):
        """Starts Openbox on the display and waits until it manages it."""
        log = os.path.join(self.tmp, 'openbox.log')
        wm = self._spawn(['openbox'], log=log)
        try:
            wait_for(lambda: wm.poll() is not None or '_NET_SUPPORTING_WM_CHECK(WINDOW)' in self.run(
                'xprop', '-root', '_NET_SUPPORTING_WM_CHECK', check=False).stdout, 40, 0.1, 'Openbox')
        except TimeoutError as e:
            raise TimeoutError(f'{e} ({self._keep_logs(wm)})') from None
        if wm.poll() is not None:
            raise RuntimeError(f'Openbox exited with {wm.returncode} ({self._keep_logs(wm)})')

    def _keep_logs(self, stuck):
        """Copies this desktop's logs (X server, window manager) and what `stuck` is doing (its
        state and, through gdb, its threads' stacks) to a folder that outlives the desktop;
        answers where they are, for the failure's message."""
        folder = os.environ.get('QUORVANE_TEST_LOGS') or os.path.join(build_dir(), 'test-results', 'desktops')
        folder = os.path.join(folder, f'{os.path.basename(self.tmp)}-display{self.display.lstrip(":")}')
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(self.tmp):
            if name.endswith('.log'):
                shutil.copy(os.path.join(self.tmp, name), folder)
        with open(os.path.join(folder, 'stuck.txt'), 'w') as out:
            state = 'running' if stuck.poll() is None else f'exited with {stuck.returncode}'
            out.write(f'{stuck.args} {state}\n')
            for probe in (['xprop', '-root'], ['xdpyinfo'],
                          ['gdb', '-p', str(stuck.pid), '-batch', '-ex', 'thread apply all bt']):
                if probe[0] == 'gdb' and stuck.poll() is not None:
                    continue
                try:
                    r = subprocess.run(probe, env=self.env, capture_output=True, text=True, timeout=30)
                    out.write(f'\n$ {" ".join(probe)}\n{r.stdout}{r.stderr}')
                except (OSError, subprocess.TimeoutExpired) as e:
                    out.write(f'\n$ {" ".join(probe)}\n{e}\n')
        with open(os.path.join(self.tmp, 'openbox.log'), errors='replace') as f:
            said = f.read()[-2000:]
        return f'{state}; its output: {said!r}; logs kept in {folder}'

    # -- X11 helpers --
    def xdotool(self, *args):
        return self.run('xdotool', *args).stdout

    def geometry(self, wid):
        """Root position and size of a window, or None if it is gone."""
        r = self.run('xwininfo', '-id', str(wid), check=False)
        if r.returncode:
            return None
        info = {}
        for line in r.stdout.splitlines():
            key, _, value = line.strip().partition(':')
            info[key] = value.strip()
        return {'x': int(info['Absolute upper-left X']), 'y': int(info['Absolute upper-left Y']),
                'width': int(info['Width']), 'height': int(info['Height']), 'map': info['Map State']}

    def map_state(self, wid):
        g = self.geometry(wid)
        return g['map'] if g else None

    def prop(self, wid, name):
        return self.run('xprop', '-id', str(wid), name, check=False).stdout.strip()

    def wm_close(self, wid):
        """Asks the window manager to close the window (_NET_CLOSE_WINDOW), as a taskbar or
        a title-bar button would."""
        send_client_message(self.display, int(wid, 0) if isinstance(wid, str) else wid, '_NET_CLOSE_WINDOW',
                            [0, 2, 0, 0, 0])

    def screenshot(self, path):
        self.run('import', '-window', 'root', path)


def send_client_message(display, wid, message, data):
    """Sends an EWMH client message about `wid` to the root window (libX11 through ctypes)."""
    import ctypes
    import ctypes.util
    x = ctypes.CDLL(ctypes.util.find_library('X11'))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                    ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                    ('format', ctypes.c_int), ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]

    dpy = x.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError('cannot open display ' + display)
    try:
        ev = ClientMessage()
        ev.type = 33  # ClientMessage
        ev.send_event = 1
        ev.window = wid
        ev.message_type = x.XInternAtom(dpy, message.encode(), 0)
        ev.format = 32
        for i, v in enumerate(data):
            ev.data[i] = v
        mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        x.XSendEvent(dpy, x.XDefaultRootWindow(dpy), 0, mask, ctypes.byref(ev))
        x.XFlush(dpy)
    finally:
        x.XCloseDisplay(dpy)


class ProbeCase(unittest.TestCase):
    """Tests sharing one desktop with the probe program (the program plus probe operations)."""

    @classmethod
    def setUpClass(cls):
        cls.desk = Desktop().__enter__()
        try:
            cls.app = cls.desk.start_program('quorvane_probe')
            cls.page = cls.app.page
        except BaseException:
            cls.desk.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desk.close()


# CTest's SKIP_RETURN_CODE for the system tests that may skip (their .cmake files set it).
SKIPPED = 77


def run_tests():
    """Runs the calling script's tests (CTest runs one class at a time) and exits: 1 when one
    failed, SKIPPED when every test that ran was skipped (the machine lacks what they need, so
    CTest shows the reason instead of a pass), else 0."""
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.testsRun and len(result.skipped) == result.testsRun else 0)
