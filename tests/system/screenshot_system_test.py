"""`quorvane --screenshot FILE [--display N]` on a real X server: the file and standard output
hold exactly the server's pixels, the refusals say why in one line and leave nothing, and a
running copy of the program goes on undisturbed."""
import os
import resource
import signal
import subprocess
import time
import unittest

from capture_support import TwoDisplayDesktop, decode_png, paint_root, server_pixels
from harness import Desktop, wait_for


def screenshot(desk, *args, env=None, preexec_fn=None):
    """Runs the command on `desk`; (status, standard output bytes, standard error text)."""
    done = subprocess.run([desk.program_copy('quorvane'), '--screenshot', *args], env=env or desk.env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=60, preexec_fn=preexec_fn)
    return done.returncode, done.stdout, done.stderr.decode('utf-8', 'replace')


def read(path):
    with open(path, 'rb') as f:
        return f.read()


class ScreenshotCase(unittest.TestCase):
    def assertPicture(self, desk, png, rect, what):
        """`png` is a truecolour PNG of exactly the server's pixels in `rect` (x, y, w, h)."""
        x, y, w, h = rect
        width, height, ctype, pixels = decode_png(png, desk.tmp)
        self.assertEqual((width, height, ctype), (w, h, 2), what)
        # assertTrue: a failing comparison of megabytes would print them all.
        self.assertTrue(pixels == server_pixels(desk, x, y, w, h), f"{what}: exactly the X server's pixels")

    def assertSucceeded(self, result):
        status, out, err = result
        self.assertEqual((status, err), (0, ''), 'status 0 and nothing on standard error')
        return out

    def assertRefused(self, result, message):
        status, out, err = result
        self.assertEqual(status, 1)
        self.assertEqual(err, f'Error: {message}\n')
        self.assertEqual(out, b'', 'nothing on standard output')


class OneDisplay(ScreenshotCase):
    def test_file_standard_output_and_display_0_are_the_servers_pixels(self):
        with Desktop(screen='1920x1080') as desk:
            pattern = paint_root(desk, 1920, 1080, seed=13)
            whole = (0, 0, 1920, 1080)
            target = os.path.join(desk.tmp, 'shot.png')

            self.assertEqual(self.assertSucceeded(screenshot(desk, target)), b'', 'nothing on standard output')
            png = read(target)
            self.assertPicture(desk, png, whole, 'FILE')
            self.assertEqual(decode_png(png, desk.tmp)[3], pattern, 'the painted picture, nothing else')

            out = self.assertSucceeded(screenshot(desk, '-'))
            self.assertPicture(desk, out, whole, 'standard output')
            self.assertEqual(out, png, 'standard output holds the same PNG bytes as the file, nothing more')

            again = os.path.join(desk.tmp, 'display0.png')
            self.assertSucceeded(screenshot(desk, again, '--display', '0'))
            self.assertPicture(desk, read(again), whole, '--display 0')
            self.assertEqual([n for n in os.listdir(desk.tmp) if n.startswith('.pending-')], [],
                             'no pending file left beside the pictures')


def crop(rgb, stride, x, y, w, h):
    """RGB bytes of a rectangle of a picture `stride` pixels wide."""
    return b''.join(rgb[((y + r) * stride + x) * 3:((y + r) * stride + x + w) * 3] for r in range(h))


class TwoDisplays(ScreenshotCase):
    def test_every_display_is_the_bounding_rectangle_and_one_display_its_own(self):
        with TwoDisplayDesktop() as desk:
            paint_root(desk, 3200, 1080, seed=17)
            # 1920x1080 at (0,0) and 1280x1024 at (1920,0): together 3200 wide, 1080 high.
            width, height, _, pixels = decode_png(self.assertSucceeded(screenshot(desk, '-')), desk.tmp)
            self.assertEqual((width, height), (3200, 1080))
            # Each display's part of the picture; the strip below the second display belongs to
            # none (the server's shared-memory read gives it black, its plain read the
            # background), so it is left out.
            for x, y, w, h in TwoDisplayDesktop.HEADS:
                self.assertTrue(crop(pixels, width, x, y, w, h) == server_pixels(desk, x, y, w, h),
                                f'display at {x},{y}: exactly the X server\'s pixels')

            self.assertPicture(desk, self.assertSucceeded(screenshot(desk, '-', '--display', '1')),
                               (1920, 0, 1280, 1024), '--display 1')
            self.assertRefused(screenshot(desk, '-', '--display', '2'), 'no display 2: there are 2 displays (0..1)')


class Refusals(ScreenshotCase):
    def test_each_refusal_says_why_in_one_line_and_leaves_nothing(self):
        with Desktop(screen='1920x1080', window_manager=False) as desk:
            folder = os.path.join(desk.tmp, 'out')
            os.mkdir(folder)
            target = os.path.join(folder, 'shot.png')

            with self.subTest('display out of range'):
                self.assertRefused(screenshot(desk, target, '--display', '5'), 'no display 5: there is 1 display (0)')
                self.assertEqual(os.listdir(folder), [])

            with self.subTest('no such folder'):
                missing = os.path.join(desk.tmp, 'missing', 'shot.png')
                self.assertRefused(screenshot(desk, missing),
                                   f'write {missing} failed: No such file or directory')
                self.assertFalse(os.path.exists(os.path.dirname(missing)))

            with self.subTest('the system refuses the write halfway'):
                # Files may not grow past 4 KB (the signal that would end the process
                # ignored): the picture's first bytes are written, then the write fails.
                with open(target, 'wb') as f:
                    f.write(b'the earlier picture')

                def small_files():
                    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                    resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

                self.assertRefused(screenshot(desk, target, preexec_fn=small_files),
                                   f'write {target} failed: File too large')
                self.assertEqual(os.listdir(folder), ['shot.png'], 'no part of the new file left')
                self.assertEqual(read(target), b'the earlier picture')

            with self.subTest('no display reachable'):
                free = next(n for n in range(900, 1000) if not os.path.exists(f'/tmp/.X11-unix/X{n}'))
                env = dict(desk.env, DISPLAY=f':{free}')
                self.assertRefused(screenshot(desk, target, env=env),
                                   f'no display: cannot connect to the X server :{free}')
                self.assertEqual(read(target), b'the earlier picture')


class BesideARunningCopy(ScreenshotCase):
    def test_the_running_copy_stays_as_it_was(self):
        with Desktop(screen='1920x1080') as desk:
            paint_root(desk, 1920, 1080, seed=19)
            app = desk.start_program()
            page = app.page
            wid = app.window()
            wait_for(app.viewable, 20, what='the window on screen')
            wait_for(lambda: page.evaluate('document.body.dataset.ready') == 'true', 20, 0.1, 'the page started')
            time.sleep(1.5)  # its first frames painted
            before = desk.geometry(wid)
            active = desk.run('xprop', '-root', '_NET_ACTIVE_WINDOW').stdout

            target = os.path.join(desk.tmp, 'shot.png')
            self.assertSucceeded(screenshot(desk, target))
            out = self.assertSucceeded(screenshot(desk, '-', '--display', '0'))

            # The window is in the picture, as it stands: a picture of the screen at that moment.
            # The page is live (caret, hover), so a few pixels may change between two reads.
            for png in (read(target), out):
                w, h, _, pixels = decode_png(png, desk.tmp)
                self.assertEqual((w, h), (1920, 1080))
                live = server_pixels(desk, 0, 0, 1920, 1080)
                same = sum(pixels[i:i + 3] == live[i:i + 3] for i in range(0, len(live), 3))
                self.assertGreater(same / (w * h), 0.99, 'the screen with the window on it')

            self.assertTrue(app.alive())
            self.assertEqual(desk.geometry(wid), before, 'still mapped, same place and size')
            self.assertEqual(desk.run('xprop', '-root', '_NET_ACTIVE_WINDOW').stdout, active, 'focus unchanged')
            self.assertEqual(app.other_windows(), [], 'no window of its own opened')
            self.assertEqual(page.settle('App.CanCloseWindow()')[0], 'ok', 'the running copy still answers')


if __name__ == '__main__':
    unittest.main()
