"""The command line of the real binary: help, version, errors, screenshots."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY


def run(*args, env=None):
    return subprocess.run([BINARY] + list(args), capture_output=True, text=True, timeout=60,
                          env=env or os.environ)


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="marne-cli-")
        self.env = dict(os.environ, MARNE_CONFIG_DIR=os.path.join(self.tmp, "config"))
        self.env.pop("DISPLAY", None)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_help_and_version_need_no_display(self):
        r = run("--help", env=self.env)
        self.assertEqual(r.returncode, 0)
        self.assertIn("--screenshot DIR", r.stdout)
        self.assertIn("MARNE_CONFIG_DIR", r.stdout)
        # The borderless clock: how it opens its setup window and how it closes.
        text = " ".join(r.stdout.split())
        self.assertIn("a click (or a right-button release) on it opens its setup window", text)
        self.assertIn("Ctrl with a right-button release on it closes it", text)
        r = run("--version", env=self.env)
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout, r"^marne \d+\.\d+")

    def test_wrong_command_lines_exit_2_with_one_clear_line(self):
        for args in (["--bogus"], ["--screenshot"], ["--screenshot", "/proc/no/such/dir"]):
            r = run(*args, env=self.env)
            self.assertEqual(r.returncode, 2, args)
            first = [l for l in r.stderr.splitlines() if l.startswith("marne:")]
            self.assertEqual(len(first), 1, r.stderr)

    def test_screenshot_renders_every_window_and_writes_no_setting(self):
        out = os.path.join(self.tmp, "shots", "nested")
        r = run("--screenshot", out, env=self.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        for name in ("marne1.png", "about.png"):
            with open(os.path.join(out, name), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", name)
        self.assertFalse(os.path.exists(self.env["MARNE_CONFIG_DIR"]), "a setting was written")


if __name__ == "__main__":
    unittest.main()
