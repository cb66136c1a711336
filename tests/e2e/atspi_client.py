# SPDX-License-Identifier: GPL-3.0-or-later
"""An AT-SPI client, as a screen reader is one, for the accessibility tests.
Runs under Debian's /usr/bin/python3, which has pyatspi (python3-pyatspi):

    atspi_client.py dump APP          the application's tree as JSON lines
    atspi_client.py press APP NAME    do the first action of the first
                                      element named NAME
    atspi_client.py listen SECONDS    what changes are told, as JSON lines,
                                      until SECONDS have passed

Exits with status 3 when no application named APP is registered."""

import json
import sys

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    sys.exit(3)


def walk(acc, path=()):
    yield path, acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, path + (i,))


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def dump(app):
    for path, acc in walk(app):
        states = acc.getState()
        print(json.dumps({
            "path": list(path),
            "role": acc.getRoleName(),
            "name": acc.name,
            "description": acc.description,
            "showing": states.contains(pyatspi.STATE_SHOWING),
            "active": states.contains(pyatspi.STATE_ACTIVE),
            "checked": states.contains(pyatspi.STATE_CHECKED),
            "selected": states.contains(pyatspi.STATE_SELECTED),
            "actions": actions(acc),
        }))


def press(app, name):
    for _, acc in walk(app):
        if acc.name == name and actions(acc):
            acc.queryAction().doAction(0)
            return
    sys.exit("no element %r with an action" % name)


def listen(seconds):
    from gi.repository import GLib

    def told(event):
        try:
            source = event.source
            print(json.dumps({"type": event.type, "role": source.getRoleName(),
                              "name": source.name, "detail1": event.detail1}), flush=True)
        except Exception:  # an element gone by the time it is read
            pass

    pyatspi.Registry.registerEventListener(told, "object:state-changed:focused",
                                           "object:state-changed:selected",
                                           "object:selection-changed")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    print(json.dumps({"type": "listening"}), flush=True)
    pyatspi.Registry.start()


def main():
    if sys.argv[1] == "listen":
        listen(float(sys.argv[2]))
        return
    command, app = sys.argv[1], application(sys.argv[2])
    if command == "dump":
        dump(app)
    elif command == "press":
        press(app, sys.argv[3])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
