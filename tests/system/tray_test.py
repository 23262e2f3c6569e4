"""The tray icon in the real program, seen from a StatusNotifierWatcher double on the test's
own session bus: registration, tooltip and menu, the click rule, the menu's actions, the icon
coming back after the tray host restarts, and closes that minimise while no tray exists."""
import contextlib
import os
import signal
import sys
import time
import unittest

try:
    import dbus
except ImportError:  # the interpreter CTest found lacks python3-dbus; Debian's has it
    os.execv('/usr/bin/python3', ['/usr/bin/python3', *sys.argv])

import status_notifier  # noqa: E402
from harness import Desktop, wait_for  # noqa: E402
from hotkey_tray_desktop import TrayHost, captures, count_capture_events, mode_chooser_open, wm_state  # noqa: E402


class Item:
    """The program's StatusNotifierItem as a tray host reaches it."""

    def __init__(self, desk, service):
        self.service = service
        self.bus = dbus.bus.BusConnection(desk.env['DBUS_SESSION_BUS_ADDRESS'])

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def prop(self, name):
        return status_notifier.prop(self.bus, self.service, name)

    def menu_items(self):
        """(id, title) per entry in order; separators as (id, '|')."""
        return status_notifier.menu_items(self.bus, self.service)

    def click(self, title):
        status_notifier.click(self.bus, self.service, title)

    def activate(self):
        status_notifier.activate(self.bus, self.service)

    def close(self):
        self.bus.close()


def started(desk, with_tray=True):
    host = TrayHost(desk) if with_tray else None
    app = desk.start_program()
    page = app.page
    wait_for(lambda: page.evaluate("document.body.dataset.ready === 'true'"), 20, what='the page start-up')
    wait_for(app.viewable, 20, what='the window on screen')
    return host, app, page


def registered_item(desk, host):
    """The first item the tray host saw register, once there is one (use it in a with block)."""
    wait_for(host.registered, 20, what='the item registered')
    return Item(desk, host.registered()[0])


def hide(app, page):
    page.settle('App.HideToTray()')
    wait_for(lambda: not app.viewable(), 10, what='the window hidden')


class TrayItem(unittest.TestCase):
    def test_item_registers_with_its_icon_tooltip_and_menu(self):
        with Desktop() as desk:
            host, app, page = started(desk)
            with registered_item(desk, host) as item:
                tooltip = item.prop('ToolTip')
                self.assertEqual(str(tooltip[2]), 'Quorvane — скриншоты')
                sizes = sorted(int(w) for w, h, data in item.prop('IconPixmap') if len(data) == 4 * w * h)
                self.assertIn(16, sizes)
                self.assertIn(32, sizes)
                self.assertEqual([t for _, t in item.menu_items()], ['Снимок', 'Развернуть', 'О программе', '|', 'Выход'])
                # The window carries the same icon.
                window_icon = desk.prop(app.window(), '_NET_WM_ICON')
                for size in (16, 32, 48, 128):
                    self.assertIn(f'Icon ({size} x {size})', window_icon)

    def test_two_activations_show_the_window_only_within_500_ms(self):
        with Desktop() as desk:
            host, app, page = started(desk)
            with registered_item(desk, host) as item:
                hide(app, page)
                item.activate()
                time.sleep(0.4)
                item.activate()
                wait_for(app.viewable, 10, what='the window shown by the pair 400 ms apart')

                hide(app, page)
                item.activate()
                time.sleep(0.6)
                item.activate()
                time.sleep(1.0)
                self.assertFalse(app.viewable(), 'a pair 600 ms apart shows nothing')

    def test_icon_comes_back_when_the_tray_host_restarts_and_closes_follow_it(self):
        with Desktop() as desk:
            host, app, page = started(desk)
            wait_for(host.registered, 20, what='the item registered')
            wid = app.window()
            hide(app, page)
            self.assertEqual(wm_state(desk, wid), 'Withdrawn', 'with a tray a close hides')
            page.settle('App.ShowMainWindow()')
            wait_for(app.viewable, 10, what='shown')

            host.stop()
            # No tray now: a close must leave the window reachable on the taskbar.
            time.sleep(1.5)
            desk.wm_close(wid)
            wait_for(lambda: wm_state(desk, wid) == 'Iconic', 10, what='the window minimised')
            self.assertTrue(app.alive())
            page.settle('App.ShowMainWindow()')
            wait_for(app.viewable, 10, what='shown')

            again = TrayHost(desk)
            wait_for(again.registered, 10, what='the item registered with the new host')
            time.sleep(0.5)
            hide(app, page)
            self.assertEqual(wm_state(desk, wid), 'Withdrawn', 'with the tray back a close hides again')


class TrayMenu(unittest.TestCase):
    def test_capture_item_starts_the_capture_flow_and_quit_ends_the_program(self):
        with Desktop() as desk:
            host, app, page = started(desk)
            with registered_item(desk, host) as item:
                count_capture_events(page)
                hide(app, page)
                item.click('Снимок')
                wait_for(lambda: captures(page) == 1, 10, what='"tray-capture" in the page')
                wait_for(lambda: mode_chooser_open(page), 20, what='the mode chooser')
                wait_for(app.viewable, 10, what='the window shown by the capture flow')

                item.click('Выход')
                self.assertEqual(app.wait_exit(), 0)
                wait_for(lambda: item.service in host.gone(), 10, what='the item removed')

    def test_quit_item_ends_the_program_when_the_page_does_not_answer(self):
        with Desktop() as desk:
            host, app, page = started(desk)
            with registered_item(desk, host) as item:
                # A hung page: its processes stopped, so "tray-quit" reaches nobody.
                stopped = app.page_processes()
                self.assertTrue(stopped)
                for pid in stopped:
                    os.kill(pid, signal.SIGSTOP)
                try:
                    item.click('Выход')
                    self.assertEqual(app.wait_exit(20), 0)
                finally:
                    for pid in stopped:
                        with contextlib.suppress(ProcessLookupError):
                            os.kill(pid, signal.SIGCONT)
                wait_for(lambda: item.service in host.gone(), 10, what='the item removed')

    def test_show_and_about_items(self):
        with Desktop() as desk:
            host, app, page = started(desk)
            with registered_item(desk, host) as item:
                count_capture_events(page)
                hide(app, page)
                item.click('Развернуть')
                wait_for(app.viewable, 10, what='the window shown')
                time.sleep(0.5)
                self.assertEqual(captures(page), 0, '"Развернуть" starts no capture')

                hide(app, page)
                item.click('О программе')
                wait_for(app.viewable, 10, what='the window shown')
                wait_for(lambda: page.evaluate(
                    "!document.getElementById('aboutModal').classList.contains('hidden')"), 10, what='the about dialog')


class NoTray(unittest.TestCase):
    def test_without_a_tray_every_close_minimises(self):
        with Desktop() as desk:
            _, app, page = started(desk, with_tray=False)
            wid = app.window()
            closes = [
                ('Alt+F4', lambda: (desk.xdotool('windowactivate', '--sync', wid), desk.xdotool('key', 'alt+F4'))),
                ('window manager close', lambda: desk.wm_close(wid)),
                ("page's close button", lambda: page.evaluate("document.getElementById('winCloseBtn').click()")),
                ('"В трей"', lambda: page.evaluate("document.getElementById('trayBtn').click()")),
            ]
            for label, close in closes:
                with self.subTest(label):
                    close()
                    wait_for(lambda: wm_state(desk, wid) == 'Iconic', 10, what='the window minimised')
                    self.assertTrue(app.alive())
                    page.settle('App.ShowMainWindow()')
                    wait_for(app.viewable, 10, what='shown again')


if __name__ == '__main__':
    unittest.main()
