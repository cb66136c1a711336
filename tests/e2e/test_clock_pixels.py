# SPDX-License-Identifier: GPL-3.0-or-later
"""What the strip shows on the X server after ticks that change its free
figure, and bring back figures it showed before, is what a clock that paints
the same line afresh shows. Each clock runs in a private mount namespace
whose /proc/meminfo is a bind mount of a file the test writes; the
machine's own is never touched."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, MarneTest, bind_refusal, end_process

TICK = 2.0  # seconds between the clock's redraws
# The free figures the strip goes through, a tick each: back and forth, as
# on a busy machine, the last change one it made before.
FIGURES = [42, 43, 42, 51, 42, 43, 42, 43]
SCRIPT = 'mount --bind "$1" /proc/meminfo && exec "$0" --clock'


def namespace_refusal():
    """Why /proc/meminfo cannot be bound over here; None when it can."""
    with tempfile.NamedTemporaryFile("w", suffix=".meminfo") as f:
        f.write("MemTotal: 100 kB\n")
        f.flush()
        return bind_refusal(f.name, "/proc/meminfo")


class ClockPixels(MarneTest):
    @classmethod
    def setUpClass(cls):
        refused = namespace_refusal()
        if refused:
            raise unittest.SkipTest("no private mount namespace (unshare --mount needs root "
                                    "or CAP_SYS_ADMIN): " + refused)

    def setUp(self):
        self.meminfo = tempfile.NamedTemporaryFile("w", suffix=".meminfo", delete=False).name
        self.addCleanup(os.unlink, self.meminfo)
        self.show_free(FIGURES[0])
        self.others = []
        super().setUp()

    def show_free(self, percent):
        """The file behind /proc/meminfo, written in place: a bind mount holds the inode."""
        with open(self.meminfo, "w") as f:
            f.write("MemTotal:       10000000 kB\nMemFree:         1000000 kB\n"
                    "MemAvailable:   %8d kB\n" % (percent * 100000 + 50000))

    def clock(self, config):
        return subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                                 SCRIPT, BINARY, self.meminfo],
                                env=dict(self.env, MARNE_CONFIG_DIR=config),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def launch(self):
        self.proc = self.clock(self.config)

    def tearDown(self):
        if self.shots:
            self.shots.close()
        self.end_others()
        super().tearDown()

    def end_others(self):
        for p in self.others:
            end_process(p)
        self.others = []

    def strip_of(self, proc):
        out = self.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid), "--name", "^Clock$",
                     check=False)
        return int(out.split()[0]) if out.split() else None

    def contents(self, wid):
        """The window's pixels as the X server holds them, or None."""
        from Xlib import X, error
        import Xlib.display
        if self.shots is None:
            self.shots = Xlib.display.Display(self.display.name)
        try:
            window = self.shots.create_resource_object("window", wid)
            g = window.get_geometry()
            return g.width, g.height, window.get_image(0, 0, g.width, g.height, X.ZPixmap,
                                                       0xFFFFFF).data
        except error.XError:
            return None

    shots = None

    def test_a_strip_that_brings_figures_back_shows_what_a_fresh_strip_shows(self):
        deadline = time.monotonic() + 10
        while self.strip_of(self.proc) is None:
            self.assertLess(time.monotonic(), deadline, "no strip")
            time.sleep(0.05)
        strip = self.strip_of(self.proc)
        self.until(lambda: self.contents(strip) is not None, message="the strip's pixels")
        for percent in FIGURES[1:]:
            # Each figure in turn, once the strip has shown the one before.
            before = self.contents(strip)
            self.show_free(percent)
            self.until(lambda: self.contents(strip) != before, timeout=3 * TICK,
                       message="the strip to show %d%%" % percent)
        # A second clock, of a folder of its own, away from the first, paints
        # the same line from nothing.
        fresh_config = tempfile.mkdtemp(prefix="marne-e2e-", dir=self.config)
        with open(os.path.join(fresh_config, "CLOCK.INI"), "w") as f:
            f.write("[Position]\nTop=7500\nLeft=1500\n")
        fresh = self.clock(fresh_config)
        self.others.append(fresh)
        deadline = time.monotonic() + 10
        while self.strip_of(fresh) is None:
            self.assertLess(time.monotonic(), deadline, "no second strip")
            time.sleep(0.05)
        fresh_strip = self.strip_of(fresh)
        self.assertNotEqual(fresh_strip, strip)
        # Both show the last figure within a tick; a minute that turns in
        # between is shown by both a tick later.
        self.until(lambda: self.same(strip, fresh_strip), timeout=3 * TICK,
                   message="the strip to show what a fresh strip shows")
        # Exposed, the strip is drawn again from what Qt keeps of it.
        print("before expose same:", self.same(strip, fresh_strip)); self.expose(strip); print("after:", self.same(strip, fresh_strip)); print(self.proc.stderr.read1(100000) if False else "")
        self.until(lambda: self.same(strip, fresh_strip), timeout=3 * TICK,
                   message="the strip shown again to show what a fresh strip shows")

    def same(self, strip, fresh_strip):
        mine = self.contents(strip)
        return mine is not None and mine == self.contents(fresh_strip)

    def expose(self, wid):
        """Asks the server to tell the strip its whole window is to be drawn
        again (the server keeps a covered window's pixels itself)."""
        import Xlib.display
        other = Xlib.display.Display(self.display.name)
        try:
            other.create_resource_object("window", wid).clear_area(exposures=True)
            other.sync()
        finally:
            other.close()
        time.sleep(0.3)

if __name__ == "__main__":
    unittest.main()
