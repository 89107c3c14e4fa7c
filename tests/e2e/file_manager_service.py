#!/usr/bin/python3
"""A stand-in for the desktop's file-manager service on a private session bus.

usage: file_manager_service.py <record file> [hold]

Records every call as one JSON line. With "hold", calls are kept unanswered until the process
receives SIGUSR1, which answers them and every later call at once: a test can keep a call
pending for as long as it needs.
"""
import json
import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>"""

record_path = sys.argv[1]
hold = len(sys.argv) > 2 and sys.argv[2] == "hold"
held = []


def on_call(connection, sender, path, interface, method, parameters, invocation):
    uris, _ = parameters.unpack()
    with open(record_path, "a") as record:
        record.write(json.dumps({"method": method, "uris": uris}) + "\n")
    if hold:
        held.append(invocation)
    else:
        invocation.return_value(None)


def release():
    global hold
    hold = False
    while held:
        held.pop(0).return_value(None)
    return GLib.SOURCE_CONTINUE


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
    connection.register_object("/org/freedesktop/FileManager1", info, on_call, None, None)


def on_name(connection, name):
    print("ready", flush=True)


GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, release)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1",
                 Gio.BusNameOwnerFlags.NONE, on_bus, on_name, None)
GLib.MainLoop().run()
