"""The month calendar, the date picker and `marne --pick-date`, end to end."""

import signal
import unittest

from harness import MarneTest, px

# Start window buttons (the frame Demo is at 0, 0).
CALENDAR = (px(780 + 1035 / 2), px(2520 + 375 / 2))
CALENDAR2 = (px(780 + 1035 / 2), px(2880 + 375 / 2))
TEXT1 = (px(2820) + 20, px(360) + 20)


class PickerFromTheStartWindow(MarneTest):
    def test_calendar2_shows_day_zero_and_page_down_turns_the_month(self):
        start = self.find("Marne Demo")
        self.click(start, *CALENDAR2)
        picker = self.find("December, 1899")
        self.until(lambda: int(self.x("xdotool", "getwindowfocus")) == picker, message="focus on the picker")
        self.keys("Next")
        self.assertEqual(self.find("January, 1900"), picker)


class MonthCalendar(MarneTest):
    def stacked_above(self, upper, lower):
        order = self.stacking()
        return order.index(upper) > order.index(lower)

    def test_it_opens_beside_the_start_window_and_stay_on_top_keeps_it_above(self):
        start = self.find("Marne Demo")
        self.click(start, *CALENDAR)
        cal = self.find("Calendar")
        sx, sy, _, _ = self.geometry(start)
        cx, cy, cw, _ = self.geometry(cal)
        self.assertEqual(cy, sy)
        self.assertAlmostEqual(cx + cw / 2, sx, delta=1)

        def toggle_stay_on_top():
            self.click(cal, px(1500), px(300))  # on the year label
            self.x("xdotool", "windowfocus", str(cal))
            self.until(lambda: int(self.x("xdotool", "getwindowfocus")) == cal, message="focus on the calendar")
            self.keys("alt+o", "s")

        def bring_up_start():
            # What a window manager does when the start window is clicked.
            self.x("xdotool", "windowraise", str(start))
            self.x("xdotool", "windowfocus", str(start))
            self.until(lambda: int(self.x("xdotool", "getwindowfocus")) == start, message="focus on the start window")

        bring_up_start()
        self.until(lambda: self.stacked_above(start, cal), message="start window above the calendar")
        toggle_stay_on_top()
        bring_up_start()
        self.until(lambda: self.stacked_above(cal, start), message="calendar kept above")
        toggle_stay_on_top()
        # A window kept on top would come back above at every activation.
        self.until(lambda: bring_up_start() or self.stacked_above(start, cal),
                   message="start window above the calendar again")


class PickDate(MarneTest):
    args = ["--pick-date", "1/31/1994"]

    def result(self):
        rc = self.wait_exit()
        return rc, self.proc.stdout.read(), self.proc.stderr.read()

    def picker(self):
        wid = self.find("January, 1994")
        self.until(lambda: int(self.x("xdotool", "getwindowfocus")) == wid, message="focus on the picker")
        return wid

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


class PickDateRefusesANonDate(MarneTest):
    args = ["--pick-date", "2/30/1994"]

    def test_exit_2_with_one_line(self):
        rc = self.wait_exit()
        self.assertEqual(rc, 2)
        self.assertEqual(self.proc.stdout.read(), "")
        self.assertEqual(self.proc.stderr.read(), "marne: not a date: 2/30/1994\n")


if __name__ == "__main__":
    unittest.main()
