# SPDX-License-Identifier: GPL-3.0-or-later
"""Owns the CLIPBOARD selection of $DISPLAY (or the one named by the first
argument, PRIMARY say) and never answers a request for it, as a hung program
does. Prints "owned" once it holds the selection, then reads and ignores
every event until it is killed or loses the selection."""

import sys

import Xlib.display
from Xlib import X

display = Xlib.display.Display()
clipboard = display.intern_atom(sys.argv[1] if len(sys.argv) > 1 else "CLIPBOARD")
window = display.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
window.set_selection_owner(clipboard, X.CurrentTime)
display.sync()
if display.get_selection_owner(clipboard) != window:
    sys.exit("could not own the selection")
print("owned", flush=True)
while True:
    event = display.next_event()  # SelectionRequest: no answer, ever
    if event.type == X.SelectionClear:
        break
