# SPDX-License-Identifier: GPL-3.0-or-later
"""marne on a Wayland display with no X11 beside it (WAYLAND_DISPLAY only,
Qt's Wayland plugin): one line says what that mode cannot do, the windows
show, and the clock keeps the position it read, which it cannot know there.
The compositor is weston on its headless backend, in a runtime folder of
its own; what it shows is read with its screenshooter."""

import glob
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import layouts
from harness import BINARY, px
from pngs import read_png

SOCKET = "marne-wayland"
LINE = ("marne: on a Wayland display without X11, windows cannot stay on top or be placed, "
        "and the clock's strip can be neither dragged nor saved where it is")
STARTUP_TIMEOUT = 10.0  # seconds for weston to come up; a limit, not a measurement
# The strip's colours, as CLOCK.INI keeps them (&HBBGGRR): dark blue on cyan.
STRIP_INI = "[Position]\nTop=1500\nLeft=3000\n[Colour]\nBackground=8388608\nForeground=65535\n"
STRIP_BACKGROUND = (0, 0, 128)


def qt_wayland_plugin():
    return glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so")


@unittest.skipUnless(shutil.which("weston"), "weston is not installed")
@unittest.skipUnless(qt_wayland_plugin(), "Qt's Wayland plugin is not installed (qt6-wayland)")
class WaylandOnly(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="marne-wayland-")
        os.chmod(self.home, 0o700)
        self.addCleanup(shutil.rmtree, self.home, True)
        self.config = os.path.join(self.home, "config")
        os.mkdir(self.config)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env = dict(env, XDG_RUNTIME_DIR=self.home, HOME=self.home)
        # --debug lets the screenshooter in; no idle lock.
        self.weston = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug", "--no-config",
             "--socket=" + SOCKET, "--width=1024", "--height=768", "--idle-time=0"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.addCleanup(self.end, self.weston)
        deadline = time.monotonic() + STARTUP_TIMEOUT
        while not os.path.exists(os.path.join(self.home, SOCKET)):
            if self.weston.poll() is not None:
                self.skipTest("weston cannot start here (exit status %s)" % self.weston.returncode)
            if time.monotonic() > deadline:
                self.skipTest("weston did not come up within %d s" % STARTUP_TIMEOUT)
            time.sleep(0.05)
        self.env["WAYLAND_DISPLAY"] = SOCKET

    def end(self, proc):
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM) if proc is self.weston else proc.kill()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait(timeout=10)

    def marne(self, *args):
        proc = subprocess.Popen([BINARY, *args], env=dict(self.env, MARNE_CONFIG_DIR=self.config),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.end, proc)
        self.addCleanup(proc.stderr.close)
        return proc

    def screenshot(self):
        """What weston shows, as its screenshooter reads it."""
        shots = os.path.join(self.home, "shots")
        shutil.rmtree(shots, ignore_errors=True)
        os.mkdir(shots)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=shots, check=True, capture_output=True,
                       timeout=30)
        (name,) = os.listdir(shots)
        return read_png(os.path.join(shots, name))

    def until_shown(self, colour, least, proc):
        """Waits until weston shows at least `least` pixels of the colour."""
        deadline = time.monotonic() + 10
        while True:
            width, height, rows = self.screenshot()
            count = sum(rows[y][x] == colour for y in range(0, height, 2) for x in range(0, width, 2))
            if count * 4 >= least:
                return
            self.assertIsNone(proc.poll(), "marne ended before its window showed")
            self.assertLess(time.monotonic(), deadline, "no window of marne shown (%d pixels of %s)"
                            % (count * 4, colour))
            time.sleep(0.1)

    def ended_saying(self, proc):
        """marne's lines on standard error once SIGTERM has ended it cleanly."""
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=10), 0)
        return [line for line in proc.stderr.read().splitlines() if line.startswith("marne:")]

    def test_one_line_says_what_the_mode_cannot_do_and_the_windows_show(self):
        # The label's colour as marne draws the start window itself.
        shots = os.path.join(self.home, "rendered")
        subprocess.run([BINARY, "--screenshot", shots], env=dict(self.env, MARNE_CONFIG_DIR=self.config),
                       check=True, capture_output=True, timeout=60)
        width, height, rendered = read_png(os.path.join(shots, "marne1.png"))
        side = (width - px(layouts.client_width("marne1"))) // 2  # the picture has its frame
        top = height - px(layouts.client_height("marne1")) - side
        left, label_top, _, label_height = (px(v) for v in layouts.rect("marne1", "Label1"))
        label = rendered[top + label_top + label_height - 4][side + left + 4]  # below its caption
        proc = self.marne()
        self.until_shown(label, 5000, proc)  # most of the label's 157 x 73 pixels
        self.assertEqual(self.ended_saying(proc), [LINE])

    def test_the_clock_shows_and_keeps_the_position_it_read(self):
        ini = os.path.join(self.config, "CLOCK.INI")
        with open(ini, "w") as f:
            f.write(STRIP_INI)
        proc = self.marne("--clock")
        self.until_shown(STRIP_BACKGROUND, 200, proc)
        self.assertEqual(self.ended_saying(proc), [LINE])
        with open(ini) as f:
            saved = f.read()
        self.assertIn("[Position]\nTop=1500\nLeft=3000\n", saved)


if __name__ == "__main__":
    unittest.main()
