"""The user's flows of the program on headless KWin (kde_rig.py), with KWin's fake input for the
user's pointer and keys. KWin offers data control, so the program's copies need neither the
keyboard focus nor an input serial there, and wl-paste reads the clipboard as any program may;
KDE's portal draws the pointer into its pictures, so the pointer rests where a comparison can
leave its image out.

- The region overlay: the capture button, "Выбрать область", the window full screen over exactly
  the screen and above everything, a drag cut out exactly (the pointer's image left out), on
  the clipboard in its three forms, the window back as it was; Escape leaves the overlay.
- The whole shot copied automatically and with Ctrl+C, and a copy with another window in use.
- The tray as Plasma has it (KDE's StatusNotifierWatcher, a host registered): the program's
  item and menu, hiding to it and coming back by the item and by its menu."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_flows import (COPIED, COPY_BUTTON, DONE, FORMS, MODE_CHOOSER_SHOWN, OVERLAY_SHOWN, TOAST,  # noqa: E402
                           choose_mode, copied, drag_cut_out, load_picture, masked, open_region_overlay,
                           overlay_in_front, pasted_picture, picture, picture_of_png, place_of, seen_toasts,
                           set_auto_copy, wait_toast, watch_toasts)
from harness import run_tests, wait_for  # noqa: E402
from kde_rig import Kde, need_kde  # noqa: E402
from kde_test import pointer_box  # noqa: E402
from wayland_rig import mismatches  # noqa: E402

STATUS = "document.getElementById('statusMain').textContent"
CANCELLED = 'Захват отменён'
TRAY_MENU = ['Снимок', 'Развернуть', 'О программе', '|', 'Выход']
# Two activations of the item this close together are a double click, which shows the window.
DOUBLE_CLICK = 0.1


def our_view(kde, app):
    """The program's main window as KWin lists it (a window shown afresh is a new one)."""
    views = [w for w in kde.windows() if w['pid'] == app.proc.pid and w['caption'] == 'Quorvane']
    return views[-1] if views else None


def shown(kde, app):
    v = our_view(kde, app)
    return v if v and v['visible'] else None


def rect(view):
    return view['x'], view['y'], view['width'], view['height']


def started(kde):
    """The program on the rig, its window shown and active."""
    app = kde.start_program()
    page = app.page
    wait_for(lambda: (lambda v: v and v['active'])(shown(kde, app)), 30, 0.1, "the program's window in front")
    watch_toasts(page)
    return app, page


def pointer_resting(kde, at):
    """The pointer moved to `at` over the full-screen known window and left there; the box its
    image takes in KDE's pictures, as the portal will draw it in a capture while the program's
    window is away."""
    kde.pointer_move(*at)
    return pointer_box(kde)


class KdeCase(unittest.TestCase):
    def setUp(self):
        need_kde()


class RegionOverlay(KdeCase):
    """With the pointer resting inside the region to come: the capture button and "Выбрать
    область" make the window full screen over exactly the screen, above the full-screen known
    window; a drag there is cut out of KWin's own picture pixel for pixel but for the pointer's
    image, and goes to the clipboard in its three forms; the window comes back as it was.
    Escape instead gives the window back as it was."""

    def test_covers_the_screen_and_cuts_out_exactly(self):
        with Kde(size=(1920, 1080)) as kde:
            win = kde.native_window()
            box = pointer_resting(kde, (250, 180))
            self.assertIsNotNone(box, 'the pointer draws nothing')
            reference = kde.reference()
            app, page = started(kde)
            set_auto_copy(page)
            before = our_view(kde, app)
            open_region_overlay(page)
            cover = wait_for(lambda: (lambda v: v if v and v['fullScreen'] and rect(v) == (0, 0, 1920, 1080) else None)(
                shown(kde, app)), 20, 0.1, 'the window full screen over the screen')
            self.assertTrue(cover['active'])
            overlay_in_front(kde, page, win, (1920, 1080))

            start = (100, 60)
            got = drag_cut_out(kde, page, start, (420, 300), kde.wl_paste_types, kde.wl_paste)
            self.assertEqual((got.width, got.height), (320, 240))
            self.assertEqual(place_of(got, reference, start, mask=box), start,
                             f"the cut-out is not KWin's pixels there (the pointer at {box} left out)")
            wait_for(lambda: (lambda v: v and not v['fullScreen'] and rect(v) == rect(before))(shown(kde, app)), 20,
                     0.1, f'the window back at {rect(before)}')

    def test_escape_gives_the_window_back_as_it_was(self):
        with Kde(size=(1920, 1080)) as kde:
            kde.native_window()
            app, page = started(kde)
            page.evaluate("document.getElementById('captureBtn').click()")
            wait_for(lambda: page.evaluate(MODE_CHOOSER_SHOWN), 30, 0.1, 'the mode chooser')
            before = wait_for(lambda: shown(kde, app), 20, 0.1, 'the window back with the mode chooser')
            page.evaluate("document.getElementById('modeRegionBtn').click()")
            wait_for(lambda: page.evaluate(OVERLAY_SHOWN), 30, 0.1, 'the overlay')
            wait_for(lambda: (shown(kde, app) or {}).get('fullScreen'), 20, 0.1, 'the window full screen')
            kde.keys('escape')
            wait_for(lambda: not page.evaluate(OVERLAY_SHOWN), 10, 0.1, 'the overlay gone')
            self.assertEqual(page.evaluate(STATUS), CANCELLED)
            wait_for(lambda: (lambda v: v and not v['fullScreen'] and rect(v) == rect(before))(shown(kde, app)), 20,
                     0.1, f'the window back at {rect(before)}')


class Clipboard(KdeCase):
    """With automatic copying on, the whole shot replaces another program's text on the
    clipboard as picture, file list and the file manager's form, the picture KWin's own (the
    pointer's image left out); Ctrl+C in the editor copies it again; and with the known window in
    front a copy from the page still goes through: KWin's data control needs no focus."""

    def test_whole_shot_ctrl_c_and_a_window_out_of_use(self):
        with Kde(size=(1920, 1080)) as kde:
            win = kde.native_window()
            box = pointer_resting(kde, (960, 540))
            reference = masked(kde.reference(), box)
            app, page = started(kde)
            set_auto_copy(page)
            kde.wl_copy(b'earlier', 'text/plain')
            choose_mode(page, 'modeFullBtn')
            wait_toast(page, lambda t: t == DONE, 'the capture in the editor')
            for how in ('the automatic copy', 'Ctrl+C'):
                with self.subTest(copy=how):
                    if how == 'Ctrl+C':
                        kde.wl_copy(b'earlier', 'text/plain')
                        page.evaluate(f"{TOAST} = ''")
                        kde.keys('ctrl', 'c')
                        self.assertEqual(wait_toast(page, lambda t: t.startswith(COPIED), 'the copy toast'),
                                         copied(1920, 1080))
                    else:
                        self.assertIn(copied(1920, 1080), seen_toasts(page))
                    self.assertEqual(set(kde.wl_paste_types()), FORMS)
                    pasted = masked(picture_of_png(pasted_picture(kde.wl_paste), kde.tmp), box)
                    found, count = mismatches(pasted, reference)
                    self.assertEqual(count, 0, f"the pasted picture is not KWin's (pointer at {box} left out): {found}")

            png, rgb = picture(64, 48, seed=4)
            load_picture(page, png)
            win.raise_()
            wait_for(lambda: not page.evaluate('document.hasFocus()'), 10, 0.05, 'the window out of use')
            page.evaluate(f"{TOAST} = ''")
            page.evaluate(COPY_BUTTON)
            self.assertEqual(wait_toast(page, bool, 'the copy toast'), copied(64, 48))
            self.assertEqual(picture_of_png(pasted_picture(kde.wl_paste), kde.tmp).rgb, rgb)


class Tray(KdeCase):
    """KDE's StatusNotifierWatcher (kded5) with a host: the program's item is registered with its
    menu; hiding to the tray takes the window off the screen (not minimised), and a double
    click on the item (two activations) or its menu's "Развернуть" brings it back in front."""

    def test_item_hides_and_brings_back(self):
        with Kde(size=(1920, 1080), tray=True) as kde:
            app, page = started(kde)
            item = wait_for(lambda: next((i for i, pid in kde.tray_items() if pid == app.proc.pid), None), 20, 0.1,
                            "the program's item registered")
            self.assertEqual([label for _, label in kde.tray_call('menu', item)], TRAY_MENU)

            def activate_twice():
                kde.tray_call('activate', item)
                time.sleep(DOUBLE_CLICK)
                kde.tray_call('activate', item)

            ways = [('a double click on the item', activate_twice),
                    ('"Развернуть" in its menu', lambda: kde.tray_call('click', item, 'Развернуть'))]
            for way, bring_back in ways:
                with self.subTest(way):
                    self.assertEqual(page.settle('App.HideToTray()')[0], 'ok')
                    wait_for(lambda: not our_view(kde, app), 10, 0.1, 'the window off the screen')
                    self.assertTrue(app.alive())
                    bring_back()
                    wait_for(lambda: (lambda v: v and v['active'])(shown(kde, app)), 10, 0.1, 'the window back in front')
            self.assertIn((item, app.proc.pid), kde.tray_items())


if __name__ == '__main__':
    run_tests()
