# SPDX-License-Identifier: GPL-3.0-or-later
"""Living with the window manager: the focus stays with the window the user
clicked, whatever is kept on top; windows are placed by their frames at a
scale factor too; a strip saved as a sliver at the screen's
edge comes back where it can be seen."""

import os
import re
import subprocess
import time
import unittest

from harness import MarneTest, centre, px, read_property

CALCULATOR = "Drag and Drop Calculator"
# The start window's Calculator and Calendar buttons and its text box, in its frame at 0, 0.
COMMAND3 = centre((3660, 2640, 1095, 375))
CLOCK = centre((1920, 2520, 1095, 375))
TEXT1 = (2820, 360, 3795, 1995)
# A point of the text box that a window centred on the start window's left edge leaves free.
TEXT1_FREE = (px(TEXT1[0] + TEXT1[2]) - 40, px(TEXT1[1]) + 40)


# What a compositor draws round an XWayland window, unseen by X (sway's
# title bar and border): a point that near a window may be on it.
DECORATION_TOP, DECORATION_SIDE = 32, 4


class Focus(MarneTest):
    def manager_name(self):
        """The name on the manager's check window: "wlroots wm" is sway's XWayland manager."""
        check = read_property(self.display, "_NET_SUPPORTING_WM_CHECK") or ""
        wid = re.search(r"0x[0-9a-f]+", check)
        return (self.property(int(wid.group(0), 16), "_NET_WM_NAME") or "").strip('"') if wid else ""

    def uncovered(self, wid, rect, preferred, over):
        """A pixel of the window's rect (x, y, width, height) that the
        window `over` leaves free, preferred where it does, as a person
        clicks where they see the box."""
        wx, wy = self.geometry(wid)[:2]
        ox, oy, ow, oh = self.frame(over)
        free = lambda x, y: not (ox - DECORATION_SIDE <= wx + x < ox + ow + DECORATION_SIDE
                                 and oy - DECORATION_TOP <= wy + y < oy + oh + DECORATION_SIDE)
        x0, y0, w, h = rect
        points = [preferred] + [(x, y) for x in range(x0 + w - 4, x0 + 4, -4) for y in range(y0 + 4, y0 + h - 4, 4)]
        for x, y in points:
            if free(x, y):
                return x, y
        self.fail("the text box is all under the calculator at %s" % ((ox, oy, ow, oh),))

    def test_typing_goes_to_the_clicked_text_box_with_the_calculator_on_top(self):
        start = self.find("Marne Demo")
        self.click(start, *COMMAND3)
        calc = self.find(CALCULATOR)
        self.until(lambda: self.focused() == calc, message="the calculator's focus")
        box = TEXT1_FREE
        if not self.places_as_asked():
            # sway centres the calculator over the start window's middle.
            box = self.uncovered(start, tuple(px(v) for v in TEXT1), TEXT1_FREE, calc)
        self.click(start, *box)
        self.until(lambda: self.focused() == start, message="the start window's focus")
        self.keys("ctrl+a", "4", "5", "6")
        self.keys("ctrl+a", "ctrl+c")
        self.assertEqual(self.clipboard(), "456")
        self.assertEqual(self.focused(), start, "the focus went back")

    def test_clock_setup_opens_with_the_focus(self):
        if self.manager_name() == "wlroots wm":
            self.skipTest("sway gives the focus to the window it maps last, of the two the Clock button "
                          "opens often the strip, and takes a request for the focus as urgency at most "
                          "(focus_on_window_activation urgent)")
        start = self.find("Marne Demo")
        self.click(start, *CLOCK)
        setup = self.find("Clock Setup")
        self.until(lambda: self.focused() == setup, message="Clock Setup's focus")
        # The strip's request may still be acted on after the manager focused
        # Clock Setup (xfwm4 under load): the focus must come back and stay.
        self.answered(setup)
        self.until(lambda: self.focused() == setup, message="Clock Setup's focus to stay")


class PlacedAtScale(MarneTest):
    """Frames are told in device pixels, windows placed in Qt's logical ones."""

    environment = {"QT_SCALE_FACTOR": "2"}

    def setUp(self):
        super().setUp()
        if not self.places_as_asked():
            self.skipTest("the manager places every window it maps itself")

    def test_the_about_window_opens_at_its_place_at_scale_2(self):
        about = self.find("About")
        # 200 twips are 13 logical pixels, 26 device pixels; fluxbox tells its
        # frame late, and the window is placed again then.
        at = lambda: self.frame(about)[:2]
        self.until(lambda: all(abs(v - 2 * px(200)) <= 1 for v in at()), message="About at 26, 26")

    def test_the_calculator_opens_level_with_the_start_window_at_scale_2(self):
        start = self.find("Marne Demo")
        self.click(start, *(2 * v for v in COMMAND3))
        calc = self.find(CALCULATOR)
        # Its left half lies off the screen here, where managers differ.
        sy, cy = self.frame(start)[1], self.frame(calc)[1]
        self.assertAlmostEqual(cy, sy, delta=2)


class StripAtTheEdge(MarneTest):
    args = ["--clock"]

    def launch(self):
        # Two pixels of the strip at the right edge of the 1280-pixel screen.
        with open(self.ini_path(), "w") as f:
            f.write("[Position]\nTop=1500\nLeft=%d\n" % ((1280 - 2) * 15))
        super().launch()

    def test_a_sliver_left_on_screen_is_brought_back_to_the_default_place(self):
        strip = self.find("Clock")
        x, y, w, h = self.frame(strip)
        if self.places_as_asked():
            self.assertEqual(x, px(int(1280 * 15 * 0.71)))
        self.assertLessEqual(x + w, 1280)
        self.assertTrue(os.path.exists(self.ini_path()))


class ManagerReplaced(MarneTest):
    """A new manager taking over from the running one (openbox --replace)
    frames the windows again: they stay where they are."""

    def root_check(self):
        return read_property(self.display, "_NET_SUPPORTING_WM_CHECK")

    def test_the_start_window_stays_where_it_is_when_the_manager_is_replaced(self):
        if self.wm != "openbox":
            self.skipTest("openbox --replace")
        start = self.find("Marne Demo")
        client = self.geometry(start)
        before = self.frame(start)
        old = self.root_check()
        replacing = subprocess.Popen(["openbox", "--replace", "--sm-disable"], env=dict(
            self.display.env, HOME=self.manager.home, DBUS_SESSION_BUS_ADDRESS=self.manager.bus),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            self.until(lambda: self.root_check() not in (None, old), timeout=10, message="the new openbox")
            # The new manager's frame is read once it tells it: until then
            # (no _NET_SUPPORTED yet) a window reads as frameless.
            self.until(lambda: self.framed(start) and self.geometry(start) == client
                       and self.frame(start) == before, timeout=5,
                       message="the start window in its frame at %s" % (before,))
        finally:
            replacing.kill()
            replacing.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()