"""The program as a native Wayland client on headless sway: every output's capture is exactly the
compositor's own picture of it (grim) at scales 1, 1.5 and 2, one and two outputs; the program's
window is never in a shot; region mode covers exactly the chosen output, above a full-screen
window, and its cut-out is exact; a capture started by `quorvane --capture` bound to a key in
sway's configuration reaches the clipboard in all three forms, as does Ctrl+C; the capture key
the program cannot grab sends the user to the desktop's keyboard settings with the command."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_flows import (DONE, FORMS, capture, crop, open_region_overlay, pasted_picture, picture_of_png,  # noqa: E402
                           place_of, set_auto_copy, wait_toast)
from harness import run_tests, wait_for  # noqa: E402
from wayland_rig import CELL, Sway, checker_cell, mismatches, need_sway  # noqa: E402

def plain_cell_difference(a, b):
    """The largest difference of one channel between two pictures of the known window, at the
    centres of its plain cells (the one-pixel checkerboards resample to anything)."""
    assert (a.width, a.height) == (b.width, b.height), f'{a.width}x{a.height} against {b.width}x{b.height}'
    worst = 0
    for cy in range(a.height // CELL):
        for cx in range(a.width // CELL):
            if checker_cell(cx, cy):
                continue
            i = 3 * ((cy * CELL + CELL // 2) * a.width + cx * CELL + CELL // 2)
            worst = max(worst, *(abs(a.rgb[i + k] - b.rgb[i + k]) for k in range(3)))
    return worst


def our_views(sway, app):
    """The program's mapped views (sway makes a new one each time the window is shown)."""
    return [v for v in sway.windows() if v['pid'] == app.proc.pid and v['name'] == 'Quorvane']


def our_view(sway, app):
    views = our_views(sway, app)
    return views[0] if views else None


def hidden(sway, app):
    return not our_views(sway, app)


def started(sway, args=()):
    """The program on the session, its page loaded, its window shown."""
    app = sway.start_program(args=args)
    app.page  # noqa: B018 - waits for the page
    wait_for(lambda: our_view(sway, app), 30, 0.1, 'the program\'s window')
    return app


def tray_items(sway):
    """The items registered with the tray (swaybar's StatusNotifierWatcher)."""
    r = sway.run('dbus-send', '--session', '--print-reply=literal', '--dest=org.kde.StatusNotifierWatcher',
                 '/StatusNotifierWatcher', 'org.freedesktop.DBus.Properties.Get',
                 'string:org.kde.StatusNotifierWatcher', 'string:RegisteredStatusNotifierItems', check=False)
    return [w for w in r.stdout.split() if w not in ('variant', 'array', '[', ']')] if r.returncode == 0 else []


class WaylandCase(unittest.TestCase):
    def setUp(self):
        need_sway()


class Pictures(WaylandCase):
    """For each layout, with the known window full screen on every output: ListMonitors gives
    each output at its physical size and place, CaptureMonitor of each equals grim's picture of
    it pixel for pixel, and `quorvane --screenshot` beside the running copy holds the same."""

    LAYOUTS = [
        # outputs asked for, then the displays ListMonitors must report (x, y, width, height)
        ([('1920x1080', 1)], [(0, 0, 1920, 1080)]),
        ([('1920x1080', 1.5)], [(0, 0, 1920, 1080)]),
        ([('1280x720', 2), ('1920x1080', 1)], [(0, 0, 1280, 720), (1280, 0, 1920, 1080)]),
        ([('1920x1080', 1), ('1280x720', 1.5)], [(0, 0, 1920, 1080), (1920, 0, 1280, 720)]),
    ]

    def test_each_output_is_the_compositors_own_picture(self):
        for layout, displays in self.LAYOUTS:
            with self.subTest(outputs=layout), Sway(outputs=layout) as sway:
                app = started(sway)
                page = app.page
                status, monitors = page.settle('App.ListMonitors()')
                self.assertEqual(status, 'ok', monitors)
                self.assertEqual([(m['x'], m['y'], m['width'], m['height']) for m in monitors], displays)
                page.evaluate('App.PrepareCapture()')
                wait_for(lambda: hidden(sway, app), 10, 0.05, 'the window hidden')
                sway.native_windows = [sway.native_window(out['name']) for out in sway.outputs()]
                whole = os.path.join(sway.runtime, 'all.png')
                sway.run(sway.program_copy('quorvane'), '--screenshot', whole)
                with open(whole, 'rb') as f:
                    everything = picture_of_png(f.read(), sway.tmp)
                for i, out in enumerate(sway.outputs()):
                    reference = sway.grim(out['name'])
                    shot = capture(page, i, sway.tmp)
                    x, y, w, h = displays[i]
                    self.assertEqual(crop(everything, x, y, w, h).rgb, shot.rgb, f"--screenshot, {out['name']}")
                    if out['scale'] == int(out['scale']):
                        found, count = mismatches(shot, reference)
                        self.assertEqual(count, 0, f"{out['name']} at {out['scale']}: first differences {found}")
                        continue
                    # At a fractional scale grim itself resamples the frame by a hair (its
                    # picture is the output's logical size times a scale it rounds), while
                    # the program hands on the frame as composed: the known window's plain
                    # cells are exact in it, and grim's picture differs by a few levels only.
                    found, count = mismatches(shot, sway.native_windows[i].expected(w, h), interior=2)
                    self.assertEqual(count, 0, f"{out['name']} at {out['scale']}: first differences {found}")
                    self.assertLessEqual(plain_cell_difference(shot, reference), 4, out['name'])


class NeverInTheShot(WaylandCase):
    """The program's window, tiled beside the known window, is on screen; after PrepareCapture
    the shot holds the known window alone, grown over the whole output, and none of ours."""

    def test_hidden_before_the_shot(self):
        for scale in (1, 2):
            with self.subTest(scale=scale), Sway(outputs=[('1920x1080', scale)]) as sway:
                win = sway.native_window(fullscreen=False)
                sway.swaymsg(f"[con_id={win.view()['id']}] floating disable")
                app = started(sway)
                wait_for(lambda: our_view(sway, app)['visible'] and win.view()['visible'], 20, 0.05, 'both shown')
                self.assertGreater(mismatches(sway.grim(), win.expected(1920, 1080))[1], 0,
                                   'the program\'s window is on screen before the shot')
                page = app.page
                page.evaluate('App.PrepareCapture()')
                shot = capture(page, 0, sway.tmp)
                found, count = mismatches(shot, win.expected(1920, 1080))
                self.assertEqual(count, 0, f'the shot shows more than the known window: {found}')
                self.assertTrue(hidden(sway, app))


class RegionMode(WaylandCase):
    """Region mode on the second of two outputs, each with a full-screen known window: the
    program's window becomes the full-screen one on that output and nowhere else, then goes
    back to the output it came from, not full screen, with the known window showing again. A
    region dragged with the pointer in the page's overlay is cut out of the picture exactly."""

    def test_covers_the_chosen_output_and_comes_back(self):
        with Sway(outputs=[('1920x1080', 1), ('1280x720', 2)]) as sway:
            app = started(sway)
            home = our_view(sway, app)['output']
            page = app.page
            left = sway.native_window('HEADLESS-1')
            right = sway.native_window('HEADLESS-2')
            status, text = page.settle('App.EnterRegionMode(1)')
            self.assertEqual(status, 'ok', text)
            view = wait_for(lambda: (lambda v: v if v and v['fullscreen'] and v['output'] == 'HEADLESS-2' else None)(
                our_view(sway, app)), 20, 0.05, 'the window full screen on HEADLESS-2')
            self.assertEqual(view['rect'], sway.output('HEADLESS-2')['rect'])
            self.assertEqual(page.evaluate('[innerWidth, innerHeight]'), [640, 360])
            wait_for(lambda: mismatches(sway.grim('HEADLESS-2'), right.expected(1280, 720))[1] > 0, 10, 0.05,
                     'the window above the full-screen one')
            self.assertEqual(mismatches(sway.grim('HEADLESS-1'), left.expected(1920, 1080))[1], 0,
                             'the other output is untouched')

            page.settle('App.ExitRegionMode()')
            wait_for(lambda: (lambda v: v and not v['fullscreen'] and v['output'] == home)(our_view(sway, app)), 20,
                     0.05, f'the window back on {home}, not full screen')

    def test_cut_out_is_exact(self):
        # Points in the overlay's page pixels, even, so that at 1.5 they land on whole pixels.
        for scale in (1, 1.5, 2):
            with self.subTest(scale=scale), Sway(outputs=[('1920x1080', scale)]) as sway:
                app = started(sway)
                page = app.page
                set_auto_copy(page)
                win = sway.native_window()
                reference = sway.grim()
                open_region_overlay(page)
                wait_for(lambda: (lambda v: v and v['fullscreen'] and v['visible'])(our_view(sway, app)), 20, 0.05,
                         'the overlay full screen')
                start, end = (100, 60), (420, 300)
                sway.drag(start, end, steps=6)
                wait_toast(page, lambda t: t == DONE, 'the cut-out in the editor')
                png = wait_for(lambda: sway.wl_paste('image/png'), 20, 0.1, 'the copied cut-out')
                got = picture_of_png(png, sway.tmp)
                # The dragged rectangle in the display's pixels, to the pixel or two the page's
                # rounding of pointer positions takes.
                w, h = (end[0] - start[0]) * scale, (end[1] - start[1]) * scale
                self.assertLessEqual(abs(got.width - w), 2, (got.width, w))
                self.assertLessEqual(abs(got.height - h), 2, (got.height, h))
                near = (round(start[0] * scale), round(start[1] * scale))
                self.assertIsNotNone(place_of(got, reference, near),
                                     f'the {got.width}x{got.height} cut-out is not the display\'s pixels near {near}')
                self.assertIsNotNone(win.view())


class CaptureKey(WaylandCase):
    """`quorvane --capture` bound to Ctrl+Alt+P in sway's configuration, the program waiting in
    swaybar's tray (its item registered there) with automatic copying on: the key brings the mode chooser; the whole display goes
    to the editor and to the clipboard as the picture, the file list and the file manager's
    form, readable after the window is hidden again; then Ctrl+C in the editor copies anew."""

    def test_key_bound_by_the_desktop_captures_and_copies(self):
        # swaybar is the tray: without one the window would not hide to it.
        sway = Sway(outputs=[('1920x1080', 1)], bar=True)
        program = sway.program_copy('quorvane')
        sway.extra_config.append(f'bindsym Ctrl+Alt+p exec {program} --capture')
        with sway:
            app = started(sway)
            page = app.page
            set_auto_copy(page)
            win = sway.native_window()
            wait_for(lambda: tray_items(sway), 20, 0.1, 'the program\'s item in the tray')
            page.evaluate('App.HideToTray()')
            wait_for(lambda: hidden(sway, app), 10, 0.05, 'the window in the tray')
            reference = sway.grim()
            # Something else on the clipboard, so the check below sees our copy replace it.
            sway.wl_copy(b'earlier', 'text/plain')

            sway.wtype('-M', 'ctrl', '-M', 'alt', '-k', 'p', '-m', 'alt', '-m', 'ctrl')
            wait_for(lambda: page.evaluate(
                "!document.getElementById('captureModeModal').classList.contains('hidden')"), 30, 0.1,
                'the mode chooser after the key')
            page.evaluate("document.getElementById('modeFullBtn').click()")
            wait_toast(page, lambda t: t == DONE, 'the capture in the editor')
            wait_for(lambda: FORMS <= set(sway.wl_paste_types()), 20, 0.1, 'the three forms on the clipboard')
            page.evaluate('App.HideToTray()')
            wait_for(lambda: hidden(sway, app), 10, 0.05, 'the window hidden again')

            png = pasted_picture(sway.wl_paste)
            found, count = mismatches(picture_of_png(png, sway.tmp), reference)
            self.assertEqual(count, 0, f'the pasted picture differs from the output: {found}')
            self.assertNotIn('text/plain', sway.wl_paste_types())

            # Ctrl+C in the editor, the window shown and focused again by the user.
            sway.wl_copy(b'earlier', 'text/plain')
            page.evaluate('App.ShowMainWindow()')
            view = wait_for(lambda: our_view(sway, app), 20, 0.05, 'the window shown')
            sway.focus(view['id'])
            page.evaluate('document.getElementById("toast").textContent = ""')
            sway.wtype('-M', 'ctrl', '-k', 'c', '-m', 'ctrl')
            wait_toast(page, lambda t: t.startswith('Скопировано: видимая область'), 'the copy toast')
            wait_for(lambda: 'image/png' in sway.wl_paste_types(), 20, 0.1, 'the picture on the clipboard')
            self.assertEqual(mismatches(picture_of_png(sway.wl_paste('image/png'), sway.tmp), reference)[1], 0)
            self.assertIsNotNone(win.view())


class Dragging(WaylandCase):
    """The frameless window, floating, follows a drag on its drag strip through the compositor's
    own move (a client cannot place itself), and a press on a no-drag button there does not."""

    def test_strip_moves_the_window(self):
        with Sway() as sway:
            app = started(sway)
            page = app.page
            view = our_view(sway, app)
            sway.swaymsg(f"[con_id={view['id']}] floating enable, resize set 1000 700, move absolute position 100 100")
            start = wait_for(lambda: (lambda v: v['rect'] if v and v['rect'][:2] == (100, 100) else None)(
                our_view(sway, app)), 10, 0.05, 'the window floating')
            # A strip of our own, so the test does not depend on the page's layout.
            page.evaluate('''(() => {
                const strip = document.createElement('div');
                strip.style.cssText = 'position:fixed;left:0;top:0;right:0;height:40px;z-index:2147483647;' +
                                      '--quorvane-drag:drag;background:rgba(255,0,0,.3)';
                const button = document.createElement('button');
                button.id = 'testNoDrag';
                button.style.cssText = '--quorvane-drag:no-drag;margin-left:600px;width:60px;height:30px';
                button.textContent = 'x';
                strip.appendChild(button);
                document.body.appendChild(strip);
                return true;
            })()''')
            # Laid out and drawn before the pointer comes.
            page.evaluate('new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))')
            zoom = page.evaluate('outerWidth / innerWidth')
            cx, cy = page.evaluate('''(() => { const r = document.getElementById('testNoDrag').getBoundingClientRect();
                                              return [r.left + r.width / 2, r.top + r.height / 2]; })()''')
            # The button's middle, in layout coordinates.
            bx, by = start[0] + cx * zoom, start[1] + cy * zoom
            sway.drag((bx, by), (bx + 150, by + 100), steps=8)
            self.assertEqual(our_view(sway, app)['rect'][:2], (100, 100), 'a press on the button moved the window')
            sway.pointer_move(start[0] + 200, start[1] + 20)
            sway.press()
            time.sleep(0.5)  # the page reports the press asynchronously; let the move begin
            for step in range(1, 11):
                sway.pointer_move(start[0] + 200 + 15 * step, start[1] + 20 + 10 * step)
            sway.release()
            moved = wait_for(lambda: (lambda r: r if r[:2] == (250, 200) else None)(our_view(sway, app)['rect']),
                             10, 0.05, 'the window moved with the pointer')
            self.assertEqual(moved[2:], start[2:], 'the move changed the size')


class CaptureKeyWay(WaylandCase):
    """The program cannot grab a key on Wayland: SetCaptureHotkey says where the combination is
    set and with which command; the settings dialog shows that command instead of a key field.
    With no tray on the desktop, hiding to the tray keeps the window reachable."""

    def test_says_to_bind_the_command(self):
        with Sway() as sway:
            app = started(sway)
            page = app.page
            program = sway.program_copy('quorvane')
            status, text = page.settle("App.SetCaptureHotkey('Ctrl+Shift+S')")
            self.assertEqual(status, 'rejected')
            self.assertTrue(text.startswith('register hotkey failed: '), text)
            self.assertIn('настройках клавиатуры', text)
            self.assertIn(f'{program} --capture', text)
            page.evaluate("document.getElementById('settingsBtn').click()")
            self.assertEqual(page.evaluate("document.getElementById('hotkeyCommand').value"), f'{program} --capture')
            # No tray here (no bar): hiding to it leaves the window where the user can reach it.
            page.settle('App.HideToTray()')
            time.sleep(0.5)
            self.assertIsNotNone(our_view(sway, app), 'the window went away with no tray to come back from')
            self.assertTrue(page.evaluate(
                "document.getElementById('hotkeyRow').classList.contains('hidden') || "
                "getComputedStyle(document.getElementById('hotkeyRow')).display === 'none'"))


if __name__ == '__main__':
    run_tests()
