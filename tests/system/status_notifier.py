#!/usr/bin/python3
"""A tray host's side of the StatusNotifierItem protocol, over python-dbus: what a panel's tray
does with the items a StatusNotifierWatcher lists (their menu, a click on them, a menu entry
chosen). tray_test.py uses the functions on a connection of its own; the Wayland rigs run this
file as the session's user, whose bus only it may reach:

    status_notifier.py host              a tray host: registers with the session's watcher,
                                         prints "ready" and stays until SIGTERM
    status_notifier.py items             the watcher's registered items and the process of each,
                                         as JSON [[item, pid], ...]
    status_notifier.py menu ITEM         the item's menu entries, as JSON [[id, label], ...]
    status_notifier.py activate ITEM     the item's Activate (a click on it in the tray)
    status_notifier.py click ITEM LABEL  the menu entry's "clicked" event

ITEM is as the watcher lists it: a bus name, or a bus name and the object's path
("org.kde.StatusNotifierItem-123-1/StatusNotifierItem", as KDE's watcher lists them)."""
import json
import os
import signal
import sys

import dbus

ITEM = 'org.kde.StatusNotifierItem'
WATCHER = 'org.kde.StatusNotifierWatcher'
WATCHER_PATH = '/StatusNotifierWatcher'
PROPS = 'org.freedesktop.DBus.Properties'
MENU = 'com.canonical.dbusmenu'


def item_object(bus, item):
    """The item's object: `item` is a bus name, or a bus name followed by the object's path."""
    service, slash, path = item.partition('/')
    return bus.get_object(service, '/' + path if slash else '/StatusNotifierItem')


def prop(bus, item, name):
    return item_object(bus, item).Get(ITEM, name, dbus_interface=PROPS)


def _menu(bus, item):
    obj = item_object(bus, item)
    return bus.get_object(obj.bus_name, prop(bus, item, 'Menu'))


def menu_items(bus, item):
    """(id, label) of each entry of the item's menu in order; separators as (id, '|')."""
    _, (_, _, children) = _menu(bus, item).GetLayout(0, -1, dbus.Array([], signature='s'), dbus_interface=MENU)
    return [(int(i), '|' if props.get('type') == 'separator' else str(props.get('label')))
            for i, props, _ in children]


def click(bus, item, label):
    """Chooses the entry `label` of the item's menu, as a tray host does on a click there."""
    ids = {t: i for i, t in menu_items(bus, item)}
    _menu(bus, item).Event(ids[label], 'clicked', dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                           dbus_interface=MENU)


def activate(bus, item):
    """The item's Activate, which a tray host calls for a left click on the icon."""
    item_object(bus, item).Activate(0, 0, dbus_interface=ITEM)


def registered_items(bus):
    watcher = bus.get_object(WATCHER, WATCHER_PATH)
    return [str(i) for i in watcher.Get(WATCHER, 'RegisteredStatusNotifierItems', dbus_interface=PROPS)]


def owner_pid(bus, item):
    """The process that serves the item (its bus name's owner)."""
    service = item.partition('/')[0]
    daemon = bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus')
    return int(daemon.GetConnectionUnixProcessID(service, dbus_interface='org.freedesktop.DBus'))


def _host():
    """Registers a host with the watcher under a name of its own, as a panel's tray does, and
    keeps it until SIGTERM."""
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = f'org.kde.StatusNotifierHost-{os.getpid()}'
    if bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        sys.exit(f'{name} is taken')
    bus.get_object(WATCHER, WATCHER_PATH).RegisterStatusNotifierHost(name, dbus_interface=WATCHER)
    loop = GLib.MainLoop()
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())
    print('ready', flush=True)
    loop.run()


def main(args):
    if args[:1] == ['host']:
        _host()
        return
    bus = dbus.SessionBus()
    command, *rest = args
    if command == 'items':
        print(json.dumps([[item, owner_pid(bus, item)] for item in registered_items(bus)]))
    elif command == 'menu':
        print(json.dumps(menu_items(bus, rest[0])))
    elif command == 'activate':
        activate(bus, rest[0])
    elif command == 'click':
        click(bus, rest[0], rest[1])
    else:
        sys.exit(f'unknown command {command}')


if __name__ == '__main__':
    main(sys.argv[1:])
