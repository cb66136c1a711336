# SPDX-License-Identifier: GPL-3.0-or-later
"""The start window and the About window, end to end; what every window's
title bar offers, as the window manager is told."""

import re
import signal
import unittest

import layouts
from harness import MarneTest, centre, px

TEXT1 = (px(layouts.rect("marne1", "Text1")[0]) + 20, px(layouts.rect("marne1", "Text1")[1]) + 20)
DONE = centre(layouts.captioned("marne1", "Done"))


CALENDAR2 = centre(layouts.captioned("marne1", "Calendar2"))
CALENDAR = centre(layouts.captioned("marne1", "Calendar"))
CLOCK = centre(layouts.captioned("marne1", "Clock"))
CALCULATOR = centre(layouts.captioned("marne1", "Calculator"))

# _MOTIF_WM_HINTS is flags, functions, decorations, input mode, status.
MWM_FUNCTIONS, MWM_DECORATIONS = 0x1, 0x2
FUNC_RESIZE, FUNC_MOVE, FUNC_MINIMIZE, FUNC_MAXIMIZE, FUNC_CLOSE = 0x2, 0x4, 0x8, 0x10, 0x20
DECOR_BORDER, DECOR_RESIZEH, DECOR_TITLE, DECOR_MENU, DECOR_MINIMIZE, DECOR_MAXIMIZE = 0x2, 0x4, 0x8, 0x10, 0x20, 0x40

# Every framed window: fixed size, no minimise or maximise button; a control
# box (system menu and close) or none. In the order they are opened, so that
# no window covers the start window's next button.
WINDOWS = [
    ("Marne Demo", None, True),
    ("About", None, True),
    ("December, 1899", CALENDAR2, True),
    ("Calendar", CALENDAR, False),
    ("Clock Setup", CLOCK, False),
    ("Drag and Drop Calculator", CALCULATOR, True),
]


class StartWindow(MarneTest):
    def test_start_window_is_centred_above_the_about_window(self):
        start = self.find("Marne Demo")
        about = self.find("About")
        x, y, w, h = self.frame(start)
        if not self.weston():
            self.assertAlmostEqual(x, (1280 - w) / 2, delta=1)
            self.assertAlmostEqual(y, (1024 - h) / 2, delta=1)
        else:
            # weston tells no frame: the client area is centred, give or take
            # the frame weston draws round it at that place (its title bar
            # 27 px high), not left where the window was made or at the top-left.
            cx, cy, cw, ch = self.geometry(start)
            self.assertAlmostEqual(cx + cw / 2, 1280 / 2, delta=10)
            self.assertAlmostEqual(cy + ch / 2, 1024 / 2, delta=30)
        if self.places_as_asked():
            ax, ay, _, _ = self.frame(about)
            self.assertEqual((ax, ay), (px(200), px(200)))
        self.assertTrue(self.above(start, about), "start window not above About")
        self.until(lambda: self.focused() == start, message="focus on the start window")

    def test_right_drag_from_the_text_box_into_itself_doubles_the_text(self):
        start = self.find("Marne Demo")
        self.drag(start, TEXT1, (TEXT1[0] + 60, TEXT1[1] + 30))
        # Read the text back as a user would: select all, copy.
        self.click(start, *TEXT1)
        self.keys("ctrl+a", "ctrl+c")
        self.assertEqual(self.clipboard(), "Try an option.Try an option.")

    def test_done_ends_the_program(self):
        start = self.find("Marne Demo")
        self.find("About")
        self.click(start, *DONE)
        self.assertEqual(self.wait_exit(), 0)

    def test_enter_and_escape_close_the_about_window(self):
        for i, key in enumerate(("Return", "Escape")):
            with self.subTest(key=key):
                if i > 0:
                    self.relaunch()
                start = self.find("Marne Demo")
                about = self.find("About")
                if self.weston():
                    self.skipTest("weston gives the focus only to a window clicked, not to one a "
                                  "client names")
                self.x("xdotool", "windowactivate", "--sync", str(about), check=False)
                self.x("xdotool", "windowfocus", "--sync", str(about))
                self.keys(key)
                self.until(lambda: not self.visible("About"), message="About to close on " + key)
                # The start window maps just after About: on a busy machine it
                # may not be shown yet when About goes.
                self.until(lambda: self.visible("Marne Demo"), message="the start window")
                self.assertIsNone(self.proc.poll())

    def test_every_ending_signal_exits_cleanly(self):
        for i, sig in enumerate((signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT)):
            with self.subTest(signal=sig.name):
                if i > 0:
                    self.relaunch()
                self.find("Marne Demo")
                self.proc.send_signal(sig)
                self.assertEqual(self.wait_exit(), 0)


class TitleBars(MarneTest):
    def test_fixed_windows_ask_for_no_resizing_and_only_their_own_buttons(self):
        start = self.find("Marne Demo")
        for caption, opener, box in WINDOWS:
            if opener:
                if not self.places_as_asked():
                    self.skipTest("the manager places every window itself: the last opened covers the buttons")
                self.click(start, *opener)
            wid = self.find(caption)
            with self.subTest(window=caption):
                hints = [int(v, 16) for v in self.property(wid, "_MOTIF_WM_HINTS").split(",")]
                flags, functions, decorations = hints[:3]
                self.assertEqual(flags & (MWM_FUNCTIONS | MWM_DECORATIONS), MWM_FUNCTIONS | MWM_DECORATIONS)
                self.assertEqual(functions, FUNC_MOVE | (FUNC_CLOSE if box else 0), hex(functions))
                self.assertEqual(decorations, DECOR_BORDER | DECOR_TITLE | (DECOR_MENU if box else 0),
                                 hex(decorations))

                sizes = self.property(wid, "WM_NORMAL_HINTS")
                _, _, w, h = self.geometry(wid)
                for bound in ("minimum", "maximum"):
                    m = re.search(r"program specified %s size: (\d+) by (\d+)" % bound, sizes)
                    self.assertIsNotNone(m, sizes)
                    self.assertEqual((int(m.group(1)), int(m.group(2))), (w, h), bound)

                if self.manager_supports("_NET_WM_ALLOWED_ACTIONS"):
                    # What the manager made of them (openbox keeps minimise and
                    # close whatever the hints say; i3 tells nothing).
                    self.until(lambda: self.property(wid, "_NET_WM_ALLOWED_ACTIONS"), message="allowed actions")
                    actions = self.property(wid, "_NET_WM_ALLOWED_ACTIONS")
                    self.assertNotIn("_NET_WM_ACTION_MAXIMIZE", actions)
                    self.assertNotIn("_NET_WM_ACTION_RESIZE", actions)


if __name__ == "__main__":
    unittest.main()
