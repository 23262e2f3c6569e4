#!/usr/bin/python3
"""A StatusNotifierWatcher double: owns org.kde.StatusNotifierWatcher on the session bus,
claims a host is present, and reports on standard output, one line each,
    registered <service> <owner>      when an item registers
    gone <service>                    when a registered item's owner leaves the bus
so a test can read what a tray host would see. Ends on SIGTERM."""
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = 'org.kde.StatusNotifierWatcher'
PATH = '/StatusNotifierWatcher'
PROPS = 'org.freedesktop.DBus.Properties'

# Qt reads IsStatusNotifierHostRegistered through an introspected proxy, so the properties
# must appear in the introspection data (python-dbus lists only methods and signals).
INTROSPECTION = f'''<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="{PROPS}">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>'''


def say(line):
    print(line, flush=True)


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.items = {}  # service -> owner

    @dbus.service.method(WATCHER, in_signature='s', sender_keyword='sender')
    def RegisterStatusNotifierItem(self, service, sender=None):
        # Items may pass a bus name or an object path; with a path the sender is the service.
        name = str(service) if not str(service).startswith('/') else str(sender)
        owner = self.bus.get_name_owner(name) if not name.startswith(':') else name
        self.items[name] = owner
        say(f'registered {name} {owner}')
        self.StatusNotifierItemRegistered(name)

    @dbus.service.method(WATCHER, in_signature='s')
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature='s')
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature='s')
    def StatusNotifierItemUnregistered(self, service):
        pass

    def properties(self):
        return {
            'RegisteredStatusNotifierItems': dbus.Array(list(self.items), signature='s'),
            'IsStatusNotifierHostRegistered': dbus.Boolean(True),
            'ProtocolVersion': dbus.Int32(0),
        }

    @dbus.service.method(PROPS, in_signature='ss', out_signature='v')
    def Get(self, interface, name):
        return self.properties()[str(name)]

    @dbus.service.method(PROPS, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        return self.properties()

    @dbus.service.method('org.freedesktop.DBus.Introspectable', out_signature='s')
    def Introspect(self):
        return INTROSPECTION

    def owner_changed(self, name, old, new):
        for service, owner in list(self.items.items()):
            if old == owner and not new and (name == service or name == owner):
                del self.items[service]
                say(f'gone {service}')
                self.StatusNotifierItemUnregistered(service)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    bus.add_signal_receiver(watcher.owner_changed, 'NameOwnerChanged', 'org.freedesktop.DBus',
                            'org.freedesktop.DBus', '/org/freedesktop/DBus')
    # Export first, then take the name: whoever sees the name can use the object at once.
    if bus.request_name(WATCHER, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        say('error: the watcher name is taken')
        return 1
    loop = GLib.MainLoop()
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())
    say('ready')
    loop.run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
