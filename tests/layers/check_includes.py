#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Which folder of src/ may include which: fails naming every include that
crosses a layer. The Qt-free cores are held to it by linking as well; this
also covers headers, which linking never sees."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parents[2])
src = root / "src"

# Headers of the forms engine that window modules may use; the rest of
# platform/forms/ is the engine's own (display.h and screenshot.h are for
# the program, testing.h for the window tests).
PUBLIC_ENGINE = {"controls.h", "dialogs.h", "engine.h", "folder_hold.h", "form.h",
                 "layout.h", "system.h"}
WINDOW_MODULES = ("app", "calc", "clock", "calendar")
QT_OR_X = re.compile(r"<(Q\w*|Qt\w*/[\w.]+|xcb/[\w.]+|X11/[\w.]+)>")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^>"]+[>"])', re.M)


def layer(path):
    rel = path.relative_to(src).parts
    if rel[0] == "runtime":
        return "runtime", None
    if rel[0] in WINDOW_MODULES:
        return ("core", rel[0]) if len(rel) > 2 and rel[1] == "core" else ("window module", rel[0])
    if rel[:2] == ("platform", "forms"):
        return ("public engine" if rel[-1] in PUBLIC_ENGINE else "engine"), None
    if rel[0] == "cli":
        return "command line", None
    return "program", None  # main.cpp and the modes beside it


def faults(path):
    kind, module = layer(path)
    for included in INCLUDE.findall(path.read_text(encoding="utf-8")):
        name = included[1:-1]
        if included.startswith("<"):
            if QT_OR_X.fullmatch(included) and kind not in ("engine", "program"):
                yield f"a {kind} file includes {included}"
            continue
        if kind == "command line" and not name.startswith(("runtime/", "cli/")):
            yield f"the command line includes {included}"
        if kind == "runtime" and not name.startswith("runtime/"):
            yield f"the runtime includes {included}"
        if kind == "core" and not (name.startswith("runtime/") or name.startswith(f"{module}/core/")):
            yield f"the core of {module} includes {included}"
        if kind in ("engine", "public engine") and not name.startswith(("runtime/", "platform/forms/")):
            yield f"the forms engine includes {included}"
        if kind in ("window module", "public engine") and name.startswith("platform/forms/") \
                and name.removeprefix("platform/forms/") not in PUBLIC_ENGINE:
            yield f"a {kind} file includes the engine's own {included}"


bad = [f"{p.relative_to(root)}: {f}" for p in sorted(src.rglob("*"))
       if p.suffix in (".h", ".cpp") for f in faults(p)]
print("\n".join(bad) if bad else f"includes follow the layers in {src}")
sys.exit(1 if bad else 0)
