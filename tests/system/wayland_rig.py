"""The Wayland rig: headless sway (wlroots, pixman renderer, no input devices) with outputs laid
side by side, a private session bus, and the program as a native Wayland client on it.

    with Sway(outputs=[('1920x1080', 1), ('1280x720', 1.5)]) as sway:
        sway.outputs()                        # names, logical rects, scales, modes
        win = sway.native_window('HEADLESS-2')  # a known picture, full screen on that output
        sway.grim('HEADLESS-2')               # Image(width, height, rgb): the compositor's pixels
        sway.click(2000, 100)                 # the virtual pointer, in layout coordinates
        sway.wtype('hello')                   # keys to the focused window
        app = sway.start_program()            # build/quorvane, its page over DevTools
        app.page.settle('App.ListMonitors()')

    with Sway(portal=True, xwayland=True) as sway:
        code, uri = sway.portal_screenshot()  # the screenshot portal, as a program calls it
        sway.portal_picture(uri)              # Image of the file it named (read as the program must)
        sway.run('xdpyinfo')                  # X clients reach XWayland through sway.env's DISPLAY

Sway will not run as root. As root the rig makes a throwaway ordinary user (or takes `user`, a
pwd entry) and runs the compositor, the bus, the tools and the programs as it; otherwise as the
current user. Everything started is ended on every path (the with block, exceptions, SIGTERM,
interpreter exit) and a user made here is removed. A failure inside the with block keeps the
logs (sway's, the programs', the tree) in build/test-results/desktops/.

With portal=True the session has the desktop's screenshot portal: pipewire, the wlr backend
(xdg-desktop-portal-wlr) and xdg-desktop-portal, started in that order on the private bus as the
session's user. The wlr backend runs grim on the whole layout into one fixed file, /tmp/out.png,
for every user of the machine; rigs with the portal take a machine-wide lock for their lifetime
and leave no such file of their user behind. With xwayland=True sway runs XWayland (started on
the first X client) and sway.env carries its DISPLAY.
"""
import collections
import contextlib
import errno
import fcntl
import json
import os
import pwd
import shutil
import signal
import stat
import struct
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Program, Session, build_dir, descendants, processes_of, throwaway_user, wait_for  # noqa: E402

Image = collections.namedtuple('Image', 'width height rgb')

CELL = 32  # the pattern's cell, in physical pixels


def helper(name):
    """A helper program the build makes for the rig (tests/support/, built in tests/system/)."""
    path = os.path.join(build_dir(), 'tests', 'system', name)
    if not os.access(path, os.X_OK):
        raise RuntimeError(f'{path} is missing: build the target {name}')
    return path


def running(pid):
    """Whether process `pid` runs (an ended one waiting to be reaped does not)."""
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


def need_sway():
    """Skips the calling test when this machine has no sway (or not the tools the rig drives)."""
    for tool in ('sway', 'swaymsg', 'grim', 'wtype', 'wl-copy', 'wl-paste', 'dbus-daemon'):
        if not shutil.which(tool):
            raise unittest.SkipTest(f'needs {tool} (the Wayland rig runs headless sway), which this machine lacks')
    if os.geteuid() == 0:
        for tool in ('useradd', 'userdel', 'setpriv'):
            if not shutil.which(tool):
                raise unittest.SkipTest(f'needs {tool} to run sway as an ordinary user')


# The screenshot portal: the frontend, its backends' descriptions (which backend serves which
# interface on which desktop), and the backends the rig can list for it.
PORTAL_FRONTEND = '/usr/libexec/xdg-desktop-portal'
PORTAL_WLR = '/usr/libexec/xdg-desktop-portal-wlr'
PORTAL_FILES = '/usr/share/xdg-desktop-portal/portals'
PORTAL_NAME = 'org.freedesktop.portal.Desktop'
PORTAL_PATH = '/org/freedesktop/portal/desktop'
PORTAL_WLR_NAME = 'org.freedesktop.impl.portal.desktop.wlr'
# The one file the wlr backend (0.7) has grim write every screenshot to, whoever asks.
WLR_PORTAL_FILE = '/tmp/out.png'
# Held by every rig with the portal, across processes: two of them at once would share that file.
PORTAL_LOCK = '/tmp/quorvane-wayland-portal.lock'
PORTAL_CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'portal_screenshot.py')
# The portal client needs python3-dbus and python3-gi, which only Debian's python has.
SYSTEM_PYTHON = '/usr/bin/python3'


class PortalError(RuntimeError):
    """The portal refused a call outright (a D-Bus error, such as an interface it lacks)."""


class PortalFileRefused(RuntimeError):
    """The file a portal answer names is not one to read: a link, not a regular file, not the
    session user's own, or one with other names."""


def need_portal(backends=('wlr', 'gtk')):
    """Skips the calling test when this machine lacks the screenshot portal's pieces."""
    for path in (PORTAL_FRONTEND, PORTAL_WLR, *(os.path.join(PORTAL_FILES, f'{b}.portal') for b in backends)):
        if not os.path.exists(path):
            raise unittest.SkipTest(f'needs {path} (the screenshot portal), which this machine lacks')
    for tool in ('pipewire', 'dbus-send', 'convert'):
        if not shutil.which(tool):
            raise unittest.SkipTest(f'needs {tool} for the screenshot portal, which this machine lacks')
    if subprocess.run([SYSTEM_PYTHON, '-c', 'import dbus, gi.repository.GLib'], capture_output=True).returncode:
        raise unittest.SkipTest('needs python3-dbus and python3-gi to call the screenshot portal')


def need_xwayland():
    for tool in ('Xwayland', 'xdpyinfo'):
        if not shutil.which(tool):
            raise unittest.SkipTest(f'needs {tool} (XWayland in the sway session), which this machine lacks')


def portal_interfaces(backend):
    """The interfaces a backend's .portal file says it implements."""
    with open(os.path.join(PORTAL_FILES, f'{backend}.portal')) as f:
        for line in f:
            if line.startswith('Interfaces='):
                return [i for i in line.split('=', 1)[1].strip().split(';') if i]
    return []


_portal_lock_held = {'fd': None, 'depth': 0}


@contextlib.contextmanager
def portal_lock(timeout=200):
    """Holds the machine-wide lock of rigs with the screenshot portal (flock on PORTAL_LOCK):
    the wlr backend writes every user's screenshot to the same file, so two such rigs at once,
    in any processes, would read each other's. Taken again inside this process it is held
    already (a test that plants a file there before a rig starts holds it around both)."""
    held = _portal_lock_held
    if held['depth']:
        held['depth'] += 1
        try:
            yield
        finally:
            held['depth'] -= 1
        return
    fd = None

    def attempt():
        nonlocal fd
        if fd is None:
            try:
                fd = os.open(PORTAL_LOCK, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
            except FileNotFoundError:
                with contextlib.suppress(FileExistsError):
                    fd = os.open(PORTAL_LOCK, os.O_RDONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC,
                                 0o644)
                    os.fchmod(fd, 0o644)  # readable by every user whatever the umask: a read-only open locks
                return False
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        return True
    try:
        wait_for(attempt, timeout, 0.2, f'{PORTAL_LOCK} (another rig with the screenshot portal runs)')
        held['fd'], held['depth'] = fd, 1
        yield
    finally:
        held['fd'], held['depth'] = None, 0
        if fd is not None:
            os.close(fd)


def decode_png(data):
    """Image of a PNG's bytes (imagemagick's convert, to 8-bit RGB)."""
    r = subprocess.run(['convert', 'png:-', '-depth', '8', '-alpha', 'off', 'ppm:-'], input=data,
                       capture_output=True, timeout=60)
    if r.returncode:
        raise ValueError(f'not a PNG convert reads: {r.stderr.decode(errors="replace").strip()}')
    return read_ppm(r.stdout)


def uri_path(uri):
    """The local path of a file:// URI."""
    parts = urllib.parse.urlsplit(uri)
    if parts.scheme != 'file' or parts.netloc not in ('', 'localhost'):
        raise PortalFileRefused(f'not a local file URI: {uri!r}')
    return urllib.parse.unquote(parts.path)


# -- the known picture ------------------------------------------------------------------------

def pattern_colour(x, y, index=0):
    """The pattern window's colour at physical pixel (x, y) on output number `index`."""
    cx, cy = x // CELL, y // CELL
    rgb = (16 + (7 * cx) % 240, 16 + (11 * cy) % 240, 200 - 80 * (index % 3))
    if checker_cell(cx, cy) and (x + y) % 2:
        rgb = tuple(255 - c for c in rgb)
    return rgb


def checker_cell(cx, cy):
    """Whether the cell holds the one-pixel checkerboard (its colour and its complement)."""
    return (cx + 2 * cy) % 5 == 0


def pattern(width, height, index=0):
    """The pattern window's picture at width x height physical pixels (see pattern_colour):
    cells of CELL pixels whose red grows to the right and green downwards, the output's own
    blue, and a one-pixel checkerboard in every fifth cell."""
    blue = 200 - 80 * (index % 3)
    rows = {}
    out = bytearray()
    for y in range(height):
        cy = y // CELL
        key = (cy, y % 2)
        if key not in rows:
            green = 16 + (11 * cy) % 240
            row = bytearray()
            for x0 in range(0, width, CELL):
                cx = x0 // CELL
                n = min(CELL, width - x0)
                base = bytes((16 + (7 * cx) % 240, green, blue))
                if not checker_cell(cx, cy):
                    row += base * n
                    continue
                other = bytes(255 - c for c in base)
                pair = base + other if (x0 + y) % 2 == 0 else other + base
                row += pair * (n // 2) + pair[:3] * (n % 2)
            rows[key] = bytes(row)
        out += rows[key]
    return Image(width, height, bytes(out))


def mismatches(got, want, interior=0, limit=8):
    """Where two pictures differ: up to `limit` (x, y, got, want) and the count of differing
    pixels. With interior > 0 only the pattern's plain cells count, less `interior` pixels at
    each cell edge and at the picture's own edges: what survives a compositor's resampling
    at a fractional scale."""
    if (got.width, got.height) != (want.width, want.height):
        raise AssertionError(f'picture is {got.width}x{got.height}, expected {want.width}x{want.height}')
    w, h = want.width, want.height
    stride = 3 * w
    found, count = [], 0

    def note(y, x0, x1):
        nonlocal count
        a, b = got.rgb[y * stride + 3 * x0:y * stride + 3 * x1], want.rgb[y * stride + 3 * x0:y * stride + 3 * x1]
        if a == b:
            return
        for i in range(x1 - x0):
            pa, pb = a[3 * i:3 * i + 3], b[3 * i:3 * i + 3]
            if pa != pb:
                count += 1
                if len(found) < limit:
                    found.append((x0 + i, y, tuple(pa), tuple(pb)))

    for y in range(h):
        if not interior:
            note(y, 0, w)
            continue
        if not (interior <= y % CELL < CELL - interior and interior <= y < h - interior):
            continue
        for x0 in range(0, w, CELL):
            if checker_cell(x0 // CELL, y // CELL):
                continue
            lo, hi = max(x0 + interior, interior), min(x0 + CELL - interior, w - interior)
            if lo < hi:
                note(y, lo, hi)
    return found, count


def read_ppm(data):
    """Image of a binary PPM (P6, 8 bits), as grim writes it."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    magic, width, height, depth = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b'P6' or depth != 255:
        raise ValueError(f'not an 8-bit binary PPM: {magic!r} {depth}')
    rgb = data[pos + 1:pos + 1 + 3 * width * height]
    if len(rgb) != 3 * width * height:
        raise ValueError('short PPM')
    return Image(width, height, rgb)


# -- a cursor that draws nothing ---------------------------------------------------------------

# The names compositors and toolkits ask a cursor theme for (the X11 core names and the CSS
# ones): all of them get the same see-through image.
CURSOR_NAMES = '''
left_ptr default arrow top_left_arrow left_arrow right_ptr xterm text ibeam vertical-text hand1 hand2
pointer pointing_hand openhand closedhand grab grabbing crosshair cross tcross cell move fleur all-scroll
dnd-move dnd-copy dnd-link dnd-none dnd-ask copy alias not-allowed no-drop forbidden crossed_circle
wait watch progress left_ptr_watch half-busy help question_arrow whats_this context-menu zoom-in zoom-out
size_ver size_hor size_bdiag size_fdiag size_all ns-resize ew-resize nesw-resize nwse-resize n-resize
s-resize e-resize w-resize ne-resize nw-resize se-resize sw-resize col-resize row-resize split_h split_v
sb_h_double_arrow sb_v_double_arrow sb_up_arrow sb_down_arrow sb_left_arrow sb_right_arrow top_side
bottom_side left_side right_side top_left_corner top_right_corner bottom_left_corner bottom_right_corner
up_arrow pirate X_cursor
'''.split()
BLANK_CURSOR_THEME = 'quorvane-blank'


def blank_xcursor(size=24):
    """An Xcursor file of one fully transparent size x size image."""
    image = struct.pack('<9I', 36, 0xFFFD0002, size, 1, size, size, 0, 0, 0) + bytes(4 * size * size)
    header = struct.pack('<4sIII', b'Xcur', 16, 0x10000, 1) + struct.pack('<III', 0xFFFD0002, size, 16 + 12)
    return header + image


def write_blank_cursor_theme(icons):
    """A cursor theme under `icons` (a folder for XCURSOR_PATH) whose every cursor is invisible."""
    folder = os.path.join(icons, BLANK_CURSOR_THEME, 'cursors')
    os.makedirs(folder)
    with open(os.path.join(folder, CURSOR_NAMES[0]), 'wb') as f:
        f.write(blank_xcursor())
    for name in CURSOR_NAMES[1:]:
        os.symlink(CURSOR_NAMES[0], os.path.join(folder, name))
    with open(os.path.join(icons, BLANK_CURSOR_THEME, 'index.theme'), 'w') as f:
        f.write(f'[Icon Theme]\nName={BLANK_CURSOR_THEME}\n')
    for root, dirs, files in os.walk(icons):
        os.chmod(root, 0o755)


# -- outputs ----------------------------------------------------------------------------------

def plan_outputs(outputs):
    """The outputs asked for, laid side by side from (0, 0): name (HEADLESS-n, as the headless
    backend names them), mode, scale and logical rect. A logical width is the mode's width over
    the scale, cut to a whole pixel, as wlroots does."""
    planned, x = [], 0
    for i, (mode, scale) in enumerate(outputs):
        w, h = (int(v) for v in mode.split('x'))
        lw, lh = int(w / scale), int(h / scale)
        planned.append({'name': f'HEADLESS-{i + 1}', 'mode': (w, h), 'scale': float(scale),
                        'rect': (x, 0, lw, lh)})
        x += lw
    return planned


class WaylandProgram(Program):
    """A running copy of the program on sway: its page as on X11, its windows from sway's tree
    (the views whose client is the program's process)."""

    def _views(self):
        return [v for v in self.desktop.windows() if v['pid'] == self.proc.pid]

    def window(self):
        """sway's container id of the main window (the program's view named "Quorvane")."""
        if self._window is None:
            def find():
                for v in self._views():
                    if v['name'] == 'Quorvane' and v['rect'][2] > 1 and v['rect'][3] > 1:
                        return v['id']
                return None
            self._window = wait_for(find, 30, 0.1, 'the main window')
        return self._window

    def view(self):
        """The main window's view as windows() lists it, or None while it is not mapped."""
        wid = self.window()
        return next((v for v in self._views() if v['id'] == wid), None)

    def viewable(self):
        v = self.view()
        return bool(v and v['visible'])

    def other_windows(self):
        """The program's mapped views other than the main one (dialogs, message boxes)."""
        main = self.window()
        return [v['id'] for v in self._views() if v['id'] != main]


class NativeWindow:
    """The pattern window (tests/support/pattern_window.cpp) on one output, and what it saw."""

    def __init__(self, sway, proc, app_id, output, index):
        self.sway, self.proc, self.app_id, self.output, self.index = sway, proc, app_id, output, index

    def view(self):
        return next((v for v in self.sway.windows() if v['app_id'] == self.app_id), None)

    def expected(self, width, height):
        """The picture it shows at width x height physical pixels."""
        return pattern(width, height, self.index)

    def events(self, kind=None):
        """What the window reported, as tuples: ('press', button, x, y), ('release', …),
        ('drag', x, y), ('key', qt_key, text), ('paint', width, height, dpr)."""
        with open(self.proc.stdout_path, encoding='utf-8', errors='replace') as f:
            lines = f.read().splitlines()
        out = []
        for line in lines:
            word, *rest = line.split()
            if kind and word != kind:
                continue
            if word == 'key':
                out.append(('key', int(rest[0]), bytes.fromhex(rest[1]).decode() if len(rest) > 1 else ''))
            elif word in ('press', 'release'):
                out.append((word, int(rest[0]), float(rest[1]), float(rest[2])))
            elif word == 'drag':
                out.append((word, float(rest[0]), float(rest[1])))
            elif word == 'paint':
                out.append((word, int(rest[0]), int(rest[1]), float(rest[2])))
        return out

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


class WaylandLogin(Session):
    """What the Wayland rigs share (sway here, and the Weston, GNOME and KDE rigs): the
    environment of a Wayland login for the session's user, with a runtime folder of its own and
    a see-through cursor theme, and the logs kept when the block fails. `rig_name` names the
    rig in its messages."""

    rig_name = 'wayland'

    def __init__(self, user=None):
        super().__init__(user)
        self._made_user = contextlib.ExitStack()

    def _own_user(self):
        """As root without a user given: a throwaway one for the session, gone at close."""
        if os.geteuid() == 0 and self.user is None:
            self.user = self._made_user.enter_context(throwaway_user())

    def _end_processes(self):
        """Ends the started processes, then whatever they left running that is no child of
        ours (the compositor's children, the services the bus started)."""
        left = [pid for p in self.procs if p.poll() is None for pid in descendants(p.pid)]
        super().close()
        for pid in left:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)

    def __exit__(self, kind, value, tb):
        if kind is not None and not issubclass(kind, unittest.SkipTest):
            try:
                sys.stderr.write(f'{self.rig_name} rig: logs kept in {self.keep_logs()}\n')
            except Exception as e:  # the failure itself matters more than its logs
                sys.stderr.write(f'{self.rig_name} rig: the logs could not be kept: {e}\n')
        self.close()

    @property
    def uid(self):
        return self.user.pw_uid if self.user else os.getuid()

    @property
    def home(self):
        return self.env['HOME']

    # Files of the rig's folder kept with the logs, by how their names end.
    kept_files = ('.log', '.out', '.err')

    def keep_logs(self):
        """Copies the logs (the compositor's, the helpers', the programs') and what the rig can
        still learn of the desktop's state (keep_state) to a folder that outlives the rig;
        answers where."""
        folder = os.environ.get('QUORVANE_TEST_LOGS') or os.path.join(build_dir(), 'test-results', 'desktops')
        folder = os.path.join(folder, f'{os.path.basename(self.tmp)}-{self.rig_name}')
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(self.tmp):
            if name.endswith(self.kept_files):
                shutil.copy(os.path.join(self.tmp, name), folder)
        self.keep_state(folder)
        return folder

    def keep_state(self, folder):
        """Writes the desktop's own view of itself into `folder` while it still runs."""

    @contextlib.contextmanager
    def _logs_on_failure(self):
        """The rig's own waits name the kept logs when they fail (a failure the test catches,
        as a subTest does, never reaches __exit__)."""
        try:
            yield
        except (TimeoutError, RuntimeError) as e:
            raise type(e)(f'{e}; logs kept in {self.keep_logs()}') from None

    def _read(self, name):
        try:
            with open(os.path.join(self.tmp, name), errors='replace') as f:
                return f.read()
        except OSError:
            return ''

    def _login(self, desktop, cursor=False, **more):
        """The session's folders and environment, once its user is known: the runtime folder,
        the home (the user's own, or one in the rig's folder when the rig runs as the current
        user), PATH with the fake commands first, XDG_SESSION_TYPE=wayland, XDG_CURRENT_DESKTOP
        `desktop`, no DISPLAY, the extra variables `more`, and unless `cursor` an invisible
        pointer. Returns the runtime folder, also kept in self.runtime."""
        # The user walks through this folder to its runtime folder, the program copy and the
        # helpers' logs are written by us.
        os.chmod(self.tmp, 0o711)
        self._make_fakebin()
        runtime = os.path.join(self.tmp, 'runtime')
        os.makedirs(runtime, mode=0o700)
        if self.user:
            os.chown(runtime, self.user.pw_uid, self.user.pw_gid)
            self.env = {'HOME': self.user.pw_dir, 'USER': self.user.pw_name, 'LOGNAME': self.user.pw_name}
        else:
            home = os.path.join(self.tmp, 'home')
            os.makedirs(home, mode=0o700)
            self.env = {'HOME': home, 'XDG_CONFIG_HOME': os.path.join(home, '.config'),
                        'XDG_DATA_HOME': os.path.join(home, '.local/share'),
                        'XDG_CACHE_HOME': os.path.join(home, '.cache')}
        self.env.update({'PATH': self.fakebin + os.pathsep + '/usr/local/bin:/usr/bin:/bin',
                         'XDG_RUNTIME_DIR': runtime, 'XDG_SESSION_TYPE': 'wayland',
                         'XDG_CURRENT_DESKTOP': desktop, 'LANG': 'C.UTF-8', **more})
        self.runtime = runtime
        if not cursor:
            icons = os.path.join(self.tmp, 'icons')
            write_blank_cursor_theme(icons)
            self.env.update({'XCURSOR_PATH': icons, 'XCURSOR_THEME': BLANK_CURSOR_THEME, 'XCURSOR_SIZE': '24'})
        return runtime


class PointerActions:
    """Clicks and drags made of a rig's pointer_move(x, y), press(button) and release(button),
    in the layout's logical pixels."""

    def click(self, x, y, button='left'):
        self.pointer_move(x, y)
        self.press(button)
        self.release(button)

    def drag(self, start, end, steps=8, button='left'):
        """Presses at `start`, moves in `steps` straight steps to `end` and releases there."""
        self.pointer_move(*start)
        self.press(button)
        for i in range(1, steps + 1):
            self.pointer_move(start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
        self.release(button)


# evdev key codes (linux/input-event-codes.h) of the keys the tests press.
KEY_CODES = {'ctrl': 29, 'shift': 42, 'alt': 56, 'c': 46, 's': 31, 'escape': 1, 'return': 28}


class HelperPointer(PointerActions):
    """The rig's pointer through the helper quorvane_virtual_pointer (tests/support/): a wlroots
    virtual pointer on sway, KWin's fake input (pointer and keys) on KWin. The rig provides
    layout_box() and calls _start_pointer() once its compositor runs, _end_pointer() at close."""

    pointer_proc = None

    def _start_pointer(self):
        with open(os.path.join(self.tmp, 'pointer.log'), 'wb') as log:
            self.pointer_proc = subprocess.Popen(
                self.as_user([self.pointer_program()]), env=self.env, stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, stderr=log, text=True, start_new_session=True)
        self.procs.append(self.pointer_proc)
        line = self.pointer_proc.stdout.readline().strip()
        if line != 'ready':
            raise RuntimeError(f'the virtual pointer did not start: {line!r} {self._read("pointer.log")}')

    def pointer_program(self):
        """The helper's path as the session's user runs it."""
        return self.for_user(helper('quorvane_virtual_pointer'))

    def _end_pointer(self):
        if self.pointer_proc is not None:
            # End of input ends the pointer.
            for pipe in (self.pointer_proc.stdin, self.pointer_proc.stdout):
                with contextlib.suppress(OSError):
                    pipe.close()
            self.pointer_proc = None

    def _pointer(self, command):
        if self.pointer_proc is None or self.pointer_proc.poll() is not None:
            raise RuntimeError(f'the virtual pointer is not running: {self._read("pointer.log")}')
        self.pointer_proc.stdin.write(command + '\n')
        self.pointer_proc.stdin.flush()
        answer = self.pointer_proc.stdout.readline().strip()
        if answer != 'ok':
            raise RuntimeError(f'virtual pointer: {command}: {answer or self._read("pointer.log")}')

    def pointer_move(self, x, y):
        bx, by, bw, bh = self.layout_box()
        if not (bx <= x <= bx + bw and by <= y <= by + bh):
            raise ValueError(f'({x}, {y}) is outside the layout {bx},{by} {bw}x{bh}')
        self._pointer(f'move {round(x - bx)} {round(y - by)} {bw} {bh}')

    def press(self, button='left'):
        self._pointer(f'press {button}')

    def release(self, button='left'):
        self._pointer(f'release {button}')

    def keys(self, *names):
        """The keys pressed in order and released in reverse (keys('ctrl', 'c')); KWin only."""
        self._pointer('keys ' + ' '.join(str(KEY_CODES[n]) for n in names))


class WlClipboard:
    """The selection through wl-clipboard's tools, run as the session's user: where the
    compositor offers data control (sway, KWin) as any program may, with no window of their own;
    elsewhere (Weston) from a window of their own that takes the focus for a moment. A rig
    whose session may lack what they need says so in _clipboard_ready()."""

    def _clipboard_ready(self):
        """Raises when the session cannot have a selection (Weston without a seat)."""

    def wl_copy(self, data, mime='text/plain'):
        """Offers `data` (bytes) as the selection, as `wl-copy` does; returns once the selection
        is it."""
        self._clipboard_ready()
        path = os.path.join(self.tmp, f'copy-{len(self.procs)}')
        with open(path, 'wb') as f:
            f.write(data)
        os.chmod(path, 0o644)
        with open(path, 'rb') as source:
            p = subprocess.Popen(self.as_user(['wl-copy', '--foreground', '--type', mime]), env=self.env,
                                 stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        self.procs.append(p)
        wait_for(lambda: p.poll() is not None or self.wl_paste(mime) == data, 20, 0.05, 'the offered selection')
        if p.poll() is not None:
            raise RuntimeError(f'wl-copy ended with {p.returncode}')
        return p

    def wl_paste(self, mime=None):
        """The selection's content as bytes (of type `mime` when given), or None when nothing
        (or nothing of that type) is offered."""
        self._clipboard_ready()
        r = self.run('wl-paste', '--no-newline', *(['--type', mime] if mime else []), check=False, text=False)
        return r.stdout if r.returncode == 0 else None

    def wl_paste_types(self):
        """The types the selection offers, or [] when there is none."""
        self._clipboard_ready()
        r = self.run('wl-paste', '--list-types', check=False)
        return r.stdout.split() if r.returncode == 0 else []


class Sway(WaylandLogin, HelperPointer, WlClipboard):
    rig_name = 'sway'
    program_class = WaylandProgram

    def __init__(self, outputs=(('1920x1080', 1),), user=None, bar=False, background='#204060', cursor=False,
                 extra_config=(), portal=False, portal_backends=('wlr', 'gtk'), xwayland=False):
        """`outputs`: (mode 'WxH', scale) for each, laid left to right. `user`: a pwd entry to run
        as (root only); as root without one a throwaway user is made. `bar`: swaybar on every
        output (a StatusNotifierItem host for tray icons). `background`: every output's solid
        colour. `cursor`: whether the pointer has a visible image; by default every cursor is
        see-through, since the headless outputs draw the cursor into every grab. `extra_config`:
        lines added to sway's configuration (key bindings, say).
        `portal`: the desktop portal with the wlr backend for screenshots (see _start_portal).
        `portal_backends`: the backends' .portal files the portal reads; xdg-desktop-portal 1.16
        offers the Screenshot interface only while one of them lists an Access implementation
        (gtk's does), so ('wlr',) is a portal without it, as a desktop with only the wlr backend
        installed has. `xwayland`: XWayland for X clients, its DISPLAY in env."""
        super().__init__(user)
        self.planned = plan_outputs(outputs)
        self.bar = bar
        self.background = background
        self.cursor = cursor
        self.extra_config = list(extra_config)
        self.portal = portal
        self.portal_backends = tuple(portal_backends)
        self.xwayland = xwayland
        self.display = None
        self.portal_seconds = None
        self.last_portal_answer = None
        self._portal_lock = contextlib.ExitStack()
        self._portal_locked = False
        self.sway_proc = None
        self._windows_made = 0
        self.startup_seconds = None

    # -- start-up --
    @property
    def uid(self):
        """The session user's id (the throwaway user's as root, else ours)."""
        return self.user.pw_uid if self.user else os.getuid()

    def _start(self):
        need_sway()
        if self.portal:
            need_portal(self.portal_backends)
        if self.xwayland:
            need_xwayland()
        begun = time.monotonic()
        self._own_user()
        if self.portal:
            # Before anything starts: the portal's file must be free for this session's user.
            self._portal_lock.enter_context(portal_lock())
            self._portal_locked = True
            self._clear_portal_file(at_start=True)
        runtime = self._login('sway', cursor=self.cursor)
        self._start_bus()

        config = os.path.join(self.tmp, 'sway.config')
        with open(config, 'w') as f:
            f.write(self.config())
        os.chmod(config, 0o644)
        sway_env = dict(self.env, WLR_BACKENDS='headless', WLR_RENDERER='pixman', WLR_LIBINPUT_NO_DEVICES='1',
                        WLR_HEADLESS_OUTPUTS=str(len(self.planned)))
        # QUORVANE_SWAY_DEBUG=1: sway's debug log in sway.log (kept with the logs on a failure).
        verbose = ['--debug'] if os.environ.get('QUORVANE_SWAY_DEBUG') == '1' else []
        self.sway_proc = self._spawn(self.as_user(['sway', *verbose, '--config', config]), env=sway_env,
                                     log=os.path.join(self.tmp, 'sway.log'))
        with self._logs_on_failure():
            self._wait_for_sway(runtime)
            if self.xwayland:
                self._wait_for_x_display()
            if self.portal:
                self._start_portal()
        self.startup_seconds = time.monotonic() - begun

    def _wait_for_sway(self, runtime):
        """Waits for sway's sockets and outputs, then starts the pointer and the held keyboard."""
        # The socket's name is sway's choice (wayland-1 as a rule): read it from the folder.
        socket_name = wait_for(lambda: self.sway_proc.poll() is not None or self._socket('wayland-'), 30, 0.05,
                               'the Wayland socket')
        ipc = wait_for(lambda: self.sway_proc.poll() is not None or self._socket('sway-ipc.'), 30, 0.05,
                       'the sway IPC socket')
        if self.sway_proc.poll() is not None:
            raise RuntimeError(f'sway exited with {self.sway_proc.returncode}')
        self.env.update({'WAYLAND_DISPLAY': socket_name, 'SWAYSOCK': os.path.join(runtime, ipc)})
        wait_for(self._outputs_ready, 30, 0.1, 'the outputs as configured')
        self._start_pointer()
        # A keyboard that stays: each wtype adds a virtual keyboard of its own, and a seat that
        # gains its first keyboard only then loses the first key to clients still binding it.
        self.keyboard_proc = self._spawn(self.as_user(['wtype', '-s', '2000000']),
                                         log=os.path.join(self.tmp, 'keyboard.log'))
        wait_for(lambda: self.keyboard_proc.poll() is not None or any(
            d['type'] == 'keyboard' for seat in self.swaymsg('-t', 'get_seats') for d in seat['devices']),
            20, 0.05, 'the held keyboard')
        if self.keyboard_proc.poll() is not None:
            raise RuntimeError(f'the held keyboard ended: {self._read("keyboard.log")}')
        if self.bar:
            wait_for(lambda: 'org.kde.StatusNotifierWatcher' in self.bus_names(), 30, 0.1, "swaybar's tray")

    def config(self):
        """The sway configuration: the outputs where they were asked, a solid background, no
        focus on hover, no borders, no bar unless asked."""
        lines = ['xwayland enable' if self.xwayland else 'xwayland disable',
                 f'output * bg {self.background} solid_color']
        for o in self.planned:
            x, y, _, _ = o['rect']
            w, h = o['mode']
            lines.append(f"output {o['name']} mode {w}x{h} position {x} {y} scale {o['scale']:g}")
        # Activation requests keep sway's own answer (the window is marked urgent, not focused):
        # Qt clients send them unasked, and a "focus" answer lets a window take the focus back
        # from one just clicked.
        lines += ['focus_follows_mouse no', 'mouse_warping none',
                  'default_border none', 'default_floating_border none', 'titlebar_border_thickness 0']
        if not self.cursor:
            lines.append(f'seat * xcursor_theme {BLANK_CURSOR_THEME} 24')
        if self.bar:
            lines += ['bar {', '  position top', '  tray_output *', '}']
        lines += self.extra_config
        return '\n'.join(lines) + '\n'

    def _socket(self, prefix):
        for name in sorted(os.listdir(self.runtime)):
            if name.startswith(prefix) and not name.endswith('.lock'):
                return name
        return None

    def _outputs_ready(self):
        try:
            got = self.outputs()
        except (RuntimeError, subprocess.SubprocessError, ValueError):
            return False
        return [(o['name'], o['mode'], o['scale'], o['rect']) for o in got] == \
            [(o['name'], o['mode'], o['scale'], o['rect']) for o in self.planned]

    # -- XWayland --
    def _wait_for_x_display(self):
        """sway (wlroots) opens XWayland's display sockets at start-up and starts the server on
        the first X client. The display is the one whose lock file names sway's process."""
        def mine():
            try:
                names = os.listdir('/tmp/.X11-unix')
            except OSError:
                return None
            for name in sorted(names):
                if name.startswith('X') and name[1:].isdigit() and self._x_lock_pid(name[1:]) == self.sway_proc.pid:
                    return ':' + name[1:]
            return None
        self.display = wait_for(lambda: self.sway_proc.poll() is not None or mine(), 30, 0.05,
                                "XWayland's display socket")
        if self.sway_proc.poll() is not None:
            raise RuntimeError(f'sway exited with {self.sway_proc.returncode}')
        self.env['DISPLAY'] = self.display

    @staticmethod
    def _x_lock_pid(number):
        try:
            with open(f'/tmp/.X{number}-lock') as f:
                return int(f.read().strip().strip('\0'))
        except (OSError, ValueError):
            return None

    def xwayland_pid(self):
        """The process id of the running XWayland server of this session, or None (it starts
        with the first X client). wlroots starts it detached, so it is no child of sway."""
        if not self.display:
            return None
        for pid in processes_of(self.uid):
            try:
                with open(f'/proc/{pid}/cmdline', 'rb') as f:
                    args = f.read().split(b'\0')
            except OSError:
                continue
            if os.path.basename(args[0]) == b'Xwayland' and args[1:2] == [self.display.encode()]:
                return pid
        return None

    def _end_xwayland(self):
        pid = self.xwayland_pid()
        if pid is not None:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
            with contextlib.suppress(TimeoutError):
                wait_for(lambda: not running(pid), 5, 0.05, 'XWayland to end')
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        # A sway that was killed leaves its display's socket and lock behind.
        number = self.display[1:]
        sway = self.sway_proc
        if sway is not None and self._x_lock_pid(number) == sway.pid and not running(sway.pid):
            for path in (f'/tmp/.X11-unix/X{number}', f'/tmp/.X{number}-lock'):
                with contextlib.suppress(OSError):
                    os.unlink(path)

    # -- the screenshot portal --
    def _start_portal(self):
        """pipewire (the wlr backend will not start without its server; no session manager is
        needed for screenshots), then the wlr backend, then xdg-desktop-portal reading only the
        .portal files of `portal_backends`, each started directly as the session's user with
        its own log. Each waits for the one before, so the bus never has to start one itself
        (its activation environment has no WAYLAND_DISPLAY). With XDG_CURRENT_DESKTOP=sway the
        frontend takes the wlr backend for Screenshot; returns once the Screenshot interface
        answers its version, or, for a set of backends without an Access implementation, once
        the portal is on the bus."""
        debug = os.environ.get('QUORVANE_SWAY_DEBUG') == '1'
        pw = self._spawn(self.as_user(['pipewire']), log=os.path.join(self.tmp, 'pipewire.log'))
        wait_for(lambda: pw.poll() is not None or self._socket('pipewire-0'), 30, 0.05, "pipewire's socket")
        if pw.poll() is not None:
            raise RuntimeError(f'pipewire ended with {pw.returncode}: {self._read("pipewire.log")}')
        # A user's services run with umask 022 (systemd's default): grim's file is then 0644.
        with open(os.path.join(self.tmp, 'portal-wlr.log'), 'wb') as log:
            wlr = subprocess.Popen(self.as_user([PORTAL_WLR, '-l', 'DEBUG' if debug else 'INFO']), env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, umask=0o022)
        self.procs.append(wlr)
        wait_for(lambda: wlr.poll() is not None or PORTAL_WLR_NAME in self.bus_names(), 30, 0.05,
                 'the wlr portal backend on the bus')
        if wlr.poll() is not None:
            raise RuntimeError(f'xdg-desktop-portal-wlr ended with {wlr.returncode}: {self._read("portal-wlr.log")}')
        folder = os.path.join(self.tmp, 'portals')
        os.makedirs(folder)
        for backend in self.portal_backends:
            shutil.copy(os.path.join(PORTAL_FILES, f'{backend}.portal'), folder)
        for root, dirs, files in os.walk(folder):
            os.chmod(root, 0o755)
            for name in files:
                os.chmod(os.path.join(root, name), 0o644)
        env = dict(self.env, XDG_DESKTOP_PORTAL_DIR=folder)
        front = self._spawn(self.as_user([PORTAL_FRONTEND, *(['--verbose'] if debug else [])]), env=env,
                            log=os.path.join(self.tmp, 'portal.log'))
        wait_for(lambda: front.poll() is not None or PORTAL_NAME in self.bus_names(), 30, 0.05,
                 'xdg-desktop-portal on the bus')
        if front.poll() is not None:
            raise RuntimeError(f'xdg-desktop-portal ended with {front.returncode}: {self._read("portal.log")}')
        listed = [i for b in self.portal_backends for i in portal_interfaces(b)]
        if 'org.freedesktop.impl.portal.Screenshot' in listed and 'org.freedesktop.impl.portal.Access' in listed:
            wait_for(self.portal_version, 30, 0.1, "the Screenshot portal's version")

    def _clear_portal_file(self, at_start):
        """Removes the wlr backend's file when it is the session user's (or, as root, a user's
        that no longer exists: a throwaway one of an earlier run). At start-up a file of
        another user is an error: the backend could not write there."""
        try:
            st = os.lstat(WLR_PORTAL_FILE)
        except FileNotFoundError:
            return
        try:
            pwd.getpwuid(st.st_uid)
            orphan = False
        except KeyError:
            orphan = os.geteuid() == 0
        if st.st_uid == self.uid or orphan:
            with contextlib.suppress(FileNotFoundError):
                os.unlink(WLR_PORTAL_FILE)
        elif at_start:
            raise RuntimeError(f'{WLR_PORTAL_FILE} belongs to uid {st.st_uid}: the wlr portal would fail to write '
                               'its screenshots there')

    def portal_version(self):
        """The Screenshot portal's version property, or None when the portal lacks the interface."""
        r = self.run('dbus-send', '--session', '--print-reply=literal', f'--dest={PORTAL_NAME}', PORTAL_PATH,
                     'org.freedesktop.DBus.Properties.Get', 'string:org.freedesktop.portal.Screenshot',
                     'string:version', check=False)
        words = r.stdout.split()
        return int(words[-1]) if r.returncode == 0 and words[-2:-1] == ['uint32'] else None

    def portal_screenshot(self, timeout=30, interactive=False):
        """One Screenshot call of the portal, made as the session's user from a program of its
        own (portal_screenshot.py): (response code, uri), the uri None without one; code None
        when no Response came within `timeout` seconds. The call's time to its Response is
        kept in portal_seconds, the whole answer in last_portal_answer. Raises PortalError
        when the portal refuses the call itself."""
        if not self.portal:
            raise RuntimeError('this sway runs without the portal: Sway(portal=True)')
        args = [SYSTEM_PYTHON, self.for_user(PORTAL_CLIENT), '--timeout', str(timeout), *(['--interactive'] if interactive else [])]
        r = self.run(*args, check=False, timeout=timeout + 30)
        try:
            answer = json.loads(r.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            raise RuntimeError(f'the portal client failed ({r.returncode}): {r.stdout}{r.stderr}') from None
        self.last_portal_answer = answer
        self.portal_seconds = answer['seconds']
        if 'error' in answer:
            raise PortalError(answer['error'])
        return answer['code'], answer['uri']

    def portal_picture(self, uri, remove=True):
        """Image of the PNG file a portal answer names, read as the program has to: opened
        without following a link (nor waiting on a FIFO), taken only when it is a regular file
        of the session user's own with no other name, then removed (unless remove=False)
        before it is decoded. Raises PortalFileRefused otherwise."""
        path = uri_path(uri)
        try:
            fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
        except OSError as e:
            if e.errno == errno.ELOOP:
                raise PortalFileRefused(f'{path} is a symbolic link') from None
            raise
        try:
            st = os.fstat(fd)
            if not stat.S_ISREG(st.st_mode):
                raise PortalFileRefused(f'{path} is not a regular file (mode {st.st_mode:o})')
            if st.st_uid != self.uid:
                raise PortalFileRefused(f'{path} belongs to uid {st.st_uid}, not the session user {self.uid}')
            if st.st_nlink != 1:
                raise PortalFileRefused(f'{path} has {st.st_nlink} names')
            chunks = []
            while True:
                chunk = os.read(fd, 1 << 20)
                if not chunk:
                    break
                chunks.append(chunk)
            if remove:
                now = os.lstat(path)
                if (now.st_dev, now.st_ino) == (st.st_dev, st.st_ino):
                    os.unlink(path)
        finally:
            os.close(fd)
        return decode_png(b''.join(chunks))

    # -- ending --
    def close(self):
        self._end_pointer()
        self._end_processes()
        if self.display:
            self._end_xwayland()
        if self._portal_locked:
            # As root the user goes next: a file of its left in /tmp would block the next one.
            self._clear_portal_file(at_start=False)
            self._portal_locked = False
        self._portal_lock.close()
        # A throwaway user goes, with anything still running as it.
        self._made_user.close()

    kept_files = ('.log', '.out', '.err', '.config')

    def keep_state(self, folder):
        if self.env and 'SWAYSOCK' in self.env and self.sway_proc and self.sway_proc.poll() is None:
            for kind in ('get_outputs', 'get_tree', 'get_seats'):
                r = subprocess.run(self.as_user(['swaymsg', '-r', '-t', kind]), env=self.env, capture_output=True,
                                   text=True, timeout=30)
                with open(os.path.join(folder, f'{kind}.json'), 'w') as f:
                    f.write(r.stdout + r.stderr)

    def run(self, *args, check=True, input=None, text=True, timeout=30):
        return subprocess.run(self.as_user(args), env=self.env, capture_output=True, text=text, check=check,
                              input=input, timeout=timeout)

    def swaymsg(self, *args):
        """swaymsg's JSON answer. `swaymsg('-t', 'get_tree')` for a query; a command
        (`swaymsg('[app_id=x] fullscreen enable')`) raises when sway refuses any part of it."""
        r = self.run('swaymsg', '-r', *args, check=False)
        try:
            answer = json.loads(r.stdout)
        except ValueError:
            raise RuntimeError(f'swaymsg {" ".join(args)}: {r.stdout}{r.stderr}') from None
        if isinstance(answer, list) and any(isinstance(a, dict) and a.get('success') is False for a in answer):
            raise RuntimeError(f'swaymsg {" ".join(args)}: {answer}')
        if isinstance(answer, dict) and answer.get('success') is False:
            raise RuntimeError(f'swaymsg {" ".join(args)}: {answer}')
        return answer

    def outputs(self):
        """The active outputs, left to right: name, rect (x, y, width, height in the layout's
        logical pixels), scale, mode (width, height in physical pixels), focused."""
        out = []
        for o in self.swaymsg('-t', 'get_outputs'):
            if not o.get('active'):
                continue
            r, m = o['rect'], o['current_mode']
            out.append({'name': o['name'], 'rect': (r['x'], r['y'], r['width'], r['height']),
                        'scale': float(o['scale']), 'mode': (m['width'], m['height']),
                        'focused': bool(o.get('focused'))})
        return sorted(out, key=lambda o: (o['rect'][0], o['rect'][1]))

    def output(self, name=None):
        """One output by name (the first one when None)."""
        outs = self.outputs()
        if name is None:
            return outs[0]
        for o in outs:
            if o['name'] == name:
                return o
        raise KeyError(f'no output {name}: {[o["name"] for o in outs]}')

    def layout_box(self):
        """(x, y, width, height) of the whole layout, in logical pixels."""
        rects = [o['rect'] for o in self.outputs()]
        x0, y0 = min(r[0] for r in rects), min(r[1] for r in rects)
        x1, y1 = max(r[0] + r[2] for r in rects), max(r[1] + r[3] for r in rects)
        return x0, y0, x1 - x0, y1 - y0

    def tree(self):
        return self.swaymsg('-t', 'get_tree')

    def windows(self):
        """Every view (a client's window) in sway's tree: id, app_id, name (title), pid, shell
        (xdg_shell for a native client), rect (layout coordinates), output, workspace,
        fullscreen, floating, visible, focused."""
        found = []

        def walk(node, output, workspace, floating):
            if node.get('type') == 'output':
                output = node['name']
            elif node.get('type') == 'workspace':
                workspace = node['name']
            if 'shell' in node:
                r = node['rect']
                found.append({'id': node['id'], 'app_id': node.get('app_id'), 'name': node.get('name'),
                              'pid': node.get('pid'), 'shell': node['shell'],
                              'rect': (r['x'], r['y'], r['width'], r['height']),
                              'output': output, 'workspace': workspace,
                              'fullscreen': bool(node.get('fullscreen_mode')), 'floating': floating,
                              'visible': bool(node.get('visible')), 'focused': bool(node.get('focused'))})
            for child in node.get('nodes', []):
                walk(child, output, workspace, floating)
            for child in node.get('floating_nodes', []):
                walk(child, output, workspace, True)

        walk(self.tree(), None, None, False)
        return found

    def grim(self, output=None, region=None):
        """The compositor's pixels as Image(width, height, rgb): one output at its own physical
        size, a region ((x, y, width, height) in layout coordinates, at the largest scale among
        the outputs it touches), or the whole layout."""
        args = ['grim', '-t', 'ppm']
        if output:
            args += ['-o', output]
        if region:
            args += ['-g', '{},{} {}x{}'.format(*region)]
        return read_ppm(self.run(*args, '-', text=False).stdout)

    def grim_png(self, path, output=None):
        """The same grab (of one output, or of the whole layout) as a PNG file at `path`."""
        data = self.run('grim', '-t', 'png', *(['-o', output] if output else []), '-', text=False).stdout
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def bus_names(self):
        """The names on the session bus (a tray's org.kde.StatusNotifierWatcher among them)."""
        r = self.run('dbus-send', '--session', '--print-reply=literal', '--dest=org.freedesktop.DBus',
                     '/org/freedesktop/DBus', 'org.freedesktop.DBus.ListNames', check=False)
        return [t for t in r.stdout.split() if t not in ('array', '[', ']')] if r.returncode == 0 else []

    def wtype(self, *args):
        """wtype's arguments: text, or -k KEY, -M MOD / -m MOD, -P/-p KEY, -s MS."""
        self.run('wtype', *args)

    # -- windows --
    def focus(self, con_id):
        self.swaymsg(f'[con_id={con_id}] focus')

    def native_window(self, output=None, fullscreen=True, size=(400, 300), position=(0, 0)):
        """The pattern window on `output` (a name; the first output when None): full screen, or
        floating at `size` (logical) with its top-left at `position` from the output's corner.
        Returns once a grab shows the picture where it belongs; the window has the focus."""
        with self._logs_on_failure():
            return self._native_window(output, fullscreen, size, position)

    def _native_window(self, output, fullscreen, size, position):
        out = self.output(output)
        index = [o['name'] for o in self.outputs()].index(out['name'])
        self._windows_made += 1
        app_id = f'quorvane-pattern-{self._windows_made}'
        # A new view opens on the focused output's workspace.
        self.swaymsg(f"focus output {out['name']}")
        base = os.path.join(self.tmp, f'{app_id}')
        env = dict(self.env, QT_QPA_PLATFORM='wayland', QT_WAYLAND_DISABLE_WINDOWDECORATION='1')
        with open(base + '.out', 'wb') as so, open(base + '.err', 'wb') as se:
            p = subprocess.Popen(self.as_user([self.for_user(helper('quorvane_pattern_window')), '--index', str(index), '--scale',
                                               f"{out['scale']:g}", '--app-id', app_id]),
                                 env=env, stdin=subprocess.DEVNULL, stdout=so, stderr=se, start_new_session=True)
        p.stdout_path, p.stderr_path = base + '.out', base + '.err'
        self.procs.append(p)
        win = NativeWindow(self, p, app_id, out['name'], index)
        view = wait_for(lambda: p.poll() is not None or win.view(), 30, 0.05, 'the pattern window')
        if p.poll() is not None:
            raise RuntimeError(f'the pattern window ended with {p.returncode}: {self._read(app_id + ".err")}')
        con = f"[con_id={view['id']}]"
        if view['output'] != out['name']:
            self.swaymsg(f"{con} move container to output {out['name']}")
        if fullscreen:
            self.swaymsg(f'{con} fullscreen enable')
        else:
            x, y = out['rect'][0] + position[0], out['rect'][1] + position[1]
            self.swaymsg(f'{con} floating enable, resize set {size[0]} {size[1]}, move absolute position {x} {y}')
        self.focus(view['id'])
        # The picture is final once the window's last paint fills its final size (at whatever
        # buffer scale Qt chose: sway 1.7 asks for the output's scale rounded up, and Qt at
        # times keeps the larger one it started with) and a grab shows it in place.
        logical = out['rect'][2:] if fullscreen else tuple(size)

        def final():
            paints = win.events('paint')
            if not paints:
                return False
            _, w, h, dpr = paints[-1]
            return (w, h) == (logical[0] * dpr, logical[1] * dpr) and self._shows_pattern(win, fullscreen)
        wait_for(final, 30, 0.1, f'the pattern on screen, {logical[0]}x{logical[1]} on {out["name"]}')
        return win

    def window_pixels(self, win):
        """A grab of the window's area at its output's scale (its whole output when full screen)."""
        v = win.view()
        out = self.output(v['output'])
        if v['fullscreen']:
            return self.grim(out['name'])
        return self.grim(region=v['rect'])

    def _shows_pattern(self, win, fullscreen):
        """Whether a grab shows the window's picture at a few cell centres (its own paint at
        the final size and scale, placed where sway says the window is)."""
        v = win.view()
        if not v or v['fullscreen'] != fullscreen or v['output'] != win.output:
            return False
        if not fullscreen and v['rect'][2:] == (0, 0):
            return False
        got = self.window_pixels(win)
        for fx, fy in ((0.1, 0.1), (0.5, 0.5), (0.9, 0.2), (0.2, 0.9), (0.9, 0.9)):
            cx, cy = int(got.width * fx) // CELL, int(got.height * fy) // CELL
            if checker_cell(cx, cy):
                cx += 1
            x, y = cx * CELL + CELL // 2, cy * CELL + CELL // 2
            if x >= got.width or y >= got.height:
                continue
            o = 3 * (y * got.width + x)
            if tuple(got.rgb[o:o + 3]) != pattern_colour(x, y, win.index):
                return False
        return True
