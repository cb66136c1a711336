# SPDX-License-Identifier: GPL-3.0-or-later
"""The windows' layout tables as the program holds them, read once from
dump_layouts (built with the tests; MARNE_LAYOUTS names it): a test clicks
where the layout puts a control, with no copy of its twips to fall behind."""

import functools
import json
import os
import subprocess


@functools.cache
def _windows():
    dumper = os.environ.get("MARNE_LAYOUTS") or os.path.join(
        os.path.dirname(os.environ["MARNE_BINARY"]), "tests", "e2e", "dump_layouts")
    return json.loads(subprocess.run([dumper], check=True, capture_output=True, text=True).stdout)


def _control(window, match):
    found = [c for c in _windows()[window]["controls"] if match(c)]
    if len(found) != 1:
        raise LookupError(f"{len(found)} controls of {window} match")
    return found[0]


def rect(window, name, index=-1):
    """The twips rectangle of control name (element index of an array)."""
    c = _control(window, lambda c: c["name"] == name and c["index"] == index)
    return _place(window, c)


def captioned(window, caption):
    """The twips rectangle of the one control captioned so ("&Paste" as "Paste")."""
    c = _control(window, lambda c: c["caption"].replace("&", "") == caption)
    return _place(window, c)


def client_width(window):
    """The window's client width in the layout, twips."""
    return _windows()[window]["width"]


def client_height(window):
    """The window's client height in the layout, twips."""
    return _windows()[window]["height"]


def _place(window, c):
    left, top = c["left"], c["top"]
    outer = c
    while outer["parent"]:
        outer = _control(window, lambda f, p=outer: f["name"] == p["parent"] and f["index"] == p["parentIndex"])
        left, top = left + outer["left"], top + outer["top"]
    return left, top, c["width"], c["height"]
