"""The Wayland rig's own test: headless sway comes up with the outputs asked for, as an ordinary
user, and leaves nothing behind; the known window's picture is what a grab of its output shows
at scales 1, 1.5 and 2; the virtual pointer's clicks and drags and wtype's keys reach the window
they should; the selection round-trips through wl-copy and wl-paste; and the program runs on it
as a native client, its page answering, with the web engine's sandbox on."""
import os
import pwd
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import QUIT_SOON, processes_of, run_tests, sandboxed, wait_for  # noqa: E402
from wayland_rig import Image, Sway, mismatches, need_sway, pattern  # noqa: E402



def running(pid):
    """Whether process `pid` runs (an ended one waiting to be reaped does not)."""
    try:
        with open(f'/proc/{pid}/stat') as f:
            return f.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


def environ_of(pid):
    with open(f'/proc/{pid}/environ', 'rb') as f:
        return dict(item.split(b'=', 1) for item in f.read().split(b'\0') if b'=' in item)


BACKGROUND = bytes((0x20, 0x40, 0x60))  # the rig's default


def background_differences(shot, scale, rows=None):
    """How many pixels of a grab (of its first `rows` rows) are not the rig's background. At
    a fractional scale sway resamples swaybg's picture, and the output's outermost pixels may
    come out a shade off (its top row does at 1.5): there only the inside counts."""
    rows = rows or shot.height
    edge = 0 if scale == int(scale) else 1
    stride = 3 * shot.width
    want = BACKGROUND * (shot.width - 2 * edge)
    return sum(shot.rgb[y * stride + 3 * edge:(y + 1) * stride - 3 * edge] != want
               for y in range(edge, rows - edge))


class RigCase(unittest.TestCase):
    def setUp(self):
        need_sway()  # skips the whole test, not each of its cases


class Outputs(RigCase):
    """Each layout comes up as asked: names, modes, scales, logical positions side by side,
    grabs at each output's physical size; the compositor runs as an ordinary user whose
    programs see a Wayland session and no X display; a bar brings a tray watcher onto the
    private bus. Afterwards no process, user or folder of the rig is left."""

    LAYOUTS = [
        # asked for, then (name, mode, scale, logical rect) as sway must report it
        ([('1920x1080', 1)],
         [('HEADLESS-1', (1920, 1080), 1.0, (0, 0, 1920, 1080))]),
        ([('1920x1080', 1), ('1280x720', 1.5)],
         [('HEADLESS-1', (1920, 1080), 1.0, (0, 0, 1920, 1080)),
          ('HEADLESS-2', (1280, 720), 1.5, (1920, 0, 853, 480))]),
        ([('1280x720', 2), ('1920x1080', 1)],
         [('HEADLESS-1', (1280, 720), 2.0, (0, 0, 640, 360)),
          ('HEADLESS-2', (1920, 1080), 1.0, (640, 0, 1920, 1080))]),
    ]

    def test_layouts(self):
        for asked, expected in self.LAYOUTS:
            with self.subTest(outputs=asked):
                with Sway(outputs=asked) as sway:
                    got = [(o['name'], o['mode'], o['scale'], o['rect']) for o in sway.outputs()]
                    self.assertEqual(got, expected)
                    for name, mode, scale, _ in expected:
                        shot = sway.grim(name)
                        self.assertEqual((shot.width, shot.height), mode, name)
                        # Nothing but the solid background (no cursor image, no bar).
                        self.assertEqual(background_differences(shot, scale), 0, f'rows off the background on {name}')
                    name = sway.user.pw_name if sway.user else None
                    # Everything the rig runs: as root, all that runs as its throwaway user.
                    started = processes_of(sway.user.pw_uid) if os.geteuid() == 0 else [p.pid for p in sway.procs]
                    self.assertIn(sway.sway_proc.pid, started)
                    tmp = sway.tmp
                    self.check_session(sway)
                self.assertFalse(os.path.exists(tmp), 'the rig folder is left')
                self.assertEqual([pid for pid in started if running(pid)], [], 'processes of the rig are left')
                if os.geteuid() == 0:
                    with self.assertRaises(KeyError, msg='the throwaway user is left'):
                        pwd.getpwnam(name)

    def check_session(self, sway):
        env = environ_of(sway.sway_proc.pid)
        if os.geteuid() == 0:
            self.assertNotEqual(os.stat(f'/proc/{sway.sway_proc.pid}').st_uid, 0, 'sway runs as root')
        self.assertTrue(os.path.exists(os.path.join(sway.env['XDG_RUNTIME_DIR'], sway.env['WAYLAND_DISPLAY'])))
        self.assertEqual(os.stat(sway.env['XDG_RUNTIME_DIR']).st_mode & 0o777, 0o700)
        self.assertNotIn('DISPLAY', sway.env)
        self.assertNotIn(b'DISPLAY', env)
        self.assertEqual(sway.env['XDG_SESSION_TYPE'], 'wayland')
        # A program's view of the session: its own tools answer as the user.
        self.assertEqual(sway.run('sh', '-c', 'echo $WAYLAND_DISPLAY $(id -u)').stdout.split(),
                         [sway.env['WAYLAND_DISPLAY'], str(sway.user.pw_uid if sway.user else os.getuid())])

    def test_bar_hosts_a_tray(self):
        with Sway(bar=True) as sway:
            self.assertIn('org.kde.StatusNotifierWatcher', sway.bus_names())
            self.assertEqual(sway.swaymsg('-t', 'get_bar_config'), ['bar-0'])
        with Sway() as sway:
            self.assertNotIn('org.kde.StatusNotifierWatcher', sway.bus_names())


class Pictures(RigCase):
    """The known window, full screen on each output, is what a grab of that output shows: every
    pixel at integer scales; every plain cell's inside at 1.5, where sway 1.7 resamples a
    buffer of scale 2. A floating window shows it in its own rectangle."""

    LAYOUTS = [
        [('1920x1080', 1), ('1280x720', 1.5)],
        [('1280x720', 2), ('1024x768', 1)],
    ]

    def test_full_screen_on_each_output(self):
        for layout in self.LAYOUTS:
            with Sway(outputs=layout) as sway:
                for out in sway.outputs():
                    with self.subTest(output=out['name'], mode=out['mode'], scale=out['scale']):
                        win = sway.native_window(out['name'])
                        shot = sway.grim(out['name'])
                        want = win.expected(*out['mode'])
                        whole = out['scale'] == int(out['scale'])
                        found, count = mismatches(shot, want, interior=0 if whole else 2)
                        self.assertEqual(count, 0, f'first differences (x, y, got, expected): {found}')

    def test_floating_window_on_a_fractional_output(self):
        with Sway(outputs=[('1280x720', 1), ('1280x720', 1.5)]) as sway:
            win = sway.native_window('HEADLESS-2', fullscreen=False, size=(300, 200), position=(40, 60))
            self.assertEqual(win.view()['rect'], (1280 + 40, 60, 300, 200))
            shot = sway.window_pixels(win)
            self.assertEqual((shot.width, shot.height), (450, 300))
            found, count = mismatches(shot, win.expected(450, 300), interior=2)
            self.assertEqual(count, 0, f'first differences: {found}')
            # Above it, the background.
            whole = sway.grim('HEADLESS-2')
            self.assertEqual(background_differences(whole, 1.5, rows=80), 0)


class Comparison(unittest.TestCase):
    """The comparison the picture tests rest on sees a one-pixel shift, a shift past the edge
    margin, a swap of channels and another output's colour, and passes the picture itself."""

    def test_sees_faults(self):
        want = pattern(160, 96, index=1)

        def shifted(img, dx):
            row = 3 * img.width
            return Image(img.width, img.height, b''.join(
                (img.rgb[y * row:(y + 1) * row][-3 * dx:] + img.rgb[y * row:(y + 1) * row][:-3 * dx])
                for y in range(img.height)))
        swapped = Image(want.width, want.height, bytes(
            c for i in range(0, len(want.rgb), 3) for c in (want.rgb[i + 2], want.rgb[i + 1], want.rgb[i])))
        cases = [
            ('one pixel to the right', shifted(want, 1), 0, True),
            ('one pixel, inside the margin', shifted(want, 1), 2, False),
            ('three pixels, past the margin', shifted(want, 3), 2, True),
            ('red and blue swapped', swapped, 2, True),
            ("another output's colour", pattern(160, 96, index=2), 2, True),
            ('the picture itself', pattern(160, 96, index=1), 0, False),
        ]
        for what, got, interior, differs in cases:
            with self.subTest(what):
                self.assertEqual(mismatches(got, want, interior)[1] > 0, differs)


class Input(RigCase):
    """On two outputs (scales 1 and 1.5), each with the known window: a click lands in the
    window under it at the window's own logical position, a drag reports its path from press to
    release, and typed keys reach the window the click focused and no other."""

    def test_pointer_and_keys(self):
        with Sway(outputs=[('1920x1080', 1), ('1280x720', 1.5)]) as sway:
            left = sway.native_window('HEADLESS-1')
            right = sway.native_window('HEADLESS-2')
            cases = [(left, (300, 200), (300, 200)), (right, (1920 + 100, 50), (100, 50)),
                     (right, (1920 + 852, 479), (852, 479)), (left, (0, 0), (0, 0))]
            for win, at, local in cases:
                with self.subTest(at=at):
                    before = len(win.events('release'))
                    sway.click(*at)
                    wait_for(lambda: len(win.events('release')) > before, 10, 0.05, 'the release')
                    self.assertEqual(win.events('press')[-1], ('press', 1, *map(float, local)))
                    self.assertEqual(win.events('release')[-1], ('release', 1, *map(float, local)))

            sway.drag((1920 + 100, 100), (1920 + 400, 300), steps=6)
            wait_for(lambda: right.events('release')[-1][2:] == (400.0, 300.0), 10, 0.05, 'the end of the drag')
            drags = [e[1:] for e in right.events('drag')]
            self.assertEqual(right.events('press')[-1][2:], (100.0, 100.0))
            self.assertEqual(drags[-1], (400.0, 300.0))
            self.assertEqual(drags, sorted(drags), 'the drag goes one way')
            self.assertGreaterEqual(len(drags), 3)
            self.assertEqual(right.events('release')[-1][2:], (400.0, 300.0))

            # The drag's window has the focus; a click moves it to the other one.
            for win, other, at, text in ((right, left, None, 'Hi there'), (left, right, (500, 500), 'Zz9')):
                if at:
                    sway.click(*at)
                keys_before = len(other.events('key'))
                sway.wtype(text)
                sway.wtype('-k', 'Return')
                wait_for(lambda: ''.join(e[2] for e in win.events('key')).endswith(text + '\r'), 10, 0.05,
                         f'{text!r} in the focused window')
                self.assertEqual(len(other.events('key')), keys_before, 'keys went to the other window')


class Clipboard(RigCase):
    """wl-copy's offer is what wl-paste reads, byte for byte, for text and for a picture; an
    offer lists its types; a type not offered, or no offer at all, reads as None."""

    def test_round_trip(self):
        with Sway() as sway:
            self.assertIsNone(sway.wl_paste())
            self.assertEqual(sway.wl_paste_types(), [])
            cases = [('text/plain;charset=utf-8', 'Снимок — 1920×1080\n\tконец'.encode()),
                     ('image/png', bytes(range(256)) * 64 + b'\0\r\n')]
            for mime, data in cases:
                with self.subTest(mime=mime):
                    sway.wl_copy(data, mime)
                    self.assertIn(mime, sway.wl_paste_types())
                    self.assertEqual(sway.wl_paste(mime), data)
                    self.assertIsNone(sway.wl_paste('image/jpeg'))


class Program(RigCase):
    """build/quorvane on sway: a native Wayland window of its own process (there is no
    Xwayland), the page loads and the bridge answers, the page processes run in the web
    engine's sandbox as the ordinary user, and it quits cleanly."""

    def test_native_client(self):
        with Sway(outputs=[('1920x1080', 1), ('1280x720', 1.5)]) as sway:
            started = time.monotonic()
            app = sway.start_program()
            page = app.page
            wait_for(app.viewable, 30, what='the window')
            sys.stderr.write(f'program: page and window after {time.monotonic() - started:.2f} s '
                             f'(sway up in {sway.startup_seconds:.2f} s)\n')
            view = app.view()
            self.assertEqual((view['pid'], view['shell'], view['name']), (app.proc.pid, 'xdg_shell', 'Quorvane'))
            env = environ_of(app.proc.pid)
            self.assertNotIn(b'DISPLAY', env)
            self.assertNotIn(b'QTWEBENGINE_DISABLE_SANDBOX', env)

            self.assertEqual(page.settle('App.LoadSettingsJSON()')[0], 'ok')
            # The bridge answers; the screens themselves may not be known on Wayland yet.
            status, monitors = page.settle('App.ListMonitors()')
            if status == 'ok':
                self.assertEqual(len(monitors), 2, monitors)
            else:
                self.assertIsInstance(monitors, str)
                sys.stderr.write(f'program: App.ListMonitors() rejected: {monitors}\n')

            renderers = wait_for(app.page_processes, 20, 0.1, 'the page process')
            for pid in renderers:
                if sway.user:
                    self.assertEqual(os.stat(f'/proc/{pid}').st_uid, sway.user.pw_uid)
                self.assertTrue(sandboxed(pid, app.proc.pid), f'page process {pid} runs outside the sandbox')
            self.assertNotIn('Sandboxing disabled', app.stderr())

            page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)
            wait_for(lambda: app.view() is None, 10, 0.05, 'the window to go')


if __name__ == '__main__':
    run_tests()
