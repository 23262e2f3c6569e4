#!/usr/bin/python3
"""One call of the desktop's screenshot portal, as a program of the session makes it: run as
the session's user on its bus, it calls org.freedesktop.portal.Screenshot.Screenshot on
org.freedesktop.portal.Desktop, waits for the Request's Response signal and prints one line of
JSON:

    {"code": 0, "uri": "file:///tmp/out.png", "results": {...}, "seconds": 0.05, "handle": "/org/..."}

code is the Response's code (0 done, 1 cancelled, 2 failed), or null when no Response came
within --timeout seconds (the request is then closed); "error" holds the D-Bus error of a call
the portal refused outright (an interface it does not offer, say). Exit status 0 whenever a line
was printed."""
import argparse
import json
import secrets
import sys
import time

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = 'org.freedesktop.portal.Desktop'
PATH = '/org/freedesktop/portal/desktop'
SCREENSHOT = 'org.freedesktop.portal.Screenshot'
REQUEST = 'org.freedesktop.portal.Request'


def plain(value):
    """A D-Bus value as JSON can hold it."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.String, dbus.ObjectPath, str)):
        return str(value)
    if isinstance(value, (dbus.Double, float)):
        return float(value)
    return int(value)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--timeout', type=float, default=30)
    parser.add_argument('--interactive', action='store_true')
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    # The request's object path follows from our unique name and the token: listen there
    # before calling, so a Response sent at once is not missed.
    token = 'quorvane_rig_' + secrets.token_hex(6)
    sender = bus.get_unique_name().lstrip(':').replace('.', '_')
    expected = f'{PATH}/request/{sender}/{token}'
    loop = GLib.MainLoop()
    answer = {'code': None, 'uri': None, 'results': {}}

    def on_response(code, results):
        answer['code'] = int(code)
        answer['results'] = plain(results)
        answer['uri'] = answer['results'].get('uri')
        loop.quit()

    match = bus.add_signal_receiver(on_response, 'Response', REQUEST, PORTAL, expected)
    portal = dbus.Interface(bus.get_object(PORTAL, PATH, introspect=False), SCREENSHOT)
    options = dbus.Dictionary({'handle_token': token, 'interactive': bool(args.interactive)}, signature='sv')
    begun = time.monotonic()
    try:
        handle = str(portal.Screenshot('', options, signature='sa{sv}', timeout=args.timeout))
    except dbus.DBusException as e:
        print(json.dumps(dict(answer, error=f'{e.get_dbus_name()}: {e.get_dbus_message()}',
                              seconds=time.monotonic() - begun)))
        return 0
    if handle != expected:
        # A portal older than handle_token: the Response comes on the path it answered.
        match.remove()
        bus.add_signal_receiver(on_response, 'Response', REQUEST, PORTAL, handle)
    GLib.timeout_add(int(args.timeout * 1000), loop.quit)
    loop.run()
    seconds = time.monotonic() - begun
    if answer['code'] is None:
        try:
            dbus.Interface(bus.get_object(PORTAL, handle, introspect=False), REQUEST).Close(timeout=5)
        except dbus.DBusException:
            pass  # the request may already be gone
    print(json.dumps(dict(answer, seconds=seconds, handle=handle)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
