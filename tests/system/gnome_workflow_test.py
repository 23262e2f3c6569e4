"""The user's flows of the program on headless GNOME (gnome_rig.py), with the rig's pointer and
keyboard (Clutter's virtual devices) for the user's hands. GNOME offers no data control: the
shell takes a copy only from the window that holds the keyboard focus, and then only with an
input serial newer than the one of the selection it replaces; and it has no tray without an
extension.

- The region overlay as the user runs it: the capture button, "Выбрать область", the window
  full screen over exactly the monitor and above everything, a drag cut out exactly, on the
  clipboard in its three forms, the window back out of full screen; Escape leaves the overlay
  and gives the window back as it was.
- The whole shot copied automatically and again with Ctrl+C, as another program pastes it.
- The copies the shell refuses (no input since the program's own last copy, another window in
  use, the window sent away) end in the error toast, never in "Скопировано", and leave the
  clipboard as it was; a refused automatic copy keeps its error in view.
- Without a tray, hiding to it minimises the window and showing it brings it back."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_flows import (COPIED, COPY_BUTTON, DONE, FORMS, MODE_CHOOSER_SHOWN, NOT_IN_USE, OVERLAY_SHOWN,  # noqa: E402
                           REFUSED, TOAST, choose_mode, copied, drag_cut_out, overlay_in_front, element_on_screen, load_picture,
                           pasted_picture, picture, picture_of_png, place_of, seen_toasts, set_auto_copy,
                           wait_toast, watch_toasts)
from gnome_rig import Gnome, need_gnome  # noqa: E402
from harness import run_tests, wait_for  # noqa: E402
from wayland_rig import mismatches  # noqa: E402

# The type the shell's own St.Clipboard.set_text offers: another program's text on the clipboard.
TEXT = 'text/plain;charset=utf-8'
STATUS = "document.getElementById('statusMain').textContent"
CANCELLED = 'Захват отменён'


def our_view(gnome, app):
    """The program's main window as the shell lists it (a window shown afresh is a new one)."""
    views = [w for w in gnome.windows() if w['pid'] == app.proc.pid and w['name'] == 'Quorvane']
    return views[-1] if views else None


def shown_and_focused(gnome, app):
    v = our_view(gnome, app)
    return v if v and v['visible'] and v['focused'] else None


def started(gnome):
    """The program on the rig, its window shown and holding the keyboard focus."""
    app = gnome.start_program()
    page = app.page
    wait_for(lambda: shown_and_focused(gnome, app), 30, 0.1, "the program's window in use")
    watch_toasts(page)
    return app, page


def click(gnome, app, page, element_id):
    """A click of the rig's pointer on the page's element, where the window shows it."""
    gnome.click(*element_on_screen(page, element_id, our_view(gnome, app)['rect'][:2]))


def open_overlay_by_hand(gnome, app, page):
    """The capture button and "Выбрать область" clicked with the pointer; returns the window as
    it was with the mode chooser shown, once the overlay is up."""
    page.evaluate(f"{TOAST} = ''")
    click(gnome, app, page, 'captureBtn')
    wait_for(lambda: page.evaluate(MODE_CHOOSER_SHOWN), 30, 0.1, 'the mode chooser')
    before = wait_for(lambda: shown_and_focused(gnome, app), 20, 0.1, 'the window back with the mode chooser')
    click(gnome, app, page, 'modeRegionBtn')
    wait_for(lambda: page.evaluate(OVERLAY_SHOWN), 30, 0.1, 'the overlay')
    return before


def set_text(gnome, text):
    """Another program's text on the clipboard (the shell's own, as a copy in its dialogs)."""
    gnome.eval(f'imports.gi.St.Clipboard.get_default().set_text(imports.gi.St.ClipboardType.CLIPBOARD, '
               f'{json.dumps(text)}); true')
    wait_for(lambda: gnome.clipboard(TEXT) == text.encode(), 10, 0.1, 'the text on the clipboard')


class GnomeCase(unittest.TestCase):
    def setUp(self):
        need_gnome()


class RegionOverlay(GnomeCase):
    """The capture button and "Выбрать область" clicked with the pointer: the window becomes full
    screen over exactly the monitor, above the full-screen known window; a drag there is cut out
    of the shell's own picture pixel for pixel, and goes to the clipboard in its three forms;
    the window leaves full screen again. Escape instead gives the window back as it was."""

    def test_covers_the_monitor_and_cuts_out_exactly(self):
        with Gnome(size=(1920, 1080)) as gnome:
            win = gnome.native_window()
            reference = gnome.reference()
            app, page = started(gnome)
            set_auto_copy(page)
            monitor = tuple(gnome.monitors()[0][:4])
            open_overlay_by_hand(gnome, app, page)
            cover = wait_for(lambda: (lambda v: v if v and v['fullscreen'] and tuple(v['rect']) == monitor else None)(
                our_view(gnome, app)), 20, 0.1, f'the window full screen over the monitor {monitor}')
            self.assertTrue(cover['focused'])
            overlay_in_front(gnome, page, win, (1920, 1080))

            start = (100, 60)
            got = drag_cut_out(gnome, page, start, (420, 300), gnome.clipboard_types, gnome.clipboard)
            self.assertEqual((got.width, got.height), (320, 240))
            self.assertEqual(place_of(got, reference, start), start, "the cut-out is not the shell's pixels there")

            back = wait_for(lambda: (lambda v: v if v and not v['fullscreen'] else None)(shown_and_focused(gnome, app)),
                            20, 0.1, 'the window out of full screen')
            self.assertNotEqual(tuple(back['rect']), monitor, 'the window still covers the monitor')
            self.assertIsNotNone(win.view())

    def test_escape_gives_the_window_back_as_it_was(self):
        with Gnome(size=(1920, 1080)) as gnome:
            gnome.native_window()
            app, page = started(gnome)
            before = open_overlay_by_hand(gnome, app, page)
            wait_for(lambda: (our_view(gnome, app) or {}).get('fullscreen'), 20, 0.1, 'the window full screen')
            gnome.keys('escape')
            wait_for(lambda: not page.evaluate(OVERLAY_SHOWN), 10, 0.1, 'the overlay gone')
            self.assertEqual(page.evaluate(STATUS), CANCELLED)
            state = ('rect', 'fullscreen', 'maximized')
            wait_for(lambda: (lambda v: v and all(v[k] == before[k] for k in state))(shown_and_focused(gnome, app)),
                     20, 0.1, f'the window back as it was: {[before[k] for k in state]}')


class Clipboard(GnomeCase):
    """With automatic copying on, the whole shot taken by the capture button and "Весь экран"
    replaces another program's text on the clipboard as picture, file list and the file
    manager's form, the picture the shell's own; Ctrl+C in the editor copies it again."""

    def test_whole_shot_and_ctrl_c(self):
        with Gnome(size=(1920, 1080)) as gnome:
            gnome.native_window()
            reference = gnome.reference()
            app, page = started(gnome)
            set_auto_copy(page)
            set_text(gnome, 'earlier')
            page.evaluate(f"{TOAST} = ''")
            click(gnome, app, page, 'captureBtn')
            wait_for(lambda: page.evaluate(MODE_CHOOSER_SHOWN), 30, 0.1, 'the mode chooser')
            click(gnome, app, page, 'modeFullBtn')
            wait_toast(page, lambda t: t == DONE, 'the capture in the editor')
            for how in ('the automatic copy', 'Ctrl+C'):
                with self.subTest(copy=how):
                    if how == 'Ctrl+C':
                        set_text(gnome, 'earlier')
                        page.evaluate(f"{TOAST} = ''")
                        wait_for(lambda: shown_and_focused(gnome, app), 10, 0.1, 'the window in use')
                        gnome.keys('ctrl', 'c')
                        self.assertEqual(wait_toast(page, lambda t: t.startswith(COPIED), 'the copy toast'),
                                         copied(1920, 1080))
                    else:
                        self.assertIn(copied(1920, 1080), seen_toasts(page))
                    self.assertEqual(set(gnome.clipboard_types()), FORMS)
                    found, count = mismatches(picture_of_png(pasted_picture(gnome.clipboard), gnome.tmp), reference)
                    self.assertEqual(count, 0, f"the pasted picture is not the shell's: {found}")


class Refusals(GnomeCase):
    """The copies the shell refuses, each ending in its error toast and leaving the clipboard
    as it was: the copy button from the page with no input since the program's own last copy
    (the shell quietly keeps a selection whose serial is not older), the window out of use
    with another window in front, and sent to the tray (minimised: GNOME has none). An
    automatic copy the shell refuses after a capture keeps its error in the toast; the status
    line says the capture is done."""

    def test_each_refusal_says_so(self):
        with Gnome(size=(1920, 1080)) as gnome:
            win = gnome.native_window()
            app, page = started(gnome)
            first_png, first_rgb = picture(64, 48, seed=1)
            load_picture(page, first_png)
            gnome.keys('ctrl', 'c')
            wait_toast(page, lambda t: t == copied(64, 48), 'the first copy')
            load_picture(page, picture(40, 30, seed=2)[0])

            def activate_other():
                gnome.eval(f'''global.get_window_actors().map(a => a.meta_window)
                    .filter(w => w.get_wm_class() === {json.dumps(win.app_id)})
                    .forEach(w => w.activate(global.get_current_time())); true''')
                wait_for(lambda: not page.evaluate('document.hasFocus()'), 10, 0.05, 'the window out of use')

            def hide():
                self.assertEqual(page.settle('App.HideToTray()')[0], 'ok')
                wait_for(lambda: (our_view(gnome, app) or {}).get('hidden'), 10, 0.1, 'the window minimised')

            rows = [
                # what comes first, the toast, what the clipboard holds then (a type and its bytes)
                ('no input since the last copy', None, REFUSED, ('image/png', first_rgb)),
                ('another window in use', activate_other, NOT_IN_USE, (TEXT, b'not ours')),
                ('sent to the tray', hide, NOT_IN_USE, (TEXT, b'not ours')),
            ]
            # Each state lasts for the rows below it.
            for state, setup, toast, (mime, held) in rows:
                with self.subTest(window=state):
                    if held == b'not ours':
                        set_text(gnome, held.decode())
                    if setup:
                        setup()
                    page.evaluate(f"{TOAST} = ''")
                    page.evaluate(COPY_BUTTON)
                    self.assertEqual(wait_toast(page, bool, 'the toast of the copy'), toast)
                    pasted = gnome.clipboard(mime)
                    if mime == 'image/png':
                        pasted = picture_of_png(pasted, gnome.tmp).rgb
                    self.assertEqual(pasted, held, 'the refused copy changed the clipboard')
            self.assertEqual([t for t in seen_toasts(page) if t.startswith(COPIED)], [copied(64, 48)])

    def test_refused_automatic_copy_keeps_its_error(self):
        with Gnome(size=(1920, 1080)) as gnome:
            gnome.native_window()
            app, page = started(gnome)
            set_auto_copy(page)
            png, rgb = picture(64, 48, seed=3)
            load_picture(page, png)
            gnome.keys('ctrl', 'c')
            wait_toast(page, lambda t: t == copied(64, 48), 'the copy of the loaded picture')
            # The capture chosen from the page itself: no input of the user since that copy.
            choose_mode(page, 'modeFullBtn')
            wait_for(lambda: page.evaluate(STATUS) == DONE, 30, 0.1, 'the capture done')
            self.assertEqual(page.evaluate(TOAST), REFUSED)
            self.assertNotIn(DONE, seen_toasts(page), 'the capture\'s toast hid the refusal')
            self.assertEqual(picture_of_png(gnome.clipboard('image/png'), gnome.tmp).rgb, rgb)


class NoTray(GnomeCase):
    """GNOME has no tray without an extension (no StatusNotifierWatcher on the bus): hiding to
    the tray, by the bridge, the page's "В трей" button or the window's close button, minimises
    the window, which the shell keeps listed, and showing it brings it back in use."""

    def test_hiding_minimises_and_showing_brings_it_back(self):
        with Gnome(size=(1920, 1080)) as gnome:
            app, page = started(gnome)
            self.assertNotIn('org.kde.StatusNotifierWatcher', gnome.bus_names())
            ways = [
                ('HideToTray', lambda: page.settle('App.HideToTray()')),
                ('"В трей" clicked', lambda: click(gnome, app, page, 'trayBtn')),
                ('the close button clicked', lambda: click(gnome, app, page, 'winCloseBtn')),
            ]
            for way, hide in ways:
                with self.subTest(way):
                    hide()
                    view = wait_for(lambda: (lambda v: v if v and v['hidden'] else None)(our_view(gnome, app)), 10,
                                    0.1, 'the window minimised')
                    self.assertFalse(view['visible'])
                    self.assertTrue(app.alive())
                    self.assertEqual(page.settle('App.ShowMainWindow()')[0], 'ok')
                    wait_for(lambda: shown_and_focused(gnome, app), 10, 0.1, 'the window back in use')


if __name__ == '__main__':
    run_tests()
