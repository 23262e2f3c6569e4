"""The main window: its size and frame, the close-hides rule and the quit."""
import subprocess
import unittest

from harness import QUIT_SOON, Desktop, build_dir, wait_for


class WindowOpens(unittest.TestCase):
    def test_frameless_at_the_fitted_size_centred(self):
        # Openbox without panels: the work area is the whole screen.
        rows = [
            # screen, window size, zoom
            ('1920x1080', (1805, 1015), 1.0),
            ('1366x768', (1284, 722), 722 / 900),
        ]
        for screen, (w, h), zoom in rows:
            with self.subTest(screen=screen), Desktop(screen=screen) as desk:
                app = desk.start_program()
                wid = app.window()
                wait_for(app.viewable, 20, what='the window on screen')
                sw, sh = (int(v) for v in screen.split('x'))
                g = desk.geometry(wid)
                self.assertEqual((g['width'], g['height']), (w, h))
                self.assertEqual((g['x'], g['y']), ((sw - w) // 2, (sh - h) // 2))
                self.assertIn('= 0, 0, 0, 0', desk.prop(wid, '_NET_FRAME_EXTENTS'), 'no window-manager frame')
                self.assertIn('"Quorvane"', desk.prop(wid, 'WM_NAME'))
                self.assertIn('minimum size: 900 by 560', desk.prop(wid, 'WM_NORMAL_HINTS'))
                page_zoom = app.page.evaluate('window.devicePixelRatio')
                self.assertAlmostEqual(page_zoom, zoom, places=2)


class CloseHides(unittest.TestCase):
    def test_every_close_hides_while_quitting_is_not_allowed(self):
        with Desktop() as desk:
            app = desk.start_program()
            page = app.page
            wid = app.window()
            wait_for(app.viewable, 20, what='the window on screen')

            closes = [
                ('Alt+F4', lambda: (desk.xdotool('windowactivate', '--sync', wid), desk.xdotool('key', 'alt+F4'))),
                ('window manager close', lambda: desk.wm_close(wid)),
                ("page's close button", lambda: page.evaluate('hostShell.quit()')),
                ('HideToTray', lambda: page.settle('App.HideToTray()')),
            ]
            for label, close in closes:
                with self.subTest(label):
                    close()
                    wait_for(lambda: not app.viewable(), 10, what='the window hidden')
                    self.assertTrue(app.alive(), 'the process stays')
                    self.assertEqual(page.settle('App.CanCloseWindow()'), ('ok', False))
                    self.assertEqual(page.settle('App.ShowMainWindow()'), ('ok', None))
                    wait_for(app.viewable, 10, what='the window shown again')

    def test_a_maximised_window_comes_back_at_normal_size(self):
        with Desktop(screen='1366x768') as desk:
            app = desk.start_program()
            wid = app.window()
            wait_for(app.viewable, 20, what='the window on screen')
            app.page.evaluate('hostShell.toggleMaximise()')
            wait_for(lambda: desk.geometry(wid)['width'] == 1366, 10, what='maximised')
            app.page.settle('App.HideToTray()')
            wait_for(lambda: not app.viewable(), 10, what='hidden')
            app.page.settle('App.ShowMainWindow()')
            wait_for(app.viewable, 10, what='shown')
            wait_for(lambda: desk.geometry(wid)['width'] == 1284, 10, what='back at normal size')
            self.assertEqual(desk.geometry(wid)['height'], 722)


class Quit(unittest.TestCase):
    def test_quit_application_ends_the_process_with_status_0(self):
        # Shown, or hidden to the tray (where the tray's quit reaches it through the page).
        for hidden in (False, True):
            with self.subTest(hidden=hidden), Desktop() as desk:
                app = desk.start_program()
                wait_for(app.viewable, 20, what='the window on screen')
                if hidden:
                    app.page.settle('App.HideToTray()')
                    wait_for(lambda: not app.viewable(), 10, what='the window hidden')
                app.page.evaluate(QUIT_SOON)
                self.assertEqual(app.wait_exit(), 0)
                self.assertEqual(app.stderr().count('Error:'), 0, app.stderr())

    def test_can_close_window_turns_true_with_quit_application(self):
        with Desktop() as desk:
            app = desk.start_program('quorvane_probe')
            self.assertEqual(app.page.settle('App.CanCloseWindow()'), ('ok', False))
            app.page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)
            # Once quitting, the page can no longer hear the answer; the probe prints it.
            self.assertIn('after quit: CanCloseWindow -> true', app.stdout())


class NoDisplay(unittest.TestCase):
    def test_failing_to_run_reports_on_stderr_and_exits_1(self):
        r = subprocess.run([f'{build_dir()}/quorvane'], env={'DISPLAY': ':9999', 'PATH': '/usr/bin:/bin'},
                           capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, 'Error: run shell failed: no display: cannot connect to the X server :9999\n')


if __name__ == '__main__':
    unittest.main()
