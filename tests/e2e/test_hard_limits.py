# SPDX-License-Identifier: GPL-3.0-or-later
"""A run the system refuses files or threads: one marne: line and status 6 in
every mode, never a trap, a crash or a wait without end."""

import os
import resource
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY, Display

REFUSED = 6
MODES = [[], ["--clock"], ["--pick-date", "--timeout", "2"]]


def limited(kind, value):
    def apply():
        resource.setrlimit(kind, (value, value))
    return apply


class HardLimits(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.tmp = tempfile.mkdtemp(prefix="marne-limits-")
        self.env = dict(self.display.env, MARNE_CONFIG_DIR=os.path.join(self.tmp, "config"),
                        XDG_RUNTIME_DIR=self.tmp, QT_QPA_PLATFORM="xcb")

    def tearDown(self):
        self.display.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_limited(self, args, limit):
        try:
            return subprocess.run([BINARY] + args, env=self.env, capture_output=True, text=True,
                                  timeout=20, preexec_fn=limit)
        except subprocess.TimeoutExpired:
            self.fail("%s did not end by itself" % args)

    def test_too_few_open_files_are_told_before_anything_opens(self):
        shots = ["--screenshot", os.path.join(self.tmp, "shots")]
        for mode, files in [(m, f) for m in MODES for f in (4, 8)] + [(shots, 4)]:
            with self.subTest(mode=mode, files=files):
                r = self.run_limited(mode, limited(resource.RLIMIT_NOFILE, files))
                self.assertEqual((r.returncode, r.stdout, r.stderr),
                                 (REFUSED, "", "marne: cannot open enough files: the limit of open files "
                                  "(%d) is too low\n" % files))
        self.assertFalse(os.path.exists(self.env["MARNE_CONFIG_DIR"]), "a setting was written")

    def test_a_thread_that_cannot_start_ends_the_run_with_one_line(self):
        # Address space for the libraries and the first threads, not for
        # Qt's D-Bus thread: Qt would wait for that one forever.
        for mode in MODES:
            r = self.run_limited(mode, limited(resource.RLIMIT_AS, 100000 * 1024))
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (REFUSED, "", "marne: cannot start a thread: Resource temporarily unavailable\n"),
                             mode)


if __name__ == "__main__":
    unittest.main()
