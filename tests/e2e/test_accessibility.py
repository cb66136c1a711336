# SPDX-License-Identifier: GPL-3.0-or-later
"""Marne read as a screen reader reads it: a private D-Bus session with the
AT-SPI bus and registry (at-spi2-core) on the test's own display, marne with
Qt's AT-SPI bridge switched on, and an AT-SPI client (atspi_client.py, in the
system interpreter that has pyatspi) that reads the calculator's display and
trace, the clock's line and the date picker's title and cells, presses the
picker's strip buttons and listens to what the trace tells of its lines."""

import datetime
import json
import os
import re
import signal
import subprocess
import time
import unittest

from harness import MarneTest, centre, px

SYSTEM_PYTHON = "/usr/bin/python3"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_client.py")
BUS_TIMEOUT = 15.0  # seconds for the buses to come up; a limit, not a measurement
READ_TIMEOUT = 20.0
LISTEN_SECONDS = 4.0  # how long a listener hears the calculator's keys; a limit, not a measurement

# The start window's Calculator button; the calculator's keys (twips rectangles).
CALCULATOR_BUTTON = (3660, 2640, 1095, 375)
CALCULATOR = "Drag and Drop Calculator"
CALCULATOR_CLIENT_HEIGHT = 3390
KEYS = {"1": (240, 1680, 495, 495), "2": (720, 1680, 495, 495),
        "+": (2040, 1680, 495, 495), "=": (1920, 2280, 615, 375)}
TRACE_BUTTON = (4860, 0, 555, 195)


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

    def read_until(self, select, expected=None, message="element"):
        """Polls the tree until select(tree) gives a value (equal to expected,
        when given); returns it."""
        deadline = time.monotonic() + READ_TIMEOUT
        seen = None
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                self.fail("marne exited with %s" % self.proc.returncode)
            nodes = self.tree()
            if nodes is not None:
                seen = select(nodes)
                if seen is not None and (expected is None or seen == expected):
                    return seen
            time.sleep(0.1)
        self.fail("timed out reading %s: last read %r, wanted %r" % (message, seen, expected))

    def press(self, name):
        r = self.client("press", "marne", name)
        self.assertEqual(r.returncode, 0, r.stderr)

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
        listener = subprocess.Popen([SYSTEM_PYTHON, CLIENT, "listen", str(LISTEN_SECONDS)],
                                    env=self.bus_env, stdout=subprocess.PIPE, text=True)
        self.assertEqual(json.loads(listener.stdout.readline())["type"], "listening")
        for key in "+ 2 =".split():
            x, y = centre(KEYS[key])
            self.click(self.calc, x, y + self.menu)
        told = [json.loads(line) for line in listener.stdout]
        self.assertEqual(listener.wait(timeout=60), 0)
        listener.stdout.close()
        selected = [e["name"] for e in told if e["type"] == "object:state-changed:selected"
                    and e["role"] == "list item" and e["detail1"] == 1]
        self.assertEqual(selected, ["+", "5"])

    def test_the_keys_and_lists_have_names(self):
        def names(nodes):
            window = self.window(nodes, CALCULATOR)
            return None if window is None else {(n["role"], n["name"]) for n in window}
        found = self.read_until(names, message="the calculator's elements")
        for element in [("push button", "1"), ("push button", "+"), ("push button", "Copy"),
                        ("list", "Memory"), ("list", "Trace")]:
            self.assertIn(element, found)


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
        cells = {n["name"]: n["description"] for n in nodes if n["role"] == "label" and n["showing"]}
        self.assertEqual(cells.get("31"), "Monday, 31 January 1994")
        self.assertEqual(cells.get("1"), "Saturday, 1 January 1994")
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


if __name__ == "__main__":
    unittest.main()
