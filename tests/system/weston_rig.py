"""A Weston 10 desktop: a compositor that offers programs neither a screen copy nor a data
control, with a private session bus and the program as a native Wayland client on it.

    with Weston() as weston:                  # the headless backend: one output, no seat at all
        weston.globals()                      # the interfaces it offers (weston-info)
        app = weston.start_program()          # build/quorvane, its page over DevTools
        app.page.settle('App.ListMonitors()')
        app.view()                            # its window in Weston's scene graph

    with Weston(seat=True) as weston:         # the X11 backend on an Xvfb of its own: a seat with
        weston.click(640, 360)                #   a keyboard and a pointer, fed through XTEST
        weston.key('ctrl+c')
        weston.wl_paste_types()               # the selection, read as a focused client reads it

The headless backend makes no input devices and so no wl_seat: nothing ever has the keyboard
focus and nobody has a clipboard. `seat=True` is the same compositor with real input: Weston
draws into an X window, and xdotool's keys and clicks reach its clients as events with serials.

As root the rig makes a throwaway ordinary user (or takes `user`, a pwd entry) and runs Weston,
the bus, the tools and the programs as it; otherwise as the current user. Everything started
is ended on every path and a user made here is removed. A failure inside the with block keeps
the logs (Weston's, the programs', the scene graph) in build/test-results/desktops/.
"""
import contextlib
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Desktop, Program, descendants, throwaway_user, wait_for  # noqa: E402
from wayland_rig import WaylandLogin, WlClipboard  # noqa: E402

SOCKET = 'wayland-1'  # in the rig's own runtime folder, so no other compositor can hold it
OUTSIDE = 32  # the X screen's width beyond Weston's window (seat=True)


def need_weston(seat=False):
    """Skips the calling test when this machine lacks Weston or a tool the rig drives."""
    tools = ['weston', 'weston-info', 'weston-debug', 'dbus-daemon']
    if seat:
        tools += ['Xvfb', 'xdpyinfo', 'xdotool', 'wl-copy', 'wl-paste', 'weston-simple-shm']
    if os.geteuid() == 0:
        tools += ['useradd', 'userdel', 'setpriv']
    for tool in tools:
        if not shutil.which(tool):
            raise unittest.SkipTest(f'needs {tool} (the Weston rig), which this machine lacks')
    # The scene-graph dump the rig reads windows from, with their clients' process ids, came
    # with Weston 10.
    version = subprocess.run(['weston', '--version'], capture_output=True, text=True, timeout=30).stdout
    m = re.match(r'weston (\d+)\.', version)
    if not m or int(m.group(1)) < 10:
        raise unittest.SkipTest(f'needs Weston 10 or later, this machine has {version.strip() or "an unknown one"}')


# A view in Weston's scene-graph dump: its header line, then its lines indented one more tab.
VIEW = re.compile(r"^\tView \d+ \(role (?P<role>[^,]*), PID (?P<pid>-?\d+), surface ID (?P<surface>\d+), "
                  r"(?P<what>.*), 0x[0-9a-f]+\):$")
TOPLEVEL = re.compile(r"^top-level window '(?P<title>.*)' of (?P<app_id>.*)$")
POSITION = re.compile(r'^\t\tposition: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)$')


def parse_scene(text):
    """The views of a scene-graph dump, top layer first: role, pid, surface, title and app_id
    (top-level windows only, else None), rect (x, y, width, height) and layer (its position,
    an int). Weston lists only the views of the layers it shows: a hidden or minimised
    window has none."""
    views, layer = [], None
    for line in text.splitlines():
        m = re.match(r'^Layer \d+ \(pos (0x[0-9a-f]+)\):$', line)
        if m:
            layer = int(m.group(1), 16)
            continue
        m = VIEW.match(line)
        if m:
            top = TOPLEVEL.match(m['what'])
            views.append({'role': m['role'], 'pid': int(m['pid']), 'surface': int(m['surface']),
                          'title': top['title'] if top else None, 'app_id': top['app_id'] if top else None,
                          'rect': None, 'layer': layer})
            continue
        m = POSITION.match(line)
        if m and views and views[-1]['rect'] is None:
            x0, y0, x1, y1 = (int(v) for v in m.groups())
            views[-1]['rect'] = (x0, y0, x1 - x0, y1 - y0)
    return views


class WestonProgram(Program):
    """A running copy of the program on Weston: its page as on X11, its windows from Weston's
    scene graph (the top-level views whose client is the program's process). A window hidden
    and shown again is a new surface, so the main window is found afresh at every ask."""

    def _views(self):
        return [v for v in self.desktop.windows() if v['pid'] == self.proc.pid]

    def _main(self, views):
        return next((v for v in views if v['title'] == 'Quorvane' and v['rect'] and v['rect'][2] > 1
                     and v['rect'][3] > 1), None)

    def window(self):
        """The main window's surface id (the program's top-level titled "Quorvane"), once shown."""
        return wait_for(lambda: self._main(self._views()), 30, 0.1, 'the main window')['surface']

    def view(self):
        """The main window's view, or None while Weston shows none (hidden, minimised)."""
        return self._main(self._views())

    def viewable(self):
        return self.view() is not None

    def other_windows(self):
        """The program's shown top-level views other than the main one (dialogs, message boxes)."""
        views = self._views()
        main = self._main(views)
        return [v['surface'] for v in views if v is not main]


class Weston(WaylandLogin, WlClipboard):
    rig_name = 'weston'

    program_class = WestonProgram

    def __init__(self, size=(1280, 720), seat=False, user=None):
        """`size`: the one output's mode. `seat`: the X11 backend on an Xvfb of its own (a seat
        with a keyboard and a pointer) instead of the headless one (no seat). `user`: a pwd
        entry to run as (root only); as root without one a throwaway user is made."""
        super().__init__(user)
        self.size = tuple(size)
        self.seat = seat
        self.weston_proc = None
        self.x = None  # the Xvfb Weston draws into (seat=True)
        self._stack = contextlib.ExitStack()
        self.startup_seconds = None

    # -- start-up --
    def _start(self):
        need_weston(self.seat)
        begun = time.monotonic()
        if os.geteuid() == 0 and self.user is None:
            self.user = self._stack.enter_context(throwaway_user())
        self._login('Weston')
        self._start_bus()

        config = os.path.join(self.tmp, 'weston.ini')
        with open(config, 'w') as f:
            f.write(self.config())
        os.chmod(config, 0o644)
        w, h = self.size
        # --debug offers the debug protocol weston-debug reads the scene graph through.
        args = ['weston', f'--config={config}', f'--socket={SOCKET}', f'--width={w}', f'--height={h}',
                '--use-pixman', '--idle-time=0', '--debug']
        weston_env = dict(self.env)
        if self.seat:
            # Xvfb runs as us; local clients of any user may connect to it.
            # A strip of X screen right of Weston's window: see click().
            self.x = self._stack.enter_context(Desktop(screen=f'{w + OUTSIDE}x{h}', window_manager=False))
            weston_env['DISPLAY'] = self.x.display
            args.append('--backend=x11-backend.so')
        else:
            args.append('--backend=headless-backend.so')
        self.weston_proc = self._spawn(self.as_user(args), env=weston_env, log=os.path.join(self.tmp, 'weston.log'))
        self.env['WAYLAND_DISPLAY'] = SOCKET
        with self._logs_on_failure():
            self._wait_for_weston()
        self.startup_seconds = time.monotonic() - begun

    def config(self):
        """weston.ini: the desktop shell without its panel or animations (a closing window's
        fade keeps the keyboard focus from the window below until it ends), no screen
        blanking, no input method (its on-screen keyboard is a client of its own), no Xwayland."""
        return ('[core]\nshell=desktop-shell.so\nidle-time=0\nxwayland=false\n'
                '[shell]\npanel-position=none\nbackground-color=0xff204060\nlocking=false\n'
                'animation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\n'
                '[input-method]\npath=\n')

    def _wait_for_weston(self):
        """Waits until Weston answers with its output, its shell and (seat=True) its seat."""
        wanted = {'wl_output', 'xdg_wm_base'} | ({'wl_seat'} if self.seat else set())

        def ready():
            if self.weston_proc.poll() is not None:
                return True
            if not os.path.exists(os.path.join(self.runtime, SOCKET)):
                return False
            return wanted <= set(self.globals(check=False))
        wait_for(ready, 30, 0.05, "Weston's globals")
        if self.weston_proc.poll() is not None:
            raise RuntimeError(f'weston exited with {self.weston_proc.returncode}: {self._read("weston.log")[-2000:]}')

    # -- ending --
    def close(self):
        left = [pid for p in self.procs if p.poll() is None for pid in descendants(p.pid)]
        super().close()
        for pid in left:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        # The Xvfb, then a throwaway user, with anything still running as it.
        self._stack.close()

    kept_files = ('.log', '.out', '.err', '.ini')

    def keep_state(self, folder):
        if self.weston_proc and self.weston_proc.poll() is None:
            for name, args in (('globals.txt', ['weston-info']), ('scene-graph.txt', ['weston-debug', 'scene-graph'])):
                r = self.run(*args, check=False)
                with open(os.path.join(folder, name), 'w') as f:
                    f.write(r.stdout + r.stderr)

    def run(self, *args, check=True, input=None, text=True, timeout=30):
        """A tool run as the user, on this Weston (and no X display)."""
        return subprocess.run(self.as_user(args), env=self.env, capture_output=True, text=text, check=check,
                              input=input, timeout=timeout)

    def globals(self, check=True):
        """The names of the interfaces Weston offers its clients."""
        r = self.run('weston-info', check=check)
        return re.findall(r"^interface: '([^']+)'", r.stdout, re.M)

    def scene(self):
        """Every view Weston shows (see parse_scene)."""
        return parse_scene(self.run('weston-debug', 'scene-graph').stdout)

    def windows(self):
        """The top-level windows Weston shows: role xdg_toplevel, with pid, title, app_id, rect."""
        return [v for v in self.scene() if v['role'] == 'xdg_toplevel']

    # -- input and the selection (seat=True) --
    def _need_seat(self):
        if not self.seat:
            raise RuntimeError('the headless Weston has no seat: start the rig with seat=True')

    # The selection (wl_copy, wl_paste, wl_paste_types) needs a seat: Weston offers no data
    # control, and wl-clipboard's tools read and set it from a window of their own.
    _clipboard_ready = _need_seat

    def xdotool(self, *args):
        """xdotool on the X display Weston draws into: its input reaches Weston's seat."""
        self._need_seat()
        return self.x.xdotool(*args)

    def pointer_move(self, x, y):
        """Puts Weston's pointer at (x, y) of the output. Weston's X11 backend moves its pointer
        by the X pointer's motion relative to the last event, and to the X pointer's place only
        when it enters Weston's window: so the X pointer leaves the window to the strip beside
        it first and comes back in at (x, y) (Weston's window is at the X screen's corner)."""
        w, h = self.size
        if not (0 <= x < w and 0 <= y < h):
            raise ValueError(f'({x}, {y}) is outside the output {w}x{h}')
        # xdotool's --sync waits forever for a move to where the pointer already is.
        self.xdotool('mousemove', str(w + OUTSIDE // 2), str(y))
        self.xdotool('mousemove', str(round(x)), str(round(y)))

    def click(self, x, y, button=1):
        """A click at (x, y) of the output."""
        self.pointer_move(x, y)
        self.xdotool('click', str(button))

    def key(self, *keys):
        """Keys (xdotool's names: 'ctrl+c', 'Escape') to the window with Weston's keyboard focus.
        X sends them to the window under its pointer, which stays over Weston's (see pointer_move)."""
        self.xdotool('key', '--delay', '20', *keys)

    def other_window(self):
        """Another client's window (weston-simple-shm): Weston gives a new window the keyboard
        focus. Returns its process once Weston shows the window; ending the process closes it."""
        p = subprocess.Popen(self.as_user(['weston-simple-shm']), env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(p)
        wait_for(lambda: p.poll() is not None or any(v['pid'] == p.pid for v in self.windows()), 20, 0.05,
                 'the other window')
        if p.poll() is not None:
            raise RuntimeError(f'weston-simple-shm ended with {p.returncode}')
        return p
