# SPDX-License-Identifier: GPL-3.0-or-later
"""One desk clock per settings folder, end to end: clocks started at once, a
clock killed with SIGKILL and followed by a new one, and the start window's
Clock button while `marne --clock` runs. The running clock is told apart by
the window list, its process id and CLOCK.INI's bytes; that it came forward,
by its strip flashing (pixels read back from the X server) and by the
stacking order."""

import os
import signal
import subprocess
import unittest

import layouts
from harness import MarneTest, centre, end_process

CLOCK = centre(layouts.captioned("marne1", "Clock"))  # the start window's Clock button
NAVY = (0, 0, 128)
GREY = (192, 192, 192)  # the strip's background without CLOCK.INI
STORED = b"[Position]\r\nTop=1500\r\nLeft=3000\r\n[Colour]\r\nBackground=8388608\r\n; kept as it is\r\n"


class OneClock(MarneTest):
    args = ["--clock"]

    def setUp(self):
        super().setUp()
        self.others = []

    def tearDown(self):
        for p in self.others:
            end_process(p)
        super().tearDown()

    def start(self, *args):
        """Another marne on the same display and settings folder."""
        p = self.spawn(*args)
        self.others.append(p)
        return p

    def store(self):
        with open(self.ini_path(), "wb") as f:
            f.write(STORED)
        return self.ini_state()

    def ini_state(self):
        st = os.stat(self.ini_path())
        with open(self.ini_path(), "rb") as f:
            return f.read(), st.st_ino, st.st_mtime_ns

    def strips(self):
        return self.marne_windows("Clock")

    def one_strip(self):
        self.until(lambda: len(self.strips()) == 1, timeout=10, message="a clock strip")
        return self.strips()[0]

    def owner(self, wid):
        """The process id of the window's client; None once it is gone."""
        out = self.x("xdotool", "getwindowpid", str(wid), check=False)
        return int(out) if out.isdigit() else None

    def exits(self, p, timeout=10.0):
        try:
            return p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail("marne %s did not exit: %s" % (p.args[1:], self.strips()))

    def corner(self, wid):
        """(r, g, b) of the window's pixel at 1, 1; None while it cannot be read."""
        return self.pixel(wid, 1, 1)

    def flashes(self, wid, background, timeout=10.0):
        """Waits until the strip shows its background inverted, then until it
        is back to its background."""
        inverted = tuple(255 - c for c in background)
        self.until(lambda: self.corner(wid) == inverted, timeout=timeout, message="the strip to flash")
        self.until(lambda: self.corner(wid) == background, timeout=timeout, message="the flash to end")

    def test_clocks_started_at_once_leave_one_strip_that_comes_forward(self):
        before = self.store()
        second = self.start("--clock")
        both = [self.proc, second]
        self.until(lambda: any(p.poll() is not None for p in both), timeout=20, message="one clock to give way")
        gave_way = [p for p in both if p.poll() is not None]
        self.assertEqual(len(gave_way), 1, "both clocks ended")
        self.assertEqual(gave_way[0].returncode, 0, gave_way[0].stderr.read())
        running = next(p for p in both if p is not gave_way[0])

        strip = self.one_strip()
        self.assertEqual(self.owner(strip), running.pid)
        self.flashes(strip, NAVY)
        self.assertEqual(self.strips(), [strip])
        self.assertIsNone(running.poll(), "the running clock went")
        self.assertEqual(self.ini_state(), before, "CLOCK.INI touched")

    def test_a_clock_killed_with_sigkill_leaves_the_folder_to_the_next(self):
        self.one_strip()
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=10)

        after = self.start("--clock")
        # Window ids of a client that is gone are given out again: tell the
        # strips apart by their process.
        self.until(lambda: [self.owner(w) for w in self.strips()] == [after.pid], message="the next clock's strip")
        strip = self.one_strip()
        self.assertIsNone(after.poll())

        # The new clock holds the folder now: one more gives way to it.
        again = self.start("--clock")
        self.flashes(strip, GREY)
        self.assertEqual(self.exits(again), 0, again.stderr.read())
        self.assertEqual(self.strips(), [strip])
        self.assertIsNone(after.poll(), "the running clock went")

    def test_the_start_windows_clock_tells_of_the_running_clock_and_brings_it_forward(self):
        strip = self.one_strip()
        before = self.store()
        started = self.start()
        start = self.find("Marne Demo")
        self.find("About")
        raised = self.above(strip, start)

        self.click(start, *CLOCK)
        self.flashes(strip, GREY)
        box = self.find("Marne Calc")
        if not raised:
            self.assertTrue(self.above(strip, start), "the running clock was not raised")
        self.x("xdotool", "windowfocus", "--sync", str(box))
        self.keys("Return")
        self.until(lambda: not self.visible("Marne Calc"), message="the message box to close")

        # A search that runs while the message box is destroyed can come back
        # empty: wait for the end state instead of reading it once.
        self.until(lambda: self.strips() == [strip], message="the one strip, still shown")
        self.assertFalse(self.visible("Clock Setup"))
        self.assertIsNone(started.poll(), "the start window went")
        self.assertIsNone(self.proc.poll(), "the running clock went")
        self.assertEqual(self.ini_state(), before, "CLOCK.INI touched")


class OneClockWithoutRuntimeFolder(MarneTest):
    """No XDG_RUNTIME_DIR: the lock file alone keeps the folder, the clock
    says so once, and a second clock names the first instead of calling it."""

    args = ["--clock"]

    def launch(self):
        del self.env["XDG_RUNTIME_DIR"]
        super().launch()

    def test_the_lock_file_alone_keeps_one_clock_and_each_says_so(self):
        self.find("Clock")
        second = self.spawn("--clock")
        try:
            status = second.wait(timeout=10)
        except subprocess.TimeoutExpired:
            second.kill()
            self.fail("the second clock did not end")
        finally:
            err = second.communicate()[1]
        note = "marne: XDG_RUNTIME_DIR is not set: only CLOCK.LCK keeps one clock per settings folder"
        lock = os.path.join(self.config, "CLOCK.LCK")
        self.assertEqual(status, 4, err)
        self.assertEqual([line for line in err.splitlines() if line.startswith("marne:")],
                         [note, "marne: cannot lock %s: it is held by process %d, which cannot be called"
                          % (lock, self.proc.pid)])
        self.assertIsNone(self.proc.poll(), "the running clock went")
        self.proc.terminate()
        self.assertEqual(self.wait_exit(), 0)
        lines = [line for line in self.proc.stderr.read().splitlines() if line.startswith("marne:")]
        self.assertEqual(lines, [note])


if __name__ == "__main__":
    unittest.main()
