# SPDX-License-Identifier: GPL-3.0-or-later
"""A session or accessibility bus that takes the connection and never
answers, or refuses it, with a screen reader's access always on: every mode
still shows its window (or writes its pictures) and ends as it always does;
a bus set aside is told in one marne: line."""

import os
import shutil
import socket
import tempfile
import threading
import unittest

from harness import Display, run_until_shown

HANG_GUARD = 30  # seconds; a run still going then has hung (never a measurement)
MODES = [[], ["--clock"], ["--pick-date", "--timeout", "2"]]


class SilentBus:
    """A unix socket that accepts every connection and never says a word."""

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind(path)
        self.sock.listen(64)
        self.taken = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.taken.append(conn)

    def close(self):
        self.sock.close()
        for conn in self.taken:
            conn.close()


class Buses(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.tmp = tempfile.mkdtemp(prefix="marne-bus-")
        self.silent = os.path.join(self.tmp, "silent")
        self.bus = SilentBus(self.silent)
        # A socket's name with no one listening: connecting is refused.
        self.refusing = os.path.join(self.tmp, "refusing")
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(self.refusing)
        s.close()

    def tearDown(self):
        self.bus.close()
        self.display.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_mode(self, args, buses):
        """(status, stderr, whether a window showed); a window that shows is
        closed from outside (SIGTERM), the picker left to its timeout."""
        env = dict(self.display.env, MARNE_CONFIG_DIR=os.path.join(self.tmp, "config"),
                   XDG_RUNTIME_DIR=self.tmp, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env.update(buses)
        rc, err, shown = run_until_shown(self.display, args, env, HANG_GUARD)
        if rc is None:
            self.fail("%s did not end by itself (window shown: %s)" % (args, shown))
        return rc, err, shown

    def test_every_mode_shows_its_window_whatever_the_bus_does(self):
        silent = "unix:path=" + self.silent
        refusing = "unix:path=" + self.refusing
        aside = "marne: the %s '%s' does not answer: going on without it\n"
        cases = [
            ({"DBUS_SESSION_BUS_ADDRESS": silent}, aside % ("session bus", silent)),
            ({"DBUS_SESSION_BUS_ADDRESS": refusing}, ""),
            ({"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.tmp, "none")}, ""),
            ({"DBUS_SESSION_BUS_ADDRESS": refusing, "AT_SPI_BUS_ADDRESS": silent},
             aside % ("accessibility bus", silent)),
            ({"DBUS_SESSION_BUS_ADDRESS": "%s;%s" % (refusing, silent)}, aside % ("session bus",
                                                                                  refusing + ";" + silent)),
        ]
        shots = os.path.join(self.tmp, "shots")
        for buses, told in cases:
            for mode in MODES:
                with self.subTest(buses=buses, mode=mode):
                    rc, err, shown = self.run_mode(mode, buses)
                    self.assertTrue(shown)
                    self.assertEqual((rc, err), (5 if "--pick-date" in mode else 0, told))
                shutil.rmtree(os.path.join(self.tmp, "config"), ignore_errors=True)
            with self.subTest(buses=buses, mode="--screenshot"):
                shutil.rmtree(shots, ignore_errors=True)
                rc, err, _ = self.run_mode(["--screenshot", shots], buses)
                self.assertEqual((rc, err), (0, told))
                self.assertEqual(len(os.listdir(shots)), 7)


if __name__ == "__main__":
    unittest.main()
