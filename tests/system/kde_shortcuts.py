#!/usr/bin/python3
"""KDE's global shortcuts as a program of the session sees them: run as the session's user on
its bus (kde_rig.Kde calls it), it makes one call and prints one line of JSON.

    kde_shortcuts.py list COMPONENT        {"capture": ["Ctrl+Shift+S"]}, or null: the
                                           component's shortcuts and the keys kglobalaccel
                                           gives each, as KDE writes them
    kde_shortcuts.py active COMPONENT      true or false: whether a live program holds any of
                                           the component's shortcuts (null: no component)
    kde_shortcuts.py invoke COMPONENT ID   {}: kglobalaccel triggers the shortcut as a press
                                           of its keys would
    kde_shortcuts.py leave TOKEN TRIGGER   {"code": 0, "results": {...}}: a GlobalShortcuts
                                           portal session named TOKEN with the shortcut
                                           "capture" on TRIGGER, left without closing it (the
                                           connection ends with this process), as a copy of a
                                           program that ended without withdrawing leaves it
"""
import json
import secrets
import sys

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

KGLOBALACCEL = 'org.kde.kglobalaccel'
COMPONENT = 'org.kde.kglobalaccel.Component'
PORTAL = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'
GLOBAL_SHORTCUTS = 'org.freedesktop.portal.GlobalShortcuts'

# Qt's key codes, as kglobalaccel hands them out: modifier bits over the key, in the order
# KDE writes them.
MODIFIERS = ((0x10000000, 'Meta'), (0x04000000, 'Ctrl'), (0x08000000, 'Alt'), (0x02000000, 'Shift'))
KEY_F1 = 0x01000030


def key_text(code):
    """'Ctrl+Alt+P' for Qt's code of that combination: letters, digits and F1 to F35."""
    names = [name for bit, name in MODIFIERS if code & bit]
    key = code & 0x01ffffff
    if KEY_F1 <= key < KEY_F1 + 35:
        names.append(f'F{key - KEY_F1 + 1}')
    elif 0x20 < key < 0x7f:
        names.append(chr(key))
    else:
        names.append(hex(key))
    return '+'.join(names)


def plain(value):
    """A D-Bus value as JSON can hold it."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.String, dbus.ObjectPath, str)):
        return str(value)
    return int(value)


def component_named(bus, name):
    """kglobalaccel's object for the component `name`, or None when it has none."""
    accel = dbus.Interface(bus.get_object(KGLOBALACCEL, '/kglobalaccel'), 'org.kde.KGlobalAccel')
    try:
        path = accel.getComponent(name)
    except dbus.DBusException as e:
        if e.get_dbus_name() == 'org.kde.kglobalaccel.NoSuchComponent':
            return None
        raise
    return dbus.Interface(bus.get_object(KGLOBALACCEL, path), COMPONENT)


def listed(bus, name):
    component = component_named(bus, name)
    if component is None:
        return None
    infos = component.allShortcutInfos(signature='')
    # (name, friendly name, component, its friendly name, context, its friendly name, keys,
    # default keys); an empty slot is key 0.
    return {str(info[0]): [key_text(int(k)) for k in info[6] if int(k)] for info in infos}


def leave(bus, token, trigger, timeout=20):
    loop = GLib.MainLoop()
    answer = {'code': None, 'results': {}}

    def on_response(code, results):
        answer['code'], answer['results'] = int(code), plain(results)
        loop.quit()

    request = 'rig' + secrets.token_hex(4)
    sender = bus.get_unique_name().lstrip(':').replace('.', '_')
    bus.add_signal_receiver(on_response, 'Response', 'org.freedesktop.portal.Request', PORTAL,
                            f'{PATH}/request/{sender}/{request}')
    shortcuts = dbus.Array([dbus.Struct(('capture', dbus.Dictionary(
        {'description': 'Снимок экрана', 'preferred_trigger': trigger}, signature='sv')))], signature='(sa{sv})')
    portal = dbus.Interface(bus.get_object(PORTAL, PATH, introspect=False), GLOBAL_SHORTCUTS)
    portal.CreateSession(dbus.Dictionary({'handle_token': request, 'session_handle_token': token,
                                          'shortcuts': shortcuts}, signature='sv'))
    GLib.timeout_add(timeout * 1000, loop.quit)
    loop.run()
    return answer


def main():
    what = sys.argv[1]
    if what == 'leave':
        # The main loop must be the default before the connection is made.
        DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    if what == 'list':
        print(json.dumps(listed(bus, sys.argv[2]), ensure_ascii=False))
    elif what == 'active':
        component = component_named(bus, sys.argv[2])
        print(json.dumps(None if component is None else bool(component.isActive())))
    elif what == 'invoke':
        component = component_named(bus, sys.argv[2])
        if component is None:
            raise SystemExit(f'kglobalaccel has no component {sys.argv[2]}')
        component.invokeShortcut(sys.argv[3], signature='s')
        print('{}')
    elif what == 'leave':
        print(json.dumps(leave(bus, sys.argv[2], sys.argv[3]), ensure_ascii=False))
    else:
        raise SystemExit(f'unknown call {what}')


if __name__ == '__main__':
    main()
