# SPDX-License-Identifier: GPL-3.0-or-later
"""The month calendar, its Stay on Top item (bare and under openbox), the date
picker and `marne --pick-date`, end to end."""

import os
import re
import signal
import subprocess
import time
import unittest

from Xlib import X, Xutil
import Xlib.display

import test_accessibility as a11y
import layouts
from harness import RUNNING, MarneTest, centre, px

# Start window buttons.
CALENDAR = centre(layouts.captioned("marne1", "Calendar"))
CALENDAR2 = centre(layouts.captioned("marne1", "Calendar2"))
TEXT1 = (px(layouts.rect("marne1", "Text1")[0]) + 20, px(layouts.rect("marne1", "Text1")[1]) + 20)
CALENDAR_CLIENT_HEIGHT = layouts.client_height("Calendar")  # twips, under the menu bar


class PickerFromTheStartWindow(MarneTest):
    def test_calendar2_shows_day_zero_and_page_down_turns_the_month(self):
        start = self.find("Marne Demo")
        self.click(start, *CALENDAR2)
        picker = self.find("December, 1899")
        self.until(lambda: self.focused() == picker, message="focus on the picker")
        self.keys("Next")
        self.assertEqual(self.find("January, 1900"), picker)


class MonthCalendar(MarneTest):
    def test_it_opens_beside_the_start_window(self):
        start = self.find("Marne Demo")
        self.click(start, *CALENDAR)
        cal = self.find("Calendar")
        if not self.places_as_asked():
            self.skipTest("the manager places every window it maps itself")
        sx, sy, _, _ = self.frame(start)
        cx, cy, cw, _ = self.frame(cal)
        self.assertEqual(cy, sy)
        self.assertAlmostEqual(cx + cw / 2, sx, delta=1)


class StayOnTop(a11y.AccessibilityTest):
    """Options > Stay on Top, chosen with Alt+O, S and with the mouse: the mark
    a screen reader reads on the item, and the calendar kept above the start
    window (under a window manager also its _NET_WM_STATE_ABOVE) while it is on."""

    def setUp(self):
        super().setUp()
        self.start = self.find("Marne Demo")
        self.click(self.start, *CALENDAR)
        self.cal = self.find("Calendar")
        self.menu_bar = self.geometry(self.cal)[3] - px(CALENDAR_CLIENT_HEIGHT)

    @staticmethod
    def item_checked(nodes):
        items = [n["checked"] for n in nodes if n["name"] == "Stay on Top"]
        return items[0] if len(items) == 1 else None

    @staticmethod
    def active(caption):
        def read(nodes):
            frames = [n["active"] for n in nodes if len(n["path"]) == 1 and n["name"] == caption]
            return frames[0] if len(frames) == 1 else None
        return read

    def bring_up(self, wid, caption):
        """Raised and focused, as a click on it would do; returns once marne
        has taken it as its active window."""
        if getattr(self, "wm", ""):
            self.x("xdotool", "windowactivate", "--sync", str(wid))
        else:
            self.x("xdotool", "windowraise", str(wid))
            self.x("xdotool", "windowfocus", "--sync", str(wid))
        self.read_until(self.active(caption), True, caption + " active")

    def shown(self):
        return set(self.x("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid), check=False).split())

    def choose_with_keys(self):
        self.bring_up(self.cal, "Calendar")
        self.keys("alt+o", "s")

    def choose_with_the_mouse(self):
        self.bring_up(self.cal, "Calendar")
        before = self.shown()
        self.click(self.cal, px(300), self.menu_bar // 2)  # "Options", the bar's first menu
        popup = []
        self.until(lambda: popup.extend(self.shown() - before) or popup, message="the Options menu")
        _, _, w, h = self.geometry(int(popup[0]))
        self.click(int(popup[0]), w // 2, h // 2)  # its only item

    def test_the_item_switches_on_and_off_with_keys_and_mouse(self):
        on = False
        for choose in [self.choose_with_keys] * 3 + [self.choose_with_the_mouse] * 3:
            on = not on
            choose()
            way = "%s, %s" % (choose.__name__, "on" if on else "off")
            self.assertEqual(self.read_until(self.item_checked, on, "the mark, " + way), on)
            if not self.honours_above():
                continue  # the README's i3 rule keeps it up instead
            if self.wm:
                self.until(lambda: ("_NET_WM_STATE_ABOVE" in (self.property(self.cal, "_NET_WM_STATE") or ""))
                           == on, message="_NET_WM_STATE_ABOVE, " + way)
            self.bring_up(self.start, "Marne Demo")
            if on:
                self.until(lambda: self.above(self.cal, self.start), message="the calendar kept above, " + way)
            else:
                self.assertTrue(self.above(self.start, self.cal), "the calendar kept above, " + way)


class Picker(MarneTest):
    """marne --pick-date on January 1994."""

    args = ["--pick-date", "1/31/1994"]

    def result(self):
        try:
            out, err = self.proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("marne did not exit")
        return self.proc.returncode, out, err

    def picker(self, caption="January, 1994"):
        wid = self.find(caption)
        self.until(lambda: self.focused() == wid, message="focus on the picker")
        return wid


class PickDate(Picker):
    def test_page_down_and_enter_print_the_last_day_of_february(self):
        wid = self.picker()
        self.keys("Next")
        self.assertEqual(self.find("February, 1994"), wid)
        self.keys("Return")
        rc, out, _ = self.result()
        self.assertEqual((rc, out), (0, "2/28/1994\n"))

    def test_escape_or_an_ending_signal_prints_nothing_and_exits_1(self):
        cancels = ("Escape", signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)
        for i, cancel in enumerate(cancels):
            with self.subTest(cancel=getattr(cancel, "name", cancel)):
                if i > 0:
                    self.relaunch()
                self.picker()
                self.keys("Next")
                self.find("February, 1994")
                if cancel == "Escape":
                    self.keys("Escape")
                else:
                    self.proc.send_signal(cancel)
                rc, out, _ = self.result()
                self.assertEqual((rc, out), (1, ""))


class PickDateFormat(PickDate):
    args = ["--pick-date", "1/31/1994", "--date-format", "%Y-%m-%d"]

    def test_page_down_and_enter_print_the_last_day_of_february(self):
        self.picker()
        self.keys("Next", "Return")
        rc, out, _ = self.result()
        self.assertEqual((rc, out), (0, "1994-02-28\n"))


class PickDateIso(PickDate):
    args = ["--pick-date", "1994-01-31"]


class PickDateRoundTrip(Picker):
    args = ["--pick-date", "1/31/1994", "--date-format", "%F"]

    def test_what_it_prints_starts_the_next_picker(self):
        self.picker()
        self.keys("Return")
        rc, out, _ = self.result()
        self.assertEqual((rc, out), (0, "1994-01-31\n"))
        self.proc = self.spawn("--pick-date", out.strip())
        self.picker()
        self.keys("Next", "Return")
        rc, out, _ = self.result()
        self.assertEqual((rc, out), (0, "2/28/1994\n"))


class PickDateTimeout(Picker):
    args = ["--pick-date", "1/31/1994", "--timeout", "1"]

    def test_the_picker_closes_unanswered_with_status_5(self):
        self.find("January, 1994")
        rc, out, err = self.result()
        self.assertEqual((rc, out, err), (5, "", ""))


class PickDateBeforeTheTimeout(PickDate):
    args = ["--pick-date", "1/31/1994", "--timeout", "600"]


class OwnerWindow(Picker):
    """A window of another X client, made before marne starts; --attach names it."""

    def services(self):
        self.xlib = Xlib.display.Display(self.display.name)
        screen = self.xlib.screen()
        self.owner = screen.root.create_window(300, 200, 600, 400, 0, screen.root_depth,
                                               background_pixel=screen.white_pixel,
                                               event_mask=X.StructureNotifyMask)
        self.owner.set_wm_name("Owner")
        # Fixed in size like the picker, so that a manager frames both alike.
        self.owner.set_wm_normal_hints(flags=Xutil.PPosition | Xutil.PSize | Xutil.PMinSize | Xutil.PMaxSize,
                                       x=300, y=200, width=600, height=400,
                                       min_width=600, min_height=400, max_width=600, max_height=400)
        self.owner.map()
        self.xlib.flush()
        deadline = time.monotonic() + 10
        while self.owner.get_attributes().map_state != X.IsViewable:
            if time.monotonic() > deadline:
                raise RuntimeError("the owner window was not mapped")
            time.sleep(0.02)
        return {}

    def tearDown(self):
        self.xlib.close()
        super().tearDown()


class PickDateAttached(OwnerWindow):
    @property
    def args(self):
        return ["--pick-date", "1/31/1994", "--attach", hex(self.owner.id)]

    def test_the_picker_is_transient_for_it_and_opens_centred_on_it(self):
        wid = self.picker()
        self.assertEqual(self.x("xprop", "-id", str(wid), "WM_TRANSIENT_FOR"),
                         "WM_TRANSIENT_FOR(WINDOW): window id # %s" % hex(self.owner.id))

        if self.wm == "i3":
            self.skipTest("i3 tiles the owner and puts a floating dialog where it likes")
        if self.weston():
            self.skipTest("weston does not map the picker where it asks to be, centred on its owner")

        def centre(wid):
            x, y, w, h = self.frame(wid)
            return x + w / 2, y + h / 2

        def centred():
            (px_, py_), (ox, oy) = centre(wid), centre(self.owner.id)
            return abs(px_ - ox) <= 1 and abs(py_ - oy) <= 1

        self.until(centred, message="the picker centred on its owner")
        self.keys("Return")
        rc, out, err = self.result()
        self.assertEqual((rc, out, err), (0, "1/31/1994\n", ""))


class PickDateAttachedByDecimalId(PickDateAttached):
    """As xdotool prints it."""

    @property
    def args(self):
        return ["--pick-date", "1/31/1994", "--attach", str(self.owner.id)]


class PickDateAttachedToNoWindow(OwnerWindow):
    """An id that names no window (here one just destroyed) is ignored."""

    def gone(self):
        self.owner.destroy()
        self.xlib.sync()
        return str(self.owner.id)

    @property
    def args(self):
        if not hasattr(self, "missing"):
            self.missing = self.gone()
        return ["--pick-date", "1/31/1994", "--attach", self.missing]

    def test_it_is_ignored_with_a_warning_and_the_picker_works(self):
        wid = self.picker()
        # A dialog with no owner is transient for its own program's group (Qt's
        # client leader), never for the id given.
        transient = re.search(r"window id # (0x[0-9a-f]+)", self.property(wid, "WM_TRANSIENT_FOR") or "")
        self.assertFalse(transient and int(transient.group(1), 16) == int(self.missing, 0))
        self.keys("Next", "Return")
        rc, out, err = self.result()
        self.assertEqual((rc, out, err), (0, "2/28/1994\n", "marne: --attach: no window %s; ignored\n" % self.missing))


class PickDateAttachedToAPixmap(PickDateAttachedToNoWindow):
    """A pixmap is drawable, but no window."""

    def gone(self):
        pixmap = self.owner.create_pixmap(8, 8, self.xlib.screen().root_depth)
        self.xlib.sync()
        return "0x%X" % pixmap.id


class PickDateLongFormat(Picker):
    args = ["--pick-date", "1/31/1994", "--date-format", "%A" * 43691]

    def test_a_long_date_is_printed_whole(self):
        self.picker()
        self.keys("Return")
        rc, out, _ = self.result()
        self.assertEqual((rc, len(out), out), (0, 262147, "Monday" * 43691 + "\n"))


class PickDateTimeZone(Picker):
    args = ["--pick-date", "7/4/2020", "--date-format", "%F %T %Z %z %s"]
    environment = {"TZ": "America/New_York"}

    def test_the_time_fields_are_local_midnight_as_date_gives_them(self):
        self.picker("July, 2020")
        self.keys("Return")
        rc, out, _ = self.result()
        expected = subprocess.run(["date", "-d", "2020-07-04", "+%F %T %Z %z %s"], env=dict(os.environ, **self.environment),
                                  capture_output=True, text=True, check=True).stdout
        self.assertEqual((rc, out), (0, expected))


class PickDateInAStandardOffsetGap(Picker):
    """Nepal moved from +0530 to +0545 at midnight: 1 Jan 1986 began at 00:15."""

    args = ["--pick-date", "1986-01-01", "--date-format", "%F %T %z %s"]
    environment = {"TZ": "Asia/Kathmandu"}

    def test_the_day_starts_when_the_new_offset_does(self):
        self.picker("January, 1986")
        self.keys("Return")
        rc, out, _ = self.result()
        self.assertEqual((rc, out), (0, "1986-01-01 00:15:00 +0545 504901800\n"))


class PickDateToAFullDisk(Picker):
    reason = "No space left on device"

    def output(self):
        return open("/dev/full", "w")

    def setUp(self):
        with self.output() as out:
            self.stdout = out
            super().setUp()

    def test_a_date_not_written_is_an_error(self):
        self.picker()
        self.keys("Return")
        rc, _, err = self.result()
        self.assertEqual((rc, err), (4, "marne: cannot write the date: %s\n" % self.reason))


class PickDateToAClosedPipe(PickDateToAFullDisk):
    reason = "Broken pipe"

    def output(self):
        r, w = os.pipe()
        os.close(r)
        return os.fdopen(w, "w")


class PickDateLosesTheDisplay(Picker):
    def test_the_display_going_away_is_no_cancel(self):
        if self.wm == RUNNING:
            self.skipTest("a running compositor's display stays for the next tests")
        self.picker()
        self.display.close()
        rc, out, err = self.result()
        self.assertEqual((rc, out, err), (3, "", "marne: lost the connection to display '%s'\n" % self.display.name))


class PickDateRefusesANonDate(MarneTest):
    args = ["--pick-date", "2/30/1994"]

    def test_exit_2_with_one_line(self):
        rc = self.wait_exit()
        self.assertEqual(rc, 2)
        self.assertEqual(self.proc.stdout.read(), "")
        self.assertEqual(self.proc.stderr.read(), "marne: not a date: '2/30/1994'\n")


if __name__ == "__main__":
    unittest.main()
