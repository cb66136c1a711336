# SPDX-License-Identifier: GPL-3.0-or-later
"""Marne read as a screen reader reads it: a private D-Bus session with the
AT-SPI bus and registry (at-spi2-core) on the test's own display, marne with
Qt's AT-SPI bridge switched on, and an AT-SPI client (atspi_client.py, in the
system interpreter that has pyatspi) that reads every element's name, the
calculator's display, the clock's line and the date picker's title and cells,
hears what the display, the picked day and the trace's lines announce, and presses the picker's
strip buttons."""

import datetime
import json
import os
import queue
import re
import signal
import subprocess
import threading
import time
import unittest

import layouts
from harness import MarneTest, centre, px

SYSTEM_PYTHON = "/usr/bin/python3"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_client.py")
BUS_TIMEOUT = 15.0  # seconds for the buses to come up; a limit, not a measurement
READ_TIMEOUT = 20.0

# The start window's Calculator button; the calculator's keys (twips rectangles).
CALCULATOR_BUTTON = layouts.captioned("marne1", "Calculator")
CALCULATOR = "Drag and Drop Calculator"
CALCULATOR_CLIENT_HEIGHT = layouts.client_height("Calculator")
KEYS = {key: layouts.captioned("Calculator", key) for key in ("1", "2", "+", "=")}
TRACE_BUTTON = layouts.captioned("Calculator", "Trace")


def missing_pieces():
    """What of the AT-SPI stack this machine lacks; empty when it has it all."""
    missing = []
    for tool in (BUS_LAUNCHER, "/usr/bin/dbus-daemon", "/usr/bin/dbus-send", SYSTEM_PYTHON):
        if not os.access(tool, os.X_OK):
            missing.append(tool)
    if os.access(SYSTEM_PYTHON, os.X_OK):
        r = subprocess.run([SYSTEM_PYTHON, "-c", "import pyatspi"], capture_output=True, timeout=30)
        if r.returncode != 0:
            missing.append("pyatspi for " + SYSTEM_PYTHON)
    return missing


class AccessibilityTest(MarneTest):
    """Each test: its display, its session bus, its AT-SPI bus and registry."""

    @classmethod
    def setUpClass(cls):
        missing = missing_pieces()
        if missing:
            raise unittest.SkipTest("AT-SPI pieces missing (scripts/install-deps installs them): "
                                    + ", ".join(missing))

    def services(self):
        try:
            return self.start_buses()
        except BaseException:
            self.stop_buses()
            raise

    def start_buses(self):
        self.groups = []
        # The session bus, as dbus-run-session starts it: its address on stdout.
        self.session = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        self.groups.append(self.session)
        address = self.read_line(self.session, "the session bus address")
        self.bus_env = dict(self.display.env, DBUS_SESSION_BUS_ADDRESS=address)
        self.bus_env.pop("AT_SPI_BUS_ADDRESS", None)
        # The accessibility bus; the registry is started on it when first asked.
        self.launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=self.bus_env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
        self.groups.append(self.launcher)
        deadline = time.monotonic() + BUS_TIMEOUT
        while True:
            r = subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                               env=self.bus_env, capture_output=True, text=True, timeout=30)
            if r.returncode == 0 and "unix:" in r.stdout:
                break
            if self.launcher.poll() is not None:
                raise RuntimeError("at-spi-bus-launcher exited with %s" % self.launcher.returncode)
            if time.monotonic() > deadline:
                raise RuntimeError("the accessibility bus did not come up: " + r.stderr.strip())
            time.sleep(0.05)
        return {"DBUS_SESSION_BUS_ADDRESS": address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    @staticmethod
    def read_line(proc, what):
        line = proc.stdout.readline().strip()
        if not line:
            raise RuntimeError("no %s" % what)
        return line

    def stop_buses(self):
        # Each bus with what it started (the accessibility bus daemon, the
        # registry) in the process group made for it.
        for proc in reversed(getattr(self, "groups", [])):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait(timeout=10)
            if proc.stdout:
                proc.stdout.close()
        self.groups = []

    def tearDown(self):
        super().tearDown()
        self.stop_buses()

    # --- the client -----------------------------------------------------------

    def client(self, *args):
        return subprocess.run([SYSTEM_PYTHON, CLIENT, *args], env=self.bus_env,
                              capture_output=True, text=True, timeout=60)

    def tree(self):
        """marne's accessible elements, or None while it is not registered."""
        r = self.client("dump", "marne")
        if r.returncode == 3:
            return None
        self.assertEqual(r.returncode, 0, r.stderr)
        return [json.loads(line) for line in r.stdout.splitlines()]

    def read_until(self, select, expected=None, message="element", wanted=None, timeout=READ_TIMEOUT):
        """Polls the tree until select(tree) gives a value that is wanted (by
        default one that is not None, equal to expected when given); returns it."""
        if wanted is None:
            wanted = lambda seen: seen is not None and (expected is None or seen == expected)
        deadline = time.monotonic() + timeout
        seen = None
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self.fail("marne exited with %s" % self.proc.returncode)
            nodes = self.tree()
            if nodes is not None:
                seen = select(nodes)
                if wanted(seen):
                    return seen
            time.sleep(0.1)
        self.fail("timed out reading %s: last read %r, wanted %r" % (message, seen, expected))

    def press(self, name):
        r = self.client("press", "marne", name)
        self.assertEqual(r.returncode, 0, r.stderr)

    def listen(self, *types):
        """Starts hearing marne's events of those types; returns once the
        listener is registered. heard() reads what came."""
        self.listener = subprocess.Popen([SYSTEM_PYTHON, CLIENT, "listen", "marne", str(4 * READ_TIMEOUT), *types],
                                         env=self.bus_env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                         text=True, start_new_session=True)
        self.groups.append(self.listener)
        self.assertEqual(self.read_line(self.listener, "the listener"), "listening")
        self.events = queue.Queue()

        def read():
            for line in self.listener.stdout:
                self.events.put(json.loads(line))
        threading.Thread(target=read, daemon=True).start()

    def heard(self, wanted, message):
        """Events until one satisfies wanted (a predicate on its JSON); all of
        them up to it."""
        events = []
        deadline = time.monotonic() + READ_TIMEOUT
        while time.monotonic() < deadline:
            try:
                events.append(self.events.get(timeout=0.1))
            except queue.Empty:
                continue
            if wanted(events[-1]):
                return events
        self.fail("never heard %s; heard %r" % (message, events))

    @staticmethod
    def window(nodes, name):
        """The nodes inside the top-level window called name."""
        for n in nodes:
            if len(n["path"]) == 1 and n["name"] == name and n["showing"]:
                return [m for m in nodes if m["path"][:1] == n["path"]]
        return None


class CalculatorDisplay(AccessibilityTest):
    def setUp(self):
        super().setUp()
        start = self.find("Marne Demo")
        self.click(start, *centre(CALCULATOR_BUTTON))
        self.calc = self.find(CALCULATOR)
        self.menu = self.geometry(self.calc)[3] - px(CALCULATOR_CLIENT_HEIGHT)

    def readout(self, nodes):
        window = self.window(nodes, CALCULATOR)
        if window is None:
            return None
        labels = [n["name"] for n in window if n["role"] == "label" and n["showing"]]
        return labels[0] if len(labels) == 1 else None

    def test_the_display_reads_the_result_of_the_keys(self):
        self.assertEqual(self.read_until(self.readout, "0.", "the display"), "0.")
        for key in "1 + 2 =".split():
            x, y = centre(KEYS[key])
            self.click(self.calc, x, y + self.menu)
        self.assertEqual(self.read_until(self.readout, "3", "the display"), "3")

    def test_the_trace_reads_its_lines_and_tells_each_line_selected(self):
        def trace(nodes):
            window = self.window(nodes, CALCULATOR)
            lists = [n for n in window or [] if n["role"] == "list" and n["name"] == "Trace"]
            if not lists or not lists[0]["showing"]:
                return None
            path = lists[0]["path"]
            return [(n["name"], n["selected"]) for n in window
                    if n["path"][:-1] == path and n["role"] == "list item"]
        self.assertEqual(self.read_until(self.readout, "0.", "the display"), "0.")
        x, y = centre(TRACE_BUTTON)
        self.click(self.calc, x, y + self.menu)
        for key in "1 + 2 =".split():
            x, y = centre(KEYS[key])
            self.click(self.calc, x, y + self.menu)
        lines = [("1.", False), ("+", False), ("2.", False), ("=", False), ("3", True)]
        self.assertEqual(self.read_until(trace, lines, "the trace"), lines)
        # Each line the calculator selects is told as selected, as the user hears it.
        self.listen("object:state-changed:selected")
        for key in "+ 2 =".split():
            x, y = centre(KEYS[key])
            self.click(self.calc, x, y + self.menu)

        def is_selected(event):
            return (event["type"] == "object:state-changed:selected" and
                    event["role"] == "list item" and event["detail1"] == 1)
        told = self.heard(lambda e: is_selected(e) and e["name"] == "5", "the last line selected")
        selected = [e["name"] for e in told if is_selected(e)]
        self.assertEqual(selected, ["+", "5"])

    def test_the_keys_and_lists_have_names(self):
        def names(nodes):
            window = self.window(nodes, CALCULATOR)
            return None if window is None else {(n["role"], n["name"]) for n in window}
        found = self.read_until(names, message="the calculator's elements")
        for element in [("push button", "1"), ("push button", "+"), ("push button", "Copy"),
                        ("list", "Memory"), ("list", "Trace")]:
            self.assertIn(element, found)


    def test_the_display_announces_each_new_value(self):
        self.read_until(self.readout, "0.", "the display")
        self.listen("object:property-change:accessible-name")
        for key in "1 2".split():
            x, y = centre(KEYS[key])
            self.click(self.calc, x, y + self.menu)
        events = self.heard(lambda e: e["role"] == "label" and e["name"] == "12.", "the display's 12.")
        self.assertIn("1.", [e["name"] for e in events if e["role"] == "label"])


# Layout names a screen reader must never say.
INTERNAL_NAMES = {"Text1", "Picture1", "Label1", "List1", "List2", "Readout", "CMB_Back", "CMB_Fore",
                  "CMB_Font", "CMB_Size", "CMB_AMPM", "TXT_Alarm", "TXT_Message", "YearScroll",
                  "MonthScroll", "MonthValue", "Mnth", "Zorv3d1", "lblDay", "Image1", "Line1"}
CLOCK_BUTTON = (1920, 2520, 1095, 375)
CALENDAR_BUTTON = (780, 2520, 1035, 375)


class Names(AccessibilityTest):
    def test_every_element_has_a_human_name(self):
        start = self.find("Marne Demo")
        # In this order, so that no window opened covers the next button.
        for button, caption in ((CALENDAR_BUTTON, "Calendar"), (CLOCK_BUTTON, "Clock Setup"),
                                (CALCULATOR_BUTTON, CALCULATOR)):
            self.click(start, *centre(button))
            self.find(caption)

        def all_windows(nodes):
            shown = {n["name"] for n in nodes if len(n["path"]) == 1 and n["showing"]}
            wanted = {"Marne Demo", CALCULATOR, "Clock Setup", "Calendar"}
            return nodes if wanted <= shown else None
        nodes = self.read_until(all_windows, message="the four windows")
        names = {n["name"] for n in nodes}
        self.assertFalse(names & INTERNAL_NAMES, sorted(names & INTERNAL_NAMES))
        found = {(n["role"], n["name"]) for n in nodes}
        for element in [("text", "Help text"), ("combo box", "Background colour"),
                        ("combo box", "Text colour"), ("combo box", "Font"), ("combo box", "Font size"),
                        ("scroll bar", "Year"), ("list", "Memory"), ("label", "0.")]:
            self.assertIn(element, found)
        # Qt's bridge drops "checkable": the item reads as a check box, off.
        stay = [n for n in nodes if n["name"] == "Stay on Top"]
        self.assertEqual([(n["role"], n["checked"]) for n in stay], [("check box", False)], stay)


class ClockLine(AccessibilityTest):
    args = ["--clock"]

    def line(self, nodes):
        window = self.window(nodes, "Clock")
        if window is None:
            return None
        surfaces = [n["name"] for n in window if len(n["path"]) == 2 and n["name"]]
        return surfaces[0] if surfaces else None

    def test_the_clock_reads_its_line(self):
        line = self.read_until(self.line, message="the clock line")
        # Time on and free resources on by default: "9:05 PM - 88%".
        match = re.fullmatch(r"(\d{1,2}:\d\d [AP]M) - \d{2,3}%", line)
        self.assertIsNotNone(match, line)
        now = datetime.datetime.now()
        shown = {(now - datetime.timedelta(minutes=m)).strftime("%I:%M %p").lstrip("0") for m in (0, 1, 2)}
        self.assertIn(match.group(1), shown)


class PickerTitleAndStrip(AccessibilityTest):
    args = ["--pick-date", "1/31/1994"]

    def title(self, nodes):
        frames = [n["name"] for n in nodes if len(n["path"]) == 1 and n["role"] == "frame" and n["showing"]]
        return frames[0] if len(frames) == 1 else None

    def test_title_cells_and_strip_buttons(self):
        self.assertEqual(self.read_until(self.title, "January, 1994", "the picker's title"), "January, 1994")
        nodes = self.window(self.tree(), "January, 1994")
        cells = {n["name"] for n in nodes if n["role"] == "label" and n["showing"]}
        self.assertIn("Monday, 31 January 1994", cells)
        self.assertIn("Saturday, 1 January 1994", cells)
        buttons = [n["name"] for n in nodes if n["role"] == "push button" and "Press" in n["actions"]]
        self.assertEqual(buttons[:5], ["Previous year", "Previous month", "Today", "Next month", "Next year"])

        self.press("Next year")
        self.assertEqual(self.read_until(self.title, "January, 1995", "the title after Next year"), "January, 1995")
        self.press("Previous month")
        self.assertEqual(self.read_until(self.title, "December, 1994", "the title after Previous month"),
                         "December, 1994")
        self.press("ok")
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.proc.stdout.read(), "12/31/1994\n")

    @staticmethod
    def picked(nodes):
        cells = [n["name"] for n in nodes if n["role"] == "label" and n["selected"]]
        return cells[0] if len(cells) == 1 else None

    def test_the_picked_day_is_the_focused_selected_cell_and_says_each_move(self):
        self.read_until(self.title, "January, 1994", "the picker's title")
        self.assertEqual(self.read_until(self.picked, message="the picked day"), "Monday, 31 January 1994")
        cell = [n for n in self.tree() if n["name"] == "Monday, 31 January 1994"][0]
        self.assertTrue(cell["focused"])
        picker = self.find("January, 1994")
        self.x("xdotool", "windowfocus", "--sync", str(picker))
        # Names too, as a screen reader listens: the client's cache of names
        # is kept by those events.
        self.listen("focus:", "object:state-changed:focused", "object:property-change:accessible-name")
        # The last one lands on the same cell as the one before: a new day is
        # announced all the same.
        for key, day in (("Left", "Sunday, 30 January 1994"), ("Down", "Sunday, 6 February 1994"),
                         ("Page_Down", "Sunday, 6 March 1994")):
            self.keys(key)
            events = self.heard(lambda e: e["type"].startswith("focus") and e["name"] == day, "focus on " + day)
            self.assertTrue(any(e["type"] == "object:state-changed:focused" and e["detail1"] == 1
                                and e["name"] == day and e["selected"] for e in events), events)
            self.assertEqual(self.read_until(self.picked, day, "the picked day"), day)


if __name__ == "__main__":
    unittest.main()
