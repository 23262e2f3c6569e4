"""The Wayland rig's screenshot portal and XWayland: the portal on headless sway answers a
non-interactive Screenshot call with the whole layout, the picture grim takes of it, written to
the wlr backend's one file, which is the session user's, world-readable, rewritten in place by
the next call; what the backend does when another user holds that name (a file, a link, a
FIFO); a portal without an Access backend has no Screenshot interface; XWayland takes X clients
(the program among them) through the DISPLAY the rig gives; and everything the rig started
ends, on every path, leaving no file, socket or user behind."""
import contextlib
import errno
import fcntl
import os
import pwd
import select
import stat
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import QUIT_SOON, descendants, processes_of, run_tests, throwaway_user, wait_for  # noqa: E402
from wayland_rig import (PORTAL_LOCK, WLR_PORTAL_FILE, Image, PortalError, PortalFileRefused, Sway,  # noqa: E402
                         decode_png, mismatches, need_portal, need_sway, need_xwayland, portal_lock,
                         running)

BACKGROUND = bytes((0x20, 0x40, 0x60))  # the rig's default
PNG_MAGIC = b'\x89PNG\r\n\x1a\n'
URI = 'file://' + WLR_PORTAL_FILE


def crop(img, x, y, w, h):
    row = 3 * img.width
    return Image(w, h, b''.join(img.rgb[(y + j) * row + 3 * x:(y + j) * row + 3 * (x + w)] for j in range(h)))


def sysctl(name):
    with open(f'/proc/sys/fs/{name}') as f:
        return int(f.read())


def command_name(pid):
    try:
        with open(f'/proc/{pid}/cmdline', 'rb') as f:
            return os.path.basename(f.read().split(b'\0')[0]).decode()
    except OSError:
        return None


class PortalCase(unittest.TestCase):
    def setUp(self):
        need_sway()
        need_portal()


class Pictures(PortalCase):
    """A non-interactive call answers 0 with file:///tmp/out.png, and the file holds the whole
    layout: on one output, on two side by side, and on two of scales 1 and 2, where it is at
    the larger scale. It is grim's PNG of the layout pixel for pixel; every output at the
    largest scale shows its known window (exactly where all scales are one, in the plain cells
    where they differ); the reader removes the file."""

    LAYOUTS = [
        [('1920x1080', 1)],
        [('1920x1080', 1), ('1280x720', 1)],
        [('1920x1080', 1), ('1280x720', 2)],
    ]

    def test_whole_layout(self):
        for layout in self.LAYOUTS:
            with self.subTest(outputs=layout), Sway(outputs=layout, portal=True) as sway:
                self.assertEqual(sway.portal_version(), 2)
                outputs = sway.outputs()
                wins = [sway.native_window(o['name']) for o in outputs]
                seconds = []
                for _ in range(3):
                    self.assertEqual(sway.portal_screenshot(), (0, URI))
                    seconds.append(sway.portal_seconds)
                got = sway.portal_picture(URI)
                self.assertFalse(os.path.lexists(WLR_PORTAL_FILE), 'the reader left the file')
                sys.stderr.write(f'portal: {layout}: call to Response {min(seconds):.3f}-{max(seconds):.3f} s\n')

                top = max(o['scale'] for o in outputs)
                _, _, bw, bh = sway.layout_box()
                self.assertEqual((got.width, got.height), (int(bw * top), int(bh * top)))
                with open(sway.grim_png(os.path.join(sway.tmp, 'layout.png')), 'rb') as f:
                    found, count = mismatches(got, decode_png(f.read()))
                self.assertEqual(count, 0, f"differences from grim's picture: {found}")
                # With scales that differ grim filters the whole picture: an output at the
                # largest scale keeps its plain cells, not its one-pixel checkerboard.
                interior = 0 if all(o['scale'] == top for o in outputs) else 2
                for out, win in zip(outputs, wins):
                    if out['scale'] != top:
                        continue  # drawn larger than its own pixels
                    x, y, w, h = (int(v * top) for v in out['rect'])
                    found, count = mismatches(crop(got, x, y, w, h), win.expected(*out['mode']), interior)
                    self.assertEqual(count, 0, f"{out['name']}'s part: {found}")


class TheFile(PortalCase):
    """The file is the session user's, a regular file of mode 0644 (readable by every user)
    with one name; the next call rewrites the same file in place with the new picture; once
    the reader has removed it, the next call makes it again; the rig leaves none behind."""

    def test_one_file_rewritten(self):
        with Sway(portal=True) as sway:
            self.assertEqual(sway.portal_screenshot(), (0, URI))
            first = os.lstat(WLR_PORTAL_FILE)
            facts = (stat.S_IFMT(first.st_mode), stat.S_IMODE(first.st_mode), first.st_uid, first.st_nlink)
            self.assertEqual(facts, (stat.S_IFREG, 0o644, sway.uid, 1))
            with open(WLR_PORTAL_FILE, 'rb') as f:
                background = decode_png(f.read())
            self.assertEqual(background.rgb, BACKGROUND * (1920 * 1080), 'the first picture is not the background')

            win = sway.native_window()
            self.assertEqual(sway.portal_screenshot(), (0, URI))
            second = os.lstat(WLR_PORTAL_FILE)
            self.assertEqual((second.st_dev, second.st_ino), (first.st_dev, first.st_ino), 'not the same file')
            self.assertEqual((stat.S_IMODE(second.st_mode), second.st_uid), (0o644, sway.uid))
            found, count = mismatches(sway.portal_picture(URI), win.expected(1920, 1080))
            self.assertEqual(count, 0, f'the second picture: {found}')
            self.assertFalse(os.path.lexists(WLR_PORTAL_FILE))

            self.assertEqual(sway.portal_screenshot(), (0, URI))
            again = os.lstat(WLR_PORTAL_FILE)
            self.assertEqual((stat.S_IFMT(again.st_mode), again.st_uid), (stat.S_IFREG, sway.uid))
        self.assertFalse(os.path.lexists(WLR_PORTAL_FILE), "the rig left its user's file")


class OthersFiles(PortalCase):
    """When /tmp/out.png is already there as another ordinary user's: a file of mode 0644 fails
    the call (2) and stays as it was; a writable one (0666), a link to a file of the session
    user's, and a FIFO are written through unless the kernel's protection of sticky folders
    (fs.protected_regular, _symlinks, _fifos) forbids it (2 then): the call answers 0 naming
    the other user's file (which the reader refuses), the link's target holds the picture, the
    FIFO holds the call until someone reads it (no answer in the meantime) and hands the
    picture to that reader. A second name of the user's own file is written through and
    refused. At start-up the rig refuses another user's file and removes a departed user's.
    Needs root (the other user)."""

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0:
            self.skipTest('needs root to act as another user')

    def test_planted(self):
        with portal_lock(), throwaway_user() as other:
            self.check_start_up(other)
            with Sway(portal=True) as sway:
                victim = os.path.join(sway.user.pw_dir, 'victim')
                cases = [
                    ('a file of mode 0644', self.plant_file(other, 0o644), 'fails', None),
                    ('a file of mode 0666', self.plant_file(other, 0o666),
                     'fails' if sysctl('protected_regular') else 'answers', 'belongs to uid'),
                    ("a link to the user's file", self.plant_link(other, victim),
                     'fails' if sysctl('protected_symlinks') else 'answers', 'symbolic link'),
                    ("a second name of the user's file", self.plant_hard_link(victim), 'answers', '2 names'),
                    ('a FIFO', self.plant_fifo(other), 'fails' if sysctl('protected_fifos') else 'holds', None),
                ]
                for what, plant, outcome, refusal in cases:
                    with self.subTest(what):
                        with open(victim, 'wb') as f:
                            f.write(b'mine')
                        os.chown(victim, sway.uid, sway.user.pw_gid)
                        try:
                            plant()
                        except OSError as e:
                            if e.errno != errno.EXDEV:
                                raise
                            self.skipTest(f'{what}: /tmp and the home are on different file systems')
                        try:
                            self.check_case(sway, victim, outcome, refusal)
                        finally:
                            with contextlib.suppress(FileNotFoundError):
                                os.unlink(WLR_PORTAL_FILE)
                        # Whatever happened, the portal serves the next call.
                        self.assertEqual(sway.portal_screenshot(), (0, URI))
                        sway.portal_picture(URI)

    def check_case(self, sway, victim, outcome, refusal):
        before = os.lstat(WLR_PORTAL_FILE)
        if outcome == 'holds':
            self.assertEqual(sway.portal_screenshot(timeout=5), (None, None), 'answered while the FIFO is unread')
            data = drain_fifo(WLR_PORTAL_FILE)
            self.assertTrue(data.startswith(PNG_MAGIC), 'the FIFO got no picture')
            return
        code, uri = sway.portal_screenshot()
        if outcome == 'fails':
            self.assertEqual((code, uri), (2, None))
            if stat.S_ISREG(before.st_mode):
                with open(WLR_PORTAL_FILE, 'rb') as f:
                    self.assertEqual(f.read(), b'not yours')
            with open(victim, 'rb') as f:
                self.assertEqual(f.read(), b'mine')
            return
        self.assertEqual((code, uri), (0, URI))
        target = victim if stat.S_ISLNK(before.st_mode) else WLR_PORTAL_FILE
        with open(target, 'rb') as f:
            self.assertTrue(f.read().startswith(PNG_MAGIC), f'{target} holds no picture')
        with self.assertRaises(PortalFileRefused) as refused:
            sway.portal_picture(uri)
        self.assertIn(refusal, str(refused.exception))
        self.assertTrue(os.path.lexists(WLR_PORTAL_FILE), 'a refused file was removed')

    @staticmethod
    def plant_file(other, mode):
        def plant():
            with open(WLR_PORTAL_FILE, 'xb') as f:
                f.write(b'not yours')
            os.chown(WLR_PORTAL_FILE, other.pw_uid, other.pw_gid)
            os.chmod(WLR_PORTAL_FILE, mode)
        return plant

    @staticmethod
    def plant_link(other, target):
        def plant():
            os.symlink(target, WLR_PORTAL_FILE)
            os.lchown(WLR_PORTAL_FILE, other.pw_uid, other.pw_gid)
        return plant

    @staticmethod
    def plant_hard_link(target):
        # Another user can make one only where fs.protected_hardlinks is 0; root can anyway.
        def plant():
            os.link(target, WLR_PORTAL_FILE)
        return plant

    @staticmethod
    def plant_fifo(other):
        def plant():
            os.mkfifo(WLR_PORTAL_FILE)
            os.chown(WLR_PORTAL_FILE, other.pw_uid, other.pw_gid)
            os.chmod(WLR_PORTAL_FILE, 0o666)
        return plant

    def check_start_up(self, other):
        """Another user's file stops the rig from starting; a departed user's is removed."""
        cases = [('a present user', other.pw_uid, True), ('a departed user', self.unused_uid(), False)]
        for what, uid, refused in cases:
            with self.subTest(f'at start-up, a file of {what}'):
                with open(WLR_PORTAL_FILE, 'xb') as f:
                    f.write(b'old')
                os.chown(WLR_PORTAL_FILE, uid, uid)
                try:
                    if refused:
                        with self.assertRaises(RuntimeError) as raised:
                            with Sway(portal=True):
                                pass
                        self.assertIn(f'belongs to uid {uid}', str(raised.exception))
                        self.assertTrue(os.path.lexists(WLR_PORTAL_FILE))
                    else:
                        with Sway(portal=True) as sway:
                            self.assertFalse(os.path.lexists(WLR_PORTAL_FILE))
                            self.assertEqual(sway.portal_screenshot(), (0, URI))
                            self.assertEqual(os.lstat(WLR_PORTAL_FILE).st_uid, sway.uid)
                finally:
                    with contextlib.suppress(FileNotFoundError):
                        os.unlink(WLR_PORTAL_FILE)

    @staticmethod
    def unused_uid():
        uid = 64000
        while True:
            try:
                pwd.getpwuid(uid)
            except KeyError:
                return uid
            uid += 1


def drain_fifo(path, timeout=20):
    """Everything written into a FIFO until its writer closes it (bounded)."""
    fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
    data, end, began = b'', time.monotonic() + timeout, False
    try:
        while time.monotonic() < end:
            ready, _, _ = select.select([fd], [], [], 0.2)
            if not ready:
                continue
            chunk = os.read(fd, 1 << 16)
            if chunk:
                data, began = data + chunk, True
            elif began:
                break  # the writer closed it
            else:
                time.sleep(0.05)  # no writer yet: end of file until it opens
    finally:
        os.close(fd)
    return data


class NoScreenshotInterface(PortalCase):
    """With only the wlr backend's file (no Access backend, as on a desktop with only
    xdg-desktop-portal-wlr installed) xdg-desktop-portal 1.16 is on the bus without the
    Screenshot interface: no version, and a call is refused as an unknown interface."""

    def test_wlr_alone(self):
        with Sway(portal=True, portal_backends=('wlr',)) as sway:
            self.assertIn('org.freedesktop.portal.Desktop', sway.bus_names())
            self.assertIsNone(sway.portal_version())
            with self.assertRaises(PortalError) as refused:
                sway.portal_screenshot()
            self.assertIn('org.freedesktop.portal.Screenshot', str(refused.exception))
            self.assertFalse(os.path.lexists(WLR_PORTAL_FILE))


class XWayland(unittest.TestCase):
    """With xwayland=True: the rig's DISPLAY is the one sway gives the programs it starts, its
    socket is the user's; an X client reaches XWayland there (the server runs as the user and
    its root window covers the layout), and the program runs as an X client in the session,
    its window an xwayland view of its own process, its page answering."""

    def setUp(self):
        need_sway()
        need_xwayland()

    def test_x_clients(self):
        with Sway(outputs=[('1920x1080', 1), ('1280x720', 1)], xwayland=True) as sway:
            display = sway.env['DISPLAY']
            self.assertRegex(display, r'^:\d+$')
            socket = f'/tmp/.X11-unix/X{display[1:]}'
            self.assertEqual(os.stat(socket).st_uid, sway.uid)
            # What a program sway starts (a key binding's, say) sees.
            seen = os.path.join(sway.runtime, 'display')
            sway.swaymsg('exec', f'printf %s "$DISPLAY" > {seen}')
            wait_for(lambda: os.path.exists(seen) and os.path.getsize(seen), 10, 0.05, "sway's child")
            with open(seen) as f:
                self.assertEqual(f.read(), display)

            info = sway.run('xdpyinfo').stdout
            self.assertIn('vendor string:    The X.Org Foundation', info)
            root = dict(line.strip().split(': ', 1) for line in sway.run('xwininfo', '-root').stdout.splitlines()
                        if ': ' in line)
            self.assertEqual((int(root['Width']), int(root['Height'])), sway.layout_box()[2:])
            server = sway.xwayland_pid()
            self.assertIsNotNone(server)
            self.assertEqual(os.stat(f'/proc/{server}').st_uid, sway.uid)

            app = sway.start_program(extra_env={'QT_QPA_PLATFORM': 'xcb'})
            wait_for(app.viewable, 30, what='the window')
            view = app.view()
            self.assertEqual((view['shell'], view['pid'], view['name']), ('xwayland', app.proc.pid, 'Quorvane'))
            self.assertEqual(app.page.settle('App.LoadSettingsJSON()')[0], 'ok')
            app.page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)


class Ending(unittest.TestCase):
    """With the portal and XWayland, whether the block ends or raises: pipewire, the portal's
    processes and XWayland end, the throwaway user goes, the unread file of the portal and
    XWayland's socket and lock are removed, the machine-wide portal lock (held meanwhile) is
    free again."""

    def setUp(self):
        need_sway()
        need_portal()
        need_xwayland()

    def test_every_path(self):
        for what, fault in (('the block ends', None), ('the block raises', RuntimeError('a fault in the test'))):
            with self.subTest(what):
                seen = {}
                try:
                    with Sway(portal=True, xwayland=True) as sway:
                        sway.run('xdpyinfo')
                        self.assertEqual(sway.portal_screenshot(), (0, URI))
                        seen = self.session_facts(sway)
                        if fault:
                            raise fault
                except RuntimeError as e:
                    if e is not fault:
                        raise
                for name in ('pipewire', 'xdg-desktop-portal', 'xdg-desktop-portal-wlr', 'Xwayland'):
                    self.assertIn(name, seen['names'].values())
                left = {pid: name for pid, name in seen['names'].items() if running(pid)}
                self.assertEqual(left, {}, 'processes of the rig are left')
                for path in (WLR_PORTAL_FILE, seen['socket'], seen['x_lock']):
                    self.assertFalse(os.path.lexists(path), f'{path} is left')
                if seen['user']:
                    with self.assertRaises(KeyError, msg='the throwaway user is left'):
                        pwd.getpwnam(seen['user'])
                self.assertTrue(seen['locked'], 'the portal lock was free while the rig ran')
                fd = os.open(PORTAL_LOCK, os.O_RDONLY)
                try:
                    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)  # raises while still held
                finally:
                    os.close(fd)

    @staticmethod
    def session_facts(sway):
        if os.geteuid() == 0:
            pids = processes_of(sway.uid)
        else:
            pids = [p.pid for p in sway.procs] + [d for p in sway.procs for d in descendants(p.pid)]
            pids.append(sway.xwayland_pid())
        fd = os.open(PORTAL_LOCK, os.O_RDONLY)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            locked = False
        except BlockingIOError:
            locked = True
        finally:
            os.close(fd)
        number = sway.display[1:]
        return {'names': {pid: command_name(pid) for pid in pids if pid}, 'locked': locked,
                'socket': f'/tmp/.X11-unix/X{number}', 'x_lock': f'/tmp/.X{number}-lock',
                'user': sway.user.pw_name if sway.user else None}


if __name__ == '__main__':
    run_tests()
