"""The GNOME rig: headless GNOME Shell (mutter's headless backend, one virtual monitor, software
GL) with private system and session buses, the desktop's screenshot portal
(xdg-desktop-portal with its GNOME backend, the shell's Access dialogs) and the program as a
native Wayland client on it. GNOME offers no wlroots screen copy, so the program captures
through the portal here.

    with Gnome(size=(1920, 1080), permission='yes') as gnome:
        win = gnome.native_window()          # the known picture, full screen
        shot = gnome.reference()             # Image of the whole monitor (org.gnome.Shell.Screenshot)
        app = gnome.start_program()          # build/quorvane, its page over DevTools
        app.page.settle('App.CaptureMonitor(0)')
        gnome.home_screenshots()             # ~/Screenshot*.png the portal left in the user's home

`permission`: the screenshot permission stored for unsandboxed programs before any call
('yes' answers every call, 'no' refuses it at once, None leaves none: the shell then asks the
user, "Allow Applications to Take Screenshots?", and a non-interactive call never answers).

As root the rig makes a throwaway ordinary user and runs everything as it; otherwise as the
current user, whose home it then uses. Without gnome-shell or the portal's GNOME backend the
tests skip. A failure inside the with block keeps the logs (the shell's, the portal's, the
programs') in build/test-results/desktops/<folder>-gnome/.

Run as a script (`gnome_rig.py reference FILE`) it is the reference client: it owns the bus
name org.gnome.Screenshot, the only caller the shell lets use its Screenshot interface, and
has the shell write the whole monitor to FILE.
"""
import contextlib
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import wait_for  # noqa: E402
from wayland_rig import (BLANK_CURSOR_THEME, CELL, KEY_CODES, PORTAL_FILES, PORTAL_FRONTEND, PORTAL_NAME,  # noqa: E402
                         PORTAL_PATH, SYSTEM_PYTHON, NativeWindow, PointerActions, WaylandLogin, WaylandProgram,
                         checker_cell, decode_png, helper, pattern_colour)

PORTAL_GNOME = '/usr/libexec/xdg-desktop-portal-gnome'
PORTAL_GNOME_NAME = 'org.freedesktop.impl.portal.desktop.gnome'
PERMISSION_STORE = 'org.freedesktop.impl.portal.PermissionStore'
SHELL_NAME = 'org.gnome.Shell'
# The extension the rig installs for its user: it turns on the shell's unsafe mode, without
# which org.gnome.Shell.Eval (how the rig places windows: GNOME has no swaymsg) answers nothing.
EXTENSION_UUID = 'quorvane-rig@quorvane.test'
EXTENSION_JS = '''\
class Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
function init() { return new Extension(); }
'''
# A system bus that lets everyone do everything: the shell wants one (logind, accounts,
# upower…) and carries on when the services on it are missing.
SYSTEM_BUS_CONFIG = '''\
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
'''


def need_gnome():
    """Skips the calling test when this machine lacks GNOME Shell or its screenshot portal."""
    for tool in ('gnome-shell', 'gsettings', 'dbus-daemon', 'dbus-send', 'convert'):
        if not shutil.which(tool):
            raise unittest.SkipTest(f'needs {tool} (the GNOME rig), which this machine lacks')
    for path in (PORTAL_FRONTEND, PORTAL_GNOME, *(os.path.join(PORTAL_FILES, f'{b}.portal')
                                                 for b in ('gnome', 'gnome-shell'))):
        if not os.path.exists(path):
            raise unittest.SkipTest(f'needs {path} (the GNOME screenshot portal), which this machine lacks')
    if subprocess.run([SYSTEM_PYTHON, '-c', 'import dbus, gi.repository.GLib'], capture_output=True).returncode:
        raise unittest.SkipTest('needs python3-dbus and python3-gi for the reference screenshot')
    if os.geteuid() == 0:
        for tool in ('useradd', 'userdel', 'setpriv'):
            if not shutil.which(tool):
                raise unittest.SkipTest(f'needs {tool} to run GNOME as an ordinary user')


def shell_version():
    out = subprocess.run(['gnome-shell', '--version'], capture_output=True, text=True).stdout.split()
    return out[-1] if out else ''


class GnomeWindow(NativeWindow):
    """The pattern window on the GNOME rig: the shell's window for it is found by its app id
    (a Wayland client's wm class)."""

    def view(self):
        return next((w for w in self.sway.windows() if w['wm_class'] == self.app_id), None)


class GnomeProgram(WaylandProgram):
    """A running copy of the program on GNOME: its page as elsewhere, its windows from the shell."""

    def _views(self):
        return [w for w in self.desktop.windows() if w['pid'] == self.proc.pid]


# Clutter's numbers of the pointer's buttons (its virtual devices take these, not evdev codes).
CLUTTER_BUTTONS = {'left': 1, 'middle': 2, 'right': 3}


class Gnome(WaylandLogin, PointerActions):
    rig_name = 'gnome'

    program_class = GnomeProgram

    def __init__(self, size=(1920, 1080), permission='yes', user=None):
        super().__init__(user)
        if permission not in ('yes', 'no', None):
            raise ValueError(f'permission is yes, no or None, not {permission!r}')
        self.size = tuple(size)
        self.permission = permission
        self.shell_proc = None
        self.startup_seconds = None
        self.reference_seconds = None
        self._windows_made = 0

    # -- start-up --
    def _start(self):
        need_gnome()
        begun = time.monotonic()
        self._own_user()
        runtime = self._login('GNOME', XDG_SESSION_DESKTOP='gnome')
        self._start_system_bus()
        self._start_bus()
        self._install_extension()
        for schema, key, value in (('org.gnome.desktop.notifications', 'show-banners', 'false'),
                                   ('org.gnome.desktop.interface', 'cursor-theme', BLANK_CURSOR_THEME),
                                   ('org.gnome.desktop.interface', 'enable-animations', 'false'),
                                   ('org.gnome.desktop.session', 'idle-delay', 'uint32 0'),
                                   ('org.gnome.desktop.screensaver', 'lock-enabled', 'false'),
                                   ('org.gnome.shell', 'disable-extension-version-validation', 'true'),
                                   ('org.gnome.shell', 'enabled-extensions', f"['{EXTENSION_UUID}']"),
                                   ('org.gnome.shell', 'welcome-dialog-last-shown-version', "'999'")):
            self.run('gsettings', 'set', schema, key, value)
        with self._logs_on_failure():
            self._start_shell()
            self._start_portal()
            if self.permission is not None:
                self.set_permission(self.permission)
        self.startup_seconds = time.monotonic() - begun

    def _start_system_bus(self):
        socket = os.path.join(self.runtime, 'system_bus_socket')
        config = os.path.join(self.tmp, 'system-bus.conf')
        with open(config, 'w') as f:
            f.write(SYSTEM_BUS_CONFIG.format(socket=socket))
        os.chmod(config, 0o644)
        bus = subprocess.Popen(self.as_user(['dbus-daemon', f'--config-file={config}', '--nofork',
                                             '--print-address=1']), env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, start_new_session=True, text=True)
        self.procs.append(bus)
        address = bus.stdout.readline().strip()
        bus.stdout.close()
        if not address:
            raise RuntimeError('the private system bus did not start')
        self.env['DBUS_SYSTEM_BUS_ADDRESS'] = address

    def _install_extension(self):
        folder = os.path.join(self.home, '.local/share/gnome-shell/extensions', EXTENSION_UUID)
        files = {'metadata.json': json.dumps({'uuid': EXTENSION_UUID, 'name': 'Quorvane test rig',
                                              'description': 'unsafe mode for the test rig',
                                              'shell-version': [shell_version().split('.')[0]]}),
                 'extension.js': EXTENSION_JS}
        self.run('mkdir', '-p', folder)
        for name, text in files.items():
            self.run('sh', '-c', 'cat > "$1"', 'sh', os.path.join(folder, name), input=text)

    def _start_shell(self):
        w, h = self.size
        env = dict(self.env, LIBGL_ALWAYS_SOFTWARE='1', GNOME_SHELL_SLOWDOWN_FACTOR='0.0001')
        self.shell_proc = self._spawn(self.as_user(['gnome-shell', '--headless', '--wayland', '--no-x11',
                                                    '--virtual-monitor', f'{w}x{h}']), env=env,
                                      log=os.path.join(self.tmp, 'gnome-shell.log'))
        socket_name = wait_for(lambda: self.shell_proc.poll() is not None or self._socket('wayland-'), 60, 0.05,
                               'the shell\'s Wayland socket')
        if self.shell_proc.poll() is not None:
            raise RuntimeError(f'gnome-shell ended with {self.shell_proc.returncode}: {self._read("gnome-shell.log")}')
        self.env['WAYLAND_DISPLAY'] = socket_name
        # Eval answers once the shell has started and the extension has turned unsafe mode on.
        wait_for(lambda: self.shell_proc.poll() is not None or self._eval_ok('1'), 60, 0.1, 'the shell\'s Eval')
        if self.shell_proc.poll() is not None:
            raise RuntimeError(f'gnome-shell ended with {self.shell_proc.returncode}')
        # The shell shows the overview at the end of its start-up; leave it for the plain
        # desktop once start-up is over (a hide before then is undone), asking again until
        # it stays closed.
        wait_for(lambda: self.eval('Main.layoutManager._startingUp') is False, 60, 0.1, 'the shell\'s start-up')
        wait_for(lambda: self.eval('(Main.overview.visible && !Main.overview.animationInProgress '
                                   '&& Main.overview.hide()), Main.overview.visible') is False, 30, 0.1,
                 'the overview to close')
        # No top bar: its clock would change the screen between two pictures.
        self.eval('Main.layoutManager.panelBox.hide(); true')
        self._start_input()

    def _start_input(self):
        """A pointer and a keyboard, as every desktop has: Clutter's virtual devices, kept by the
        shell for the rig's lifetime. The headless backend has no input device of its own, and on
        a seat without a keyboard no window ever holds the keyboard focus, from which alone the
        shell takes a copy to the clipboard."""
        self.eval('''(() => {
            const Clutter = imports.gi.Clutter;
            const seat = Clutter.get_default_backend().get_default_seat();
            global._quorvanePointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
            global._quorvaneKeyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
            return true;
        })()''')

    # -- input, in the monitor's logical pixels --
    def pointer_move(self, x, y):
        self.eval(f'global._quorvanePointer.notify_absolute_motion(imports.gi.GLib.get_monotonic_time(), {float(x)}, '
                  f'{float(y)}); true')

    def _button(self, button, state):
        self.eval(f'global._quorvanePointer.notify_button(imports.gi.GLib.get_monotonic_time(), '
                  f'{CLUTTER_BUTTONS[button]}, imports.gi.Clutter.ButtonState.{state}); true')

    def press(self, button='left'):
        self._button(button, 'PRESSED')

    def release(self, button='left'):
        self._button(button, 'RELEASED')

    def keys(self, *names):
        """The keys pressed in order and released in reverse, as a person presses Ctrl+C."""
        codes = [KEY_CODES[n] for n in names]
        events = [(c, 'PRESSED') for c in codes] + [(c, 'RELEASED') for c in reversed(codes)]
        self.eval('(() => { const t = imports.gi.GLib.get_monotonic_time(); '
                  + ' '.join(f'global._quorvaneKeyboard.notify_key(t + {i}, {c}, imports.gi.Clutter.KeyState.{st});'
                             for i, (c, st) in enumerate(events)) + ' return true; })()')

    def _start_portal(self):
        """The GNOME backend, then xdg-desktop-portal reading the .portal files of the GNOME
        backend and of the shell (whose Access implementation asks the user for permission),
        each started as the session's user with its own log; the bus starts the permission
        store for the frontend."""
        debug = os.environ.get('QUORVANE_GNOME_DEBUG') == '1'
        backend = self._spawn(self.as_user([PORTAL_GNOME, *(['--verbose'] if debug else [])]),
                              log=os.path.join(self.tmp, 'portal-gnome.log'))
        wait_for(lambda: backend.poll() is not None or PORTAL_GNOME_NAME in self.bus_names(), 30, 0.05,
                 'the GNOME portal backend on the bus')
        if backend.poll() is not None:
            raise RuntimeError(f'xdg-desktop-portal-gnome ended with {backend.returncode}: '
                               f'{self._read("portal-gnome.log")}')
        folder = os.path.join(self.tmp, 'portals')
        os.makedirs(folder)
        for name in ('gnome', 'gnome-shell'):
            shutil.copy(os.path.join(PORTAL_FILES, f'{name}.portal'), folder)
        for root, dirs, files in os.walk(folder):
            os.chmod(root, 0o755)
            for name in files:
                os.chmod(os.path.join(root, name), 0o644)
        front = self._spawn(self.as_user([PORTAL_FRONTEND, *(['--verbose'] if debug else [])]),
                            env=dict(self.env, XDG_DESKTOP_PORTAL_DIR=folder), log=os.path.join(self.tmp, 'portal.log'))
        wait_for(lambda: front.poll() is not None or self.portal_version(), 30, 0.1, "the Screenshot portal's version")
        if front.poll() is not None:
            raise RuntimeError(f'xdg-desktop-portal ended with {front.returncode}: {self._read("portal.log")}')

    def set_permission(self, value):
        """Stores the screenshot permission of unsandboxed programs (app id ''): 'yes' or 'no'."""
        self.run('dbus-send', '--session', '--print-reply', f'--dest={PERMISSION_STORE}',
                 '/org/freedesktop/impl/portal/PermissionStore', f'{PERMISSION_STORE}.SetPermission',
                 'string:screenshot', 'boolean:true', 'string:screenshot', 'string:', f'array:string:{value}')

    def permissions(self):
        """The stored screenshot permissions, as dbus-send prints them."""
        return self.run('dbus-send', '--session', '--print-reply', f'--dest={PERMISSION_STORE}',
                        '/org/freedesktop/impl/portal/PermissionStore', f'{PERMISSION_STORE}.Lookup',
                        'string:screenshot', 'string:screenshot', check=False).stdout

    def stored_permission(self):
        """The screenshot answer stored for unsandboxed programs: 'yes', 'no' or None."""
        words = self.permissions().split()
        for word in ('"yes"', '"no"'):
            if word in words:
                return word.strip('"')
        return None

    def portal_version(self):
        r = self.run('dbus-send', '--session', '--print-reply=literal', f'--dest={PORTAL_NAME}', PORTAL_PATH,
                     'org.freedesktop.DBus.Properties.Get', 'string:org.freedesktop.portal.Screenshot',
                     'string:version', check=False)
        words = r.stdout.split()
        return int(words[-1]) if r.returncode == 0 and words[-2:-1] == ['uint32'] else None

    # -- the shell --
    def _eval_raw(self, code):
        r = self.run('gdbus', 'call', '--session', '--dest', SHELL_NAME, '--object-path', '/org/gnome/Shell',
                     '--method', 'org.gnome.Shell.Eval', code, check=False)
        return r

    def _eval_ok(self, code):
        r = self._eval_raw(code)
        return r.returncode == 0 and r.stdout.startswith('(true,')

    def eval(self, code):
        """The value of JavaScript `code` run in the shell (org.gnome.Shell.Eval, unsafe mode)."""
        r = self._eval_raw(code)
        if r.returncode or not r.stdout.startswith('(true,'):
            raise RuntimeError(f'the shell refused {code!r}: {r.stdout}{r.stderr}')
        # gdbus prints "(true, 'JSON')"; the JSON is a GVariant string literal.
        literal = r.stdout.strip()[len('(true, '):-1]
        text = subprocess.run([SYSTEM_PYTHON, '-c', 'import ast, sys; print(ast.literal_eval(sys.argv[1]))', literal],
                              capture_output=True, text=True).stdout.rstrip('\n')
        return json.loads(text) if text else None

    def windows(self):
        """The shell's windows: id, wm_class (a Wayland client's app id), title, pid, rect
        (x, y, width, height), fullscreen, maximized, hidden, focused, monitor."""
        return self.eval('''global.get_window_actors().map(a => a.meta_window).map(w => {
            const r = w.get_frame_rect();
            return {id: w.get_id(), wm_class: w.get_wm_class(), name: w.get_title(), pid: w.get_pid(),
                    rect: [r.x, r.y, r.width, r.height], fullscreen: w.is_fullscreen(),
                    maximized: w.get_maximized() === 3, hidden: w.is_hidden() || w.minimized,
                    visible: !(w.is_hidden() || w.minimized) && w.showing_on_its_workspace(),
                    focused: w.has_focus(), monitor: w.get_monitor()};
        })''') or []

    def monitors(self):
        """The monitors as the shell lays them out: (x, y, width, height, scale)."""
        return [tuple(m) for m in self.eval('Main.layoutManager.monitors.map(m => [m.x, m.y, m.width, m.height, '
                                            'global.display.get_monitor_scale(m.index)])')]

    def reference(self, keep=None):
        """Image of the whole monitor as the shell sees it (org.gnome.Shell.Screenshot, no
        cursor, no flash), taken by this file's reference client as the session's user; the
        file goes again unless `keep` names where to copy it."""
        path = os.path.join(self.runtime, f'reference-{time.monotonic_ns()}.png')
        begun = time.monotonic()
        r = self.run(SYSTEM_PYTHON, self.for_user(os.path.abspath(__file__)), 'reference', path, check=False, timeout=60)
        self.reference_seconds = time.monotonic() - begun
        if r.returncode:
            raise RuntimeError(f'the reference screenshot failed ({r.returncode}): {r.stdout}{r.stderr}')
        data = self.run('cat', path, text=False).stdout
        if keep:
            with open(keep, 'wb') as f:
                f.write(data)
        self.run('rm', '-f', path)
        return decode_png(data)

    def home_screenshots(self):
        """The Screenshot*.png files in the user's home (where the GNOME portal writes its own)."""
        r = self.run('find', self.home, '-maxdepth', '2', '-name', 'Screenshot*.png', check=False)
        return sorted(r.stdout.split())

    def bus_names(self):
        r = self.run('dbus-send', '--session', '--print-reply=literal', '--dest=org.freedesktop.DBus',
                     '/org/freedesktop/DBus', 'org.freedesktop.DBus.ListNames', check=False)
        return [t for t in r.stdout.split() if t not in ('array', '[', ']')] if r.returncode == 0 else []

    def shell_dialogs(self):
        """The titles of the shell's modal dialogs on screen (the portal's permission question)."""
        return self.eval('''Main.layoutManager.modalDialogGroup.get_children()
            .filter(d => d.visible).map(d => d._dialog ? d._dialog._content ? String(d._dialog._content.title || '')
            : d.constructor.name : d.constructor.name)''') or []

    def answer_question(self, label):
        """Presses `label` ('Allow' or 'Deny') on the shell's permission question on screen;
        the buttons it found."""
        buttons = self.eval(f'''(() => {{
            const d = Main.layoutManager.modalDialogGroup.get_children()
                .find(d => d.visible && d.constructor.name === 'AccessDialog');
            if (!d) return null;
            const all = d.buttonLayout.get_children();
            const b = all.find(b => b.label === {json.dumps(label)});
            if (b) b.emit('clicked', 1);
            return all.map(b => b.label);
        }})()''')
        if not buttons or label not in buttons:
            raise AssertionError(f'no question with a {label!r} button on screen: {buttons}')
        return buttons

    # -- windows --
    def native_window(self):
        """The pattern window, full screen on the monitor; returns once the shell's picture shows it."""
        with self._logs_on_failure():
            return self._native_window()

    def _native_window(self):
        self._windows_made += 1
        app_id = f'quorvane-pattern-{self._windows_made}'
        base = os.path.join(self.tmp, app_id)
        env = dict(self.env, QT_QPA_PLATFORM='wayland', QT_WAYLAND_DISABLE_WINDOWDECORATION='1')
        with open(base + '.out', 'wb') as so, open(base + '.err', 'wb') as se:
            p = subprocess.Popen(self.as_user([self.for_user(helper('quorvane_pattern_window')), '--index', '0', '--scale', '1',
                                               '--app-id', app_id]),
                                 env=env, stdin=subprocess.DEVNULL, stdout=so, stderr=se, start_new_session=True)
        p.stdout_path, p.stderr_path = base + '.out', base + '.err'
        self.procs.append(p)
        win = GnomeWindow(self, p, app_id, 0, 0)
        wait_for(lambda: p.poll() is not None or win.view(), 30, 0.05, 'the pattern window')
        if p.poll() is not None:
            raise RuntimeError(f'the pattern window ended with {p.returncode}: {self._read(app_id + ".err")}')
        self.eval(f'''global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_wm_class() === {json.dumps(app_id)})
            .forEach(w => {{ w.make_fullscreen(); w.activate(global.get_current_time()); }}); true''')
        w, h = self.size

        def final():
            paints = win.events('paint')
            v = win.view()
            return bool(paints and paints[-1][1:3] == (w, h) and v and v['fullscreen']
                        and self._shows_pattern(self.reference()))
        wait_for(final, 30, 0.2, f'the pattern full screen at {w}x{h}')
        return win

    def set_fullscreen(self, win, on):
        """Makes the pattern window full screen or not (the shell then gives it its own size and
        place) and returns once the shell's picture has settled: two in a row the same."""
        self.eval(f'''global.get_window_actors().map(a => a.meta_window)
            .filter(w => w.get_wm_class() === {json.dumps(win.app_id)})
            .forEach(w => w.{'make' if on else 'unmake'}_fullscreen()); true''')
        wait_for(lambda: (win.view() or {}).get('fullscreen') == on, 20, 0.1, 'the window\'s new state')
        last = [None]

        def settled():
            now = self.reference()
            same, last[0] = now == last[0], now
            return same
        wait_for(settled, 20, 0.2, 'the screen to settle')
        return last[0]

    @staticmethod
    def _shows_pattern(got):
        for fx, fy in ((0.1, 0.1), (0.5, 0.5), (0.9, 0.2), (0.2, 0.9), (0.9, 0.9), (0.01, 0.01)):
            cx, cy = int(got.width * fx) // CELL, int(got.height * fy) // CELL
            if checker_cell(cx, cy):
                cx += 1
            x, y = cx * CELL + CELL // 2, cy * CELL + CELL // 2
            o = 3 * (y * got.width + x)
            if tuple(got.rgb[o:o + 3]) != pattern_colour(x, y, 0):
                return False
        return True

    # -- the clipboard, as another program of the session reads it --
    def clipboard_types(self):
        """The types the clipboard's content is offered as (the shell's St.Clipboard)."""
        return self.eval('imports.gi.St.Clipboard.get_default().get_mimetypes(imports.gi.St.ClipboardType.CLIPBOARD)')

    def clipboard(self, mime, timeout=20):
        """The clipboard's content as `mime`, as bytes, or None when it is not offered so. The
        shell reads it asynchronously: its answer goes to a file of the session's user, and the
        rig waits for the shell to say it is there."""
        self._pastes = getattr(self, '_pastes', 0) + 1
        path = os.path.join(self.runtime, f'paste-{self._pastes}')
        self.eval(f'''(() => {{
            const St = imports.gi.St, GLib = imports.gi.GLib;
            global._quorvanePasted = null;
            St.Clipboard.get_default().get_content(St.ClipboardType.CLIPBOARD, {json.dumps(mime)}, (c, bytes) => {{
                const data = bytes && bytes.get_size() ? bytes.get_data() : null;
                if (data) GLib.file_set_contents({json.dumps(path)}, data);
                global._quorvanePasted = data ? data.length : 0;
            }});
            return true;
        }})()''')
        size = wait_for(lambda: (lambda n: None if n is None else n + 1)(self.eval('global._quorvanePasted')), timeout,
                        0.05, f'the clipboard as {mime}') - 1
        if not size:
            return None
        data = self.run('cat', path, text=False).stdout
        self.run('rm', '-f', path)
        if len(data) != size:
            raise RuntimeError(f'the shell read {size} bytes of {mime}, the file holds {len(data)}')
        return data

    # -- logs and ending --
    kept_files = ('.log', '.out', '.err', '.conf')

    def keep_state(self, folder):
        if self.shell_proc is not None and self.shell_proc.poll() is None:
            with contextlib.suppress(Exception), open(os.path.join(folder, 'windows.json'), 'w') as f:
                json.dump({'windows': self.windows(), 'monitors': self.monitors(),
                           'permissions': self.permissions()}, f, indent=1)

    def _socket(self, prefix):
        for name in sorted(os.listdir(self.runtime)):
            if name.startswith(prefix) and not name.endswith('.lock'):
                return name
        return None

    def run(self, *args, check=True, input=None, text=True, timeout=30):
        return subprocess.run(self.as_user(args), env=self.env, capture_output=True, text=text, check=check,
                              input=input, timeout=timeout)

    def close(self):
        # The bus's services and the desktop's helpers are no children of ours.
        self._end_processes()
        # A throwaway user goes, with anything still running as it.
        self._made_user.close()


def _reference_client(path):
    """Has the shell write the whole monitor to `path` (as the owner of org.gnome.Screenshot)."""
    import dbus
    bus = dbus.SessionBus()
    if bus.request_name('org.gnome.Screenshot', dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        sys.exit('org.gnome.Screenshot is owned by another client')
    shot = dbus.Interface(bus.get_object('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot'),
                          'org.gnome.Shell.Screenshot')
    ok, written = shot.Screenshot(False, False, path, timeout=30)
    if not ok or written != path:
        sys.exit(f'the shell did not take the screenshot: {bool(ok)} {written}')


if __name__ == '__main__' and sys.argv[1:2] == ['reference']:
    _reference_client(sys.argv[2])
