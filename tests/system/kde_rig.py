"""The KDE rig: headless KWin (kwin_wayland's virtual backend) with a private session bus, the
desktop's screenshot portal (xdg-desktop-portal with its KDE backend) and KWin's own
screenshot interface as the reference, for the program as a native Wayland client on a
compositor without wlroots' screen copy.

    with Kde(size=(1920, 1080)) as kde:
        kde.reference()                 # Image of the whole screen (org.kde.KWin.ScreenShot2)
        kde.cursor_pos()                # (x, y): where KWin has the pointer
        win = kde.native_window()       # the known picture, full screen
        kde.windows()                   # KWin's windows: caption, resourceClass, pid, geometry, …
        kde.portal_screenshot()         # (code, uri): one call of the screenshot portal
        kde.shortcuts('Quorvane')       # {'capture': ['Ctrl+Shift+S']}: kglobalaccel's keys
        kde.shortcuts_in_force('Quorvane')  # whether a live program holds them
        kde.invoke_shortcut('Quorvane', 'capture')  # as a press of those keys
        kde.opened_urls()               # what the desktop's programs asked xdg-open to show
        app = kde.start_program()       # build/quorvane, its page over DevTools

Debian's kwin_wayland carries a file capability (cap_sys_resource) that a sandboxed machine
may refuse to grant at exec ("Operation not permitted"); the rig runs a plain copy of it, made
under the same name in its own folder, which has none. As root the rig makes a throwaway user
and runs KWin, the bus, the portal and the programs as it; otherwise as the current user.
Everything started is ended on every path and a user made here is removed. A failure inside
the with block keeps the logs in build/test-results/desktops/.

KDE's portal backend answers a non-interactive Screenshot without a dialog, with the file
~/Pictures/Screenshot_YYYYMMDD_HHMMSS.png (named to the second) and the pointer drawn in.
Its GlobalShortcuts portal keeps the shortcuts in kglobalaccel, which KWin serves itself
(org.kde.kglobalaccel is KWin's name on the bus: nothing else to start). The session's
xdg-open only notes what it is asked to open (the portal opens System Settings so).

KWin checks who calls its screenshot interface as in a real session: it serves only programs
whose desktop entry asks for it (X-KDE-DBUS-Restricted-Interfaces, Exec naming the program's
file). The rig writes such an entry for its reference client (a copy of the system python)
before KWin starts, and with installed=True one for the program's copy, as an installed copy has.

Run as a script (by the system python, as the session's user) this file makes one call of
KWin's screenshot interface or of a KWin script; the rig uses it so (see _client).
"""
import contextlib
import glob
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

KWIN = '/usr/bin/kwin_wayland'
PORTAL_KDE = '/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde'
PORTAL_KDE_NAME = 'org.freedesktop.impl.portal.desktop.kde'
KWIN_NAME = 'org.kde.KWin'
SCREENSHOT2_PATH = '/org/kde/KWin/ScreenShot2'
SCREENSHOT2 = 'org.kde.KWin.ScreenShot2'
# The QML modules the KDE backend loads for its dialogs: without them it crashes on the first
# call, dialog or not.
QML_MODULES = ('/usr/lib/x86_64-linux-gnu/qt5/qml/org/kde/kirigami.2',
               '/usr/lib/x86_64-linux-gnu/qt5/qml/QtQuick/Controls.2',
               '/usr/lib/x86_64-linux-gnu/qt5/qml/QtQuick/Layouts')
# The desktop entry that lets the rig's reference client (the system python) use KWin's
# screenshot interface.
REFERENCE_ENTRY = """[Desktop Entry]
Type=Application
Name=Quorvane rig reference
Exec={exec}
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
"""
# Marks the lines a rig script prints into KWin's log.
SCRIPT_MARK = 'quorvane-kwin-script'
# The tray: KDE's watcher's bus name, and the tray host's side of the protocol (status_notifier.py).
WATCHER_NAME = 'org.kde.StatusNotifierWatcher'
STATUS_NOTIFIER = os.path.join(HERE, 'status_notifier.py')
# KWin's fake input, the rig's pointer and keys (KWin has no wlroots virtual pointer): KWin offers
# it only to a program whose desktop entry asks for it, found through KDE's service database.
FAKE_INPUT_XML = '/usr/share/plasma-wayland-protocols/fake-input.xml'
POINTER_ENTRY = """[Desktop Entry]
Type=Application
Name=Quorvane test pointer
Exec={exec}
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
"""


# -- the client side: run by the system python as the session's user --------------------------

def _client_screenshot2(out_path, include_cursor):
    """KWin's picture of its active screen (the only one here), raw pixels through a pipe,
    written as a PPM to out_path; prints the call's results as JSON."""
    import dbus
    from gi.repository import GLib  # noqa: F401 (dbus-python's main loop is not needed)
    bus = dbus.SessionBus()
    shot = dbus.Interface(bus.get_object(KWIN_NAME, SCREENSHOT2_PATH), SCREENSHOT2)
    r, w = os.pipe()
    options = {'include-cursor': dbus.Boolean(include_cursor), 'native-resolution': dbus.Boolean(True)}
    results = shot.CaptureActiveScreen(options, dbus.types.UnixFd(w))
    os.close(w)
    data = bytearray()
    while True:
        chunk = os.read(r, 1 << 20)
        if not chunk:
            break
        data += chunk
    os.close(r)
    res = {str(k): (int(v) if isinstance(v, (dbus.UInt32, dbus.Int32, dbus.UInt64, dbus.Int64)) else str(v))
           for k, v in results.items()}
    width, height, stride, fmt = res['width'], res['height'], res['stride'], res['format']
    # QImage formats KWin sends: 4 RGB32, 5 ARGB32, 6 ARGB32_Premultiplied (0xAARRGGBB words,
    # little-endian: B G R A in memory).
    if fmt not in (4, 5, 6):
        raise SystemExit(f'unexpected image format {fmt}')
    rgb = bytearray()
    for y in range(height):
        row = data[y * stride:y * stride + 4 * width]
        line = bytearray(3 * width)
        line[0::3], line[1::3], line[2::3] = row[2::4], row[1::4], row[0::4]
        rgb += line
    with open(out_path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (width, height) + bytes(rgb))
    print(json.dumps(res))


def _client_script(path, name):
    """Loads the KWin script at `path` under `name`, runs it and unloads it again."""
    import dbus
    bus = dbus.SessionBus()
    scripting = dbus.Interface(bus.get_object(KWIN_NAME, '/Scripting'), 'org.kde.kwin.Scripting')
    with contextlib.suppress(dbus.DBusException):
        scripting.unloadScript(name)
    number = int(scripting.loadScript(path, name, signature='ss'))
    if number < 0:
        raise SystemExit(f'KWin refused the script {path}')
    for candidate in (f'/Scripting/Script{number}', f'/{number}'):
        try:
            dbus.Interface(bus.get_object(KWIN_NAME, candidate), 'org.kde.kwin.Script').run()
            break
        except dbus.DBusException:
            continue
    else:
        raise SystemExit(f'no object for script {number}')
    print(json.dumps({'script': number}))


if __name__ == '__main__':
    if sys.argv[1] == 'screenshot2':
        _client_screenshot2(sys.argv[2], sys.argv[3] == '1')
    elif sys.argv[1] == 'script':
        _client_script(sys.argv[2], sys.argv[3])
    sys.exit(0)


# -- the rig --------------------------------------------------------------------------------

from harness import wait_for  # noqa: E402
from wayland_rig import (CELL, SYSTEM_PYTHON, PORTAL_CLIENT, HelperPointer, WaylandLogin, WaylandProgram, WlClipboard,  # noqa: E402
                         PORTAL_FILES, PORTAL_FRONTEND, PORTAL_NAME, PORTAL_PATH, PortalError, checker_cell, helper, pattern,
                         pattern_colour, read_ppm)


def need_kde():
    """Skips the calling test when this machine lacks KWin, KDE's portal or the tools the rig
    drives."""
    for path in (KWIN, PORTAL_KDE, PORTAL_FRONTEND, os.path.join(PORTAL_FILES, 'kde.portal'), *QML_MODULES):
        if not os.path.exists(path):
            raise unittest.SkipTest(f'needs {path} (the KDE rig: KWin and its screenshot portal), which this '
                                    'machine lacks')
    for tool in ('dbus-daemon', 'dbus-send', 'convert', 'kbuildsycoca5'):
        if not shutil.which(tool):
            raise unittest.SkipTest(f'needs {tool} for the KDE rig, which this machine lacks')
    if not os.path.exists(FAKE_INPUT_XML):
        raise unittest.SkipTest(f'needs {FAKE_INPUT_XML} (plasma-wayland-protocols) for the pointer on KWin')
    if subprocess.run([SYSTEM_PYTHON, '-c', 'import dbus, gi.repository.GLib'], capture_output=True).returncode:
        raise unittest.SkipTest('needs python3-dbus and python3-gi to call KWin and the portal')
    if os.geteuid() == 0:
        for tool in ('useradd', 'userdel', 'setpriv'):
            if not shutil.which(tool):
                raise unittest.SkipTest(f'needs {tool} to run KWin as an ordinary user')


class KdeProgram(WaylandProgram):
    """A running copy of the program on KWin: its page as elsewhere, its windows from KWin's
    list (the windows whose client is the program's process), each also under the names sway's
    views have (name, rect), so the main window is found as there."""

    def _views(self):
        return [dict(w, name=w['caption'], rect=[w['x'], w['y'], w['width'], w['height']])
                for w in self.desktop.windows() if w['pid'] == self.proc.pid]


class NativeWindow:
    """The pattern window (tests/support/pattern_window.cpp), and what it saw."""

    def __init__(self, kde, proc, app_id, index):
        self.kde, self.proc, self.app_id, self.index = kde, proc, app_id, index

    def window(self):
        return next((w for w in self.kde.windows() if w['resourceClass'] == self.app_id), None)

    def expected(self, width, height):
        return pattern(width, height, self.index)

    def raise_(self):
        """Brings the window to the front (KWin activates it); returns once KWin's picture of
        the screen shows it."""
        self.kde.script(f'''
var list = workspace.clientList();
for (var i = 0; i < list.length; ++i)
    if (list[i].resourceClass == "{self.app_id}") workspace.activeClient = list[i];
done();
''')
        wait_for(lambda: self.kde._shows_pattern(self.index), 10, 0.02, f'{self.app_id} in front')

    def paints(self):
        with open(self.proc.stdout_path, encoding='utf-8', errors='replace') as f:
            return [(int(w), int(h), float(d)) for word, w, h, d in
                    (line.split()[:4] for line in f if line.startswith('paint '))]


class Kde(WaylandLogin, HelperPointer, WlClipboard):
    rig_name = 'kde'

    program_class = KdeProgram

    def __init__(self, size=(1920, 1080), user=None, installed=False, tray=False):
        """`size`: the virtual screen's in pixels (scale 1). `user`: a pwd entry to run as (root
        only); as root without one a throwaway user is made. The session always has the
        portal: the bus reads the machine's service files, and a session without a portal
        started here would get one by activation, with whatever backends the machine has.
        `installed`: the program's copy has its desktop entry, so KWin serves it screenshots.
        `tray`: a tray as Plasma has one, KDE's own StatusNotifierWatcher (kded5's module) with
        a host registered with it (see _start_tray)."""
        super().__init__(user)
        self.size = tuple(size)
        self.installed = installed
        self.tray = tray
        self.kwin_proc = None
        self.startup_seconds = None
        self.portal_seconds = None
        self.last_portal_answer = None
        self._windows_made = 0
        self._scripts = 0

    # -- start-up --
    def _start(self):
        need_kde()
        begun = time.monotonic()
        self._own_user()
        runtime = self._login('KDE', cursor=True, KDE_FULL_SESSION='true', KDE_SESSION_VERSION='5')
        home = self.home
        self.fake_command('xdg-open', f'printf "%s\\n" "$*" >> "{self._opened_log()}"\n')
        # KDE's backend saves its screenshots in the user's pictures folder and fails without one.
        self.run('mkdir', '-p', os.path.join(home, 'Pictures'))
        self._start_bus()
        with self._logs_on_failure():
            self._write_desktop_entries()
            self._start_kwin()
            self._start_portal()
            self._start_pointer()
            if self.tray:
                self._start_tray()
        self.startup_seconds = time.monotonic() - begun

    def _write_desktop_entries(self):
        """The entries KWin reads to let a program take screenshots or fake input, in the
        user's applications folder, and KDE's service cache rebuilt from them (KWin reads
        that cache, and only at its start): the reference client, the pointer helper and,
        when `installed`, the program's copy."""
        apps = os.path.join(self.env.get('XDG_DATA_HOME') or os.path.join(self.home, '.local', 'share'),
                            'applications')
        # KWin believes the first entry whose Exec is the caller's file, and Debian has one for
        # python3.11 itself: the reference client runs as a copy of the interpreter of its own.
        folder = os.path.join(self.tmp, 'reference')
        os.makedirs(folder)
        os.chmod(folder, 0o755)
        self.reference_python = os.path.join(folder, 'quorvane-rig-reference')
        shutil.copy2(os.path.realpath(SYSTEM_PYTHON), self.reference_python)
        entries = {'quorvane-rig-reference.desktop': REFERENCE_ENTRY.format(exec=self.reference_python),
                   'quorvane-test-pointer.desktop': POINTER_ENTRY.format(exec=self.pointer_program())}
        if self.installed:
            with open(os.path.join(HERE, '..', '..', 'host', 'icons', 'app.quorvane.Quorvane.desktop')) as f:
                entry = f.read()
            if SCREENSHOT2 not in entry:
                raise AssertionError("the program's desktop entry does not ask KWin for screenshots")
            entries['app.quorvane.Quorvane.desktop'] = entry.replace('Exec=quorvane', f'Exec={self.program_copy("quorvane")}')
        self.run('mkdir', '-p', apps)
        for name, text in entries.items():
            self.run('tee', os.path.join(apps, name), input=text)
        self.run('kbuildsycoca5', '--noincremental', timeout=120)

    def layout_box(self):
        """(x, y, width, height) of the one screen: KWin's layout starts at (0, 0)."""
        return (0, 0, *self.size)

    def _start_kwin(self):
        folder = os.path.join(self.tmp, 'kwin')
        os.makedirs(folder)
        os.chmod(folder, 0o755)
        # A plain copy: the capability on Debian's file goes with it.
        copy = os.path.join(folder, 'kwin_wayland')
        shutil.copyfile(KWIN, copy)
        os.chmod(copy, 0o755)
        w, h = self.size
        env = dict(self.env, QT_QPA_PLATFORM='offscreen',
                   QT_LOGGING_RULES='kwin_scripting.debug=true', KWIN_XKB_DEFAULT_KEYMAP='1')
        self.kwin_proc = self._spawn(self.as_user([copy, '--virtual', '--width', str(w), '--height', str(h),
                                                   '--no-lockscreen', '--socket', 'wayland-0']),
                                     env=env, log=os.path.join(self.tmp, 'kwin.log'))
        wait_for(lambda: self.kwin_proc.poll() is not None or (
            os.path.exists(os.path.join(self.runtime, 'wayland-0')) and KWIN_NAME in self.bus_names()),
            60, 0.1, "KWin's socket and its name on the bus")
        if self.kwin_proc.poll() is not None:
            raise RuntimeError(f'kwin_wayland ended with {self.kwin_proc.returncode}: {self._read("kwin.log")[-3000:]}')
        self.env['WAYLAND_DISPLAY'] = 'wayland-0'
        wait_for(lambda: self._introspect(SCREENSHOT2_PATH) and SCREENSHOT2 in self._introspect(SCREENSHOT2_PATH),
                 30, 0.1, "KWin's screenshot interface")

    def _start_portal(self):
        """KDE's backend, then xdg-desktop-portal reading only kde.portal, each started directly
        as the session's user with its own log (the bus's activation environment lacks the
        Wayland display); returns once the Screenshot interface answers its version."""
        env = dict(self.env, QT_QPA_PLATFORM='wayland')
        kde = self._spawn(self.as_user([PORTAL_KDE]), env=env, log=os.path.join(self.tmp, 'portal-kde.log'))
        wait_for(lambda: kde.poll() is not None or PORTAL_KDE_NAME in self.bus_names(), 60, 0.1,
                 "KDE's portal backend on the bus")
        if kde.poll() is not None:
            raise RuntimeError(f'xdg-desktop-portal-kde ended with {kde.returncode}: {self._read("portal-kde.log")}')
        folder = os.path.join(self.tmp, 'portals')
        os.makedirs(folder)
        shutil.copy(os.path.join(PORTAL_FILES, 'kde.portal'), folder)
        os.chmod(folder, 0o755)
        os.chmod(os.path.join(folder, 'kde.portal'), 0o644)
        front = self._spawn(self.as_user([PORTAL_FRONTEND]), env=dict(self.env, XDG_DESKTOP_PORTAL_DIR=folder),
                            log=os.path.join(self.tmp, 'portal.log'))
        wait_for(lambda: front.poll() is not None or PORTAL_NAME in self.bus_names(), 30, 0.1,
                 'xdg-desktop-portal on the bus')
        if front.poll() is not None:
            raise RuntimeError(f'xdg-desktop-portal ended with {front.returncode}: {self._read("portal.log")}')
        wait_for(self.portal_version, 30, 0.1, "the Screenshot portal's version")

    def _start_tray(self):
        """kded5, which serves org.kde.StatusNotifierWatcher from its statusnotifierwatcher
        module (with the other modules it loads in a Plasma session), then a tray host
        registered with it (status_notifier.py host), as Plasma's panel registers its system
        tray: without a host the watcher tells programs there is no tray."""
        if not shutil.which('kded5'):
            raise unittest.SkipTest('needs kded5 (KDE\'s StatusNotifierWatcher) for the tray')
        kded = self._spawn(self.as_user(['kded5']), env=dict(self.env, QT_QPA_PLATFORM='wayland'),
                           log=os.path.join(self.tmp, 'kded.log'))
        wait_for(lambda: kded.poll() is not None or WATCHER_NAME in self.bus_names(), 30, 0.1,
                 "kded5's StatusNotifierWatcher")
        if kded.poll() is not None:
            raise RuntimeError(f'kded5 ended with {kded.returncode}: {self._read("kded.log")}')
        host = self._spawn(self.as_user([SYSTEM_PYTHON, self.for_user(STATUS_NOTIFIER), 'host']),
                           log=os.path.join(self.tmp, 'tray-host.log'))
        wait_for(lambda: host.poll() is not None or 'ready' in self._read('tray-host.log'), 20, 0.1, 'the tray host')
        if host.poll() is not None:
            raise RuntimeError(f'the tray host ended with {host.returncode}: {self._read("tray-host.log")}')

    def tray_call(self, *args):
        """status_notifier.py's answer to `args` ('items', 'menu ITEM', 'activate ITEM', 'click
        ITEM LABEL'), as the tray host would act, run as the session's user."""
        r = self.run(SYSTEM_PYTHON, self.for_user(STATUS_NOTIFIER), *args, check=False)
        if r.returncode:
            raise RuntimeError(f'status_notifier.py {" ".join(args)} failed ({r.returncode}): {r.stdout}{r.stderr}')
        return json.loads(r.stdout) if r.stdout.strip() else None

    def tray_items(self):
        """The items registered with the watcher ('service/path', as KDE's watcher lists them),
        each with the id of the process serving it."""
        return [(item, pid) for item, pid in self.tray_call('items')]

    # -- ending --
    def close(self):
        self._end_pointer()
        # The bus's services and the desktop's helpers are no children of ours.
        self._end_processes()
        # A throwaway user goes, with anything still running as it.
        self._made_user.close()

    kept_files = ('.log', '.out', '.err', '.js')

    def keep_state(self, folder):
        if self.kwin_proc is not None and self.kwin_proc.poll() is None:
            with contextlib.suppress(Exception):
                with open(os.path.join(folder, 'windows.json'), 'w') as f:
                    json.dump(self.windows(), f, indent=1)

    def run(self, *args, check=True, input=None, text=True, timeout=30):
        return subprocess.run(self.as_user(args), env=self.env, capture_output=True, text=text, check=check,
                              input=input, timeout=timeout)

    def _client(self, *args, timeout=30):
        r = self.run(self.reference_python, self.for_user(os.path.abspath(__file__)), *args, check=False, timeout=timeout)
        if r.returncode:
            raise RuntimeError(f'kde rig client {args[0]} failed ({r.returncode}): {r.stdout}{r.stderr}')
        return json.loads(r.stdout.strip().splitlines()[-1])

    def bus_names(self):
        r = self.run('dbus-send', '--session', '--print-reply=literal', '--dest=org.freedesktop.DBus',
                     '/org/freedesktop/DBus', 'org.freedesktop.DBus.ListNames', check=False)
        return [t for t in r.stdout.split() if t not in ('array', '[', ']')] if r.returncode == 0 else []

    def _introspect(self, path, dest=KWIN_NAME):
        r = self.run('dbus-send', '--session', '--print-reply=literal', f'--dest={dest}', path,
                     'org.freedesktop.DBus.Introspectable.Introspect', check=False)
        return r.stdout if r.returncode == 0 else ''

    def script(self, body, timeout=20):
        """Runs `body` (JavaScript) as a KWin script; answers what it passed to emit(value), as
        JSON values, once it has called done(). Its print()s reach KWin's log, which the rig
        reads back by a mark of the script's own."""
        self._scripts += 1
        mark = f'{SCRIPT_MARK}-{self._scripts}'
        source = (f'function emit(v) {{ print("{mark} " + JSON.stringify(v)); }}\n'
                  f'function done() {{ print("{mark}-done"); }}\n' + body + '\n')
        path = os.path.join(self.tmp, f'script-{self._scripts}.js')
        with open(path, 'w') as f:
            f.write(source)
        os.chmod(path, 0o644)
        self._client('script', path, mark)
        log = lambda: self._read('kwin.log')  # noqa: E731
        wait_for(lambda: f'{mark}-done' in log(), timeout, 0.05, f'KWin script {path}')
        out = []
        for line in log().splitlines():
            at = line.find(mark + ' ')
            if at >= 0:
                out.append(json.loads(line[at + len(mark) + 1:].rstrip('"').replace('\\"', '"')))
        return out

    # -- what KWin knows --
    def windows(self):
        """KWin's windows: id (internal id), caption, resourceClass (a Wayland client's app id),
        pid, x, y, width, height, fullScreen, visible (mapped, not minimised), active."""
        body = '''
var list = workspace.clientList();
for (var i = 0; i < list.length; ++i) {
    var c = list[i];
    var g = c.frameGeometry;
    emit({id: String(c.internalId), caption: String(c.caption), resourceClass: String(c.resourceClass),
          pid: c.pid, x: g.x, y: g.y, width: g.width, height: g.height, fullScreen: c.fullScreen,
          visible: !c.minimized && !c.hidden,
          active: workspace.activeClient === c});
}
done();
'''
        return self.script(body)

    def cursor_pos(self):
        """(x, y): where KWin has the pointer, in screen pixels."""
        p = self.script('emit({x: workspace.cursorPos.x, y: workspace.cursorPos.y}); done();')[0]
        return p['x'], p['y']

    def reference(self, include_cursor=False):
        """KWin's own picture of the whole screen, as an Image (the pointer left out unless
        include_cursor)."""
        path = os.path.join(self.runtime, 'reference.ppm')  # the user writes it
        with contextlib.suppress(FileNotFoundError):
            os.unlink(path)
        answer = self._client('screenshot2', path, '1' if include_cursor else '0')
        with open(path, 'rb') as f:
            image = read_ppm(f.read())
        os.unlink(path)
        self.last_reference_answer = answer
        return image

    # -- the screenshot portal --
    def portal_version(self):
        r = self.run('dbus-send', '--session', '--print-reply=literal', f'--dest={PORTAL_NAME}', PORTAL_PATH,
                     'org.freedesktop.DBus.Properties.Get', 'string:org.freedesktop.portal.Screenshot',
                     'string:version', check=False)
        words = r.stdout.split()
        return int(words[-1]) if r.returncode == 0 and words[-2:-1] == ['uint32'] else None

    def portal_screenshot(self, timeout=30):
        """One non-interactive Screenshot call of the portal, as a program of the session makes
        it: (response code, uri). The time to its Response is kept in portal_seconds."""
        r = self.run(SYSTEM_PYTHON, self.for_user(PORTAL_CLIENT), '--timeout', str(timeout), check=False, timeout=timeout + 30)
        try:
            answer = json.loads(r.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            raise RuntimeError(f'the portal client failed ({r.returncode}): {r.stdout}{r.stderr}') from None
        self.last_portal_answer = answer
        self.portal_seconds = answer['seconds']
        if 'error' in answer:
            raise PortalError(answer['error'])
        return answer['code'], answer['uri']

    # -- global shortcuts (kglobalaccel, and the GlobalShortcuts portal as another program) --
    def _shortcuts_client(self, *args):
        r = self.run(SYSTEM_PYTHON, self.for_user(os.path.join(HERE, 'kde_shortcuts.py')), *args, check=False)
        if r.returncode:
            raise RuntimeError(f'kde_shortcuts.py {args[0]} failed ({r.returncode}): {r.stdout}{r.stderr}')
        return json.loads(r.stdout.strip().splitlines()[-1])

    def shortcuts(self, component):
        """kglobalaccel's shortcuts of `component`, each with the keys it has now as KDE writes
        them ({'capture': ['Ctrl+Alt+P']}, [] for none); None when there is no such component."""
        return self._shortcuts_client('list', component)

    def shortcuts_in_force(self, component):
        """Whether a live program holds any shortcut of `component` (kglobalaccel keeps those of
        programs that have gone, out of force); None when there is no such component."""
        return self._shortcuts_client('active', component)

    def invoke_shortcut(self, component, name):
        """kglobalaccel triggers the shortcut as a press of its keys would."""
        self._shortcuts_client('invoke', component, name)

    def leave_portal_shortcut(self, token, trigger):
        """A GlobalShortcuts portal session named `token` binding "capture" to `trigger`, by a
        program that then ends without closing it; the portal's answer."""
        return self._shortcuts_client('leave', token, trigger)

    def _opened_log(self):
        return os.path.join(self.runtime, 'xdg-open.log')

    def opened_urls(self):
        """What the session's programs asked xdg-open to show, in order."""
        try:
            with open(self._opened_log(), encoding='utf-8') as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def portal_files(self):
        """The portal's screenshots left in the user's pictures folder."""
        return sorted(glob.glob(os.path.join(self.home, 'Pictures', 'Screenshot_*.png')))

    # -- windows --
    def native_window(self, index=0, timeout=30):
        """The pattern window, full screen (KWin script) and in front, with the blue of output
        number `index` (pattern()'s index: two windows of different indices tell apart);
        returns once KWin's picture of the screen shows it in place."""
        with self._logs_on_failure():
            return self._native_window(index, timeout)

    def _native_window(self, index, timeout):
        self._windows_made += 1
        app_id = f'quorvane-pattern-{self._windows_made}'
        base = os.path.join(self.tmp, app_id)
        env = dict(self.env, QT_QPA_PLATFORM='wayland', QT_WAYLAND_DISABLE_WINDOWDECORATION='1')
        with open(base + '.out', 'wb') as so, open(base + '.err', 'wb') as se:
            p = subprocess.Popen(self.as_user([self.for_user(helper('quorvane_pattern_window')), '--index', str(index), '--scale', '1',
                                               '--app-id', app_id]),
                                 env=env, stdin=subprocess.DEVNULL, stdout=so, stderr=se, start_new_session=True)
        p.stdout_path, p.stderr_path = base + '.out', base + '.err'
        self.procs.append(p)
        win = NativeWindow(self, p, app_id, index)
        wait_for(lambda: p.poll() is not None or win.window(), timeout, 0.2, 'the pattern window')
        if p.poll() is not None:
            raise RuntimeError(f'the pattern window ended with {p.returncode}: {self._read(app_id + ".err")}')
        self.script(f'''
var list = workspace.clientList();
for (var i = 0; i < list.length; ++i)
    if (list[i].resourceClass == "{app_id}") {{ list[i].fullScreen = true; workspace.activeClient = list[i]; }}
done();
''')
        w, h = self.size

        def final():
            paints = win.paints()
            return bool(paints) and paints[-1][:2] == (w, h) and self._shows_pattern(index)
        wait_for(final, timeout, 0.2, f'the pattern on screen, full screen at {w}x{h}')
        return win

    def _shows_pattern(self, index):
        """Whether KWin's picture shows the pattern of `index` at a few cell centres."""
        got = self.reference()
        for fx, fy in ((0.1, 0.1), (0.5, 0.5), (0.9, 0.2), (0.2, 0.9), (0.9, 0.9)):
            cx, cy = int(got.width * fx) // CELL, int(got.height * fy) // CELL
            if checker_cell(cx, cy):
                cx += 1
            x, y = cx * CELL + CELL // 2, cy * CELL + CELL // 2
            o = 3 * (y * got.width + x)
            if tuple(got.rgb[o:o + 3]) != pattern_colour(x, y, index):
                return False
        return True
