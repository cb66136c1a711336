# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line of the real binary: help, version, errors, screenshots,
and what it says when there is no display or a file cannot be written."""

import os
import re
import resource
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import BINARY
from pngs import read_png

STATUSES = {"cancelled": 1, "command line": 2, "no display": 3, "cannot write": 4, "timed out": 5,
            "refused": 6}
SECONDS = "a whole number of seconds from 1 to 2147483647"
WINDOW = "an X window id, decimal or 0x hexadecimal"


def run(*args, env=None, **kwargs):
    return subprocess.run([BINARY] + list(args), capture_output=True, text=True, timeout=60,
                          env=env or os.environ, **kwargs)


def no_server_display():
    """A display name no X server answers on."""
    n = 4242
    while os.path.exists("/tmp/.X11-unix/X%d" % n) or os.path.exists("/tmp/.X%d-lock" % n):
        n += 1
    return ":%d" % n


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="marne-cli-")
        self.env = dict(os.environ, MARNE_CONFIG_DIR=os.path.join(self.tmp, "config"))
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)
        # Qt warns on every start without one.
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "run")
        os.mkdir(self.env["XDG_RUNTIME_DIR"], 0o700)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_help_and_version_need_no_display(self):
        r = run("--help", env=self.env)
        self.assertEqual(r.returncode, 0)
        self.assertIn("--screenshot DIR", r.stdout)
        self.assertIn("MARNE_CONFIG_DIR", r.stdout)
        table = r.stdout.split("Exit status:\n", 1)[1]
        for status in [0] + sorted(STATUSES.values()):
            self.assertRegex(table, r"(?m)^  %d  \S" % status, "exit status %d is not explained" % status)
        # The borderless clock: how it opens its setup window and how it closes.
        text = " ".join(r.stdout.split())
        self.assertIn("a click (or a right-button release) on it opens its setup window", text)
        self.assertIn("Ctrl with a right-button release on it closes it", text)
        r = run("--version", env=self.env)
        self.assertEqual(r.returncode, 0)
        # The version, the copyright and the licence, as GNU programs print them.
        lines = r.stdout.splitlines()
        self.assertRegex(lines[0], r"^marne \d+\.\d+")
        self.assertRegex(lines[1], r"^Copyright \(C\) 20\d\d the Marne developers$")
        self.assertEqual(lines[2:], [
            "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.",
            "This is free software: you are free to change and redistribute it.",
            "There is NO WARRANTY, to the extent permitted by law."])

    def test_help_and_version_not_written_are_an_error(self):
        for option, text in (("--help", "the help"), ("--version", "the version")):
            with open("/dev/full", "w") as full:
                r = subprocess.run([BINARY, option], stdout=full, stderr=subprocess.PIPE, text=True, timeout=60,
                                   env=self.env)
            self.assertEqual((r.returncode, r.stderr),
                             (STATUSES["cannot write"], "marne: cannot write %s: No space left on device\n" % text))
            r = subprocess.run(["sh", "-c", 'exec "$0" "$@" >&-', BINARY, option],
                               capture_output=True, text=True, timeout=60, env=self.env)
            self.assertEqual((r.returncode, r.stderr),
                             (STATUSES["cannot write"], "marne: cannot write %s: Bad file descriptor\n" % text))

    def test_wrong_command_lines_exit_2_with_one_clear_line(self):
        cases = [
            (["--bogus"], "unknown option '--bogus'"),
            (["--screenshot"], "option '--screenshot' needs a directory"),
            (["--screenshot", "/proc/no/such/dir"], "cannot write screenshots to '/proc/no/such/dir'"),
            (["--pick-date", "2/30/1994"], "not a date: '2/30/1994'"),
            (["--pick-date", "-1/1/2020"], "not a date: '-1/1/2020'"),
            (["--pick-date", "2021-02-29"], "not a date: '2021-02-29'"),
            (["--pick-date", "0099-01-01"], "not a date: '0099-01-01'"),
            (["--pick-date", "1994-1-31"], "not a date: '1994-1-31'"),
            (["--pick-date", "1994-01-31 6:30 PM"], "not a date: '1994-01-31 6:30 PM'"),
            (["--pick-date=-1/1/2020"], "not a date: '-1/1/2020'"),
            (["--pick-date", "1/31/1994", "stray"], "unexpected argument 'stray'"),
            (["stray"], "unexpected argument 'stray'"),
            # Not one of Qt's options: told without a display.
            (["-foo"], "unknown option '-foo'"),
            (["-platform=xcb"], "unknown option '-platform=xcb'"),
            (["--clock", "-style"], "option '-style' needs a value"),
            (["--", "--clock"], "unexpected argument '--clock'"),
            (["--pick-date", "--date-format", "%2147483647Y"],
             "option '--date-format' allows field widths up to 1024, not '%2147483647Y'"),
            (["--pick-date", "--timeout"], "option '--timeout' needs " + SECONDS),
            (["--pick-date", "--timeout", "0"], "option '--timeout' needs %s, not '0'" % SECONDS),
            (["--pick-date", "--timeout", "-5"], "option '--timeout' needs %s, not '-5'" % SECONDS),
            (["--pick-date", "--timeout", "+5"], "option '--timeout' needs %s, not '+5'" % SECONDS),
            (["--pick-date", "--timeout", "1.5"], "option '--timeout' needs %s, not '1.5'" % SECONDS),
            (["--pick-date", "--timeout", "ten"], "option '--timeout' needs %s, not 'ten'" % SECONDS),
            (["--pick-date", "--timeout", " 5"], "option '--timeout' needs %s, not ' 5'" % SECONDS),
            (["--pick-date", "--timeout", "2147483648"], "option '--timeout' needs %s, not '2147483648'" % SECONDS),
            (["--pick-date", "--timeout", "99999999999999999999999"],
             "option '--timeout' needs %s, not '99999999999999999999999'" % SECONDS),
            (["--pick-date", "--timeout", ""], "option '--timeout' needs %s, not ''" % SECONDS),
            (["--pick-date", "--timeout="], "option '--timeout' needs %s, not ''" % SECONDS),
            (["--timeout", "5"], "option '--timeout' needs '--pick-date'"),
            (["--pick-date", "--attach"], "option '--attach' needs " + WINDOW),
            (["--pick-date", "--attach", "window"], "option '--attach' needs %s, not 'window'" % WINDOW),
            (["--pick-date", "--attach", "0x"], "option '--attach' needs %s, not '0x'" % WINDOW),
            (["--pick-date", "--attach", "0x12g"], "option '--attach' needs %s, not '0x12g'" % WINDOW),
            (["--pick-date", "--attach", "-1"], "option '--attach' needs %s, not '-1'" % WINDOW),
            (["--pick-date", "--attach", "4294967296"], "option '--attach' needs %s, not '4294967296'" % WINDOW),
            (["--pick-date", "--attach", "0x100000000"], "option '--attach' needs %s, not '0x100000000'" % WINDOW),
            (["--pick-date", "--attach="], "option '--attach' needs %s, not ''" % WINDOW),
            (["--attach", "0x1"], "option '--attach' needs '--pick-date'"),
            # Whatever a message echoes reaches the terminal with its control
            # characters written out, never obeyed.
            (["--pick-date", "1\x1b[2J/1/2020"], r"not a date: '1\x1b[2J/1/2020'"),
            (["--bogus\x07\t\\"], r"unknown option '--bogus\x07\x09\\'"),
            (["--pick-date", "\u00e9t\u00e9\u009b"], "not a date: '\u00e9t\u00e9\\xc2\\x9b'"),
        ]
        for args, message in cases:
            r = run(*args, env=self.env)
            self.assertEqual(r.returncode, STATUSES["command line"], args)
            self.assertEqual(r.stdout, "", args)
            lines = r.stderr.splitlines()
            self.assertEqual(lines[0], "marne: " + message, args)
            self.assertEqual([l for l in lines if l.startswith("marne:")], lines[:1], args)

    def test_with_no_display_every_window_mode_says_so_in_one_line(self):
        gone = no_server_display()
        environments = [
            ({}, "marne: cannot open display: DISPLAY is not set"),
            ({"DISPLAY": gone}, "marne: cannot open display '%s'" % gone),
            ({"DISPLAY": gone + "\x1b"}, "marne: cannot open display '%s\\x1b'" % gone),
            ({"QT_QPA_PLATFORM": "xcb"}, "marne: cannot open display: DISPLAY is not set"),
            ({"WAYLAND_DISPLAY": "marne-none"},
             "marne: cannot open display: Wayland display 'marne-none'; DISPLAY is not set"),
        ]
        # What a valid command line asks for needs the display first.
        modes = [[], ["--clock"], ["--pick-date"], ["--pick-date", "1/31/1994", "--date-format", "%F"],
                 ["--pick-date", "1994-01-31"], ["--pick-date=0100-01-01"], ["--pick-date", "9999-12-31"],
                 ["--pick-date", "--timeout", "2147483647", "--attach", "0x3a00007"],
                 ["--pick-date", "--timeout=1", "--attach=60817415"],
                 ["--pick-date", "--date-format", "%F", "1/31/1994"], ["--pick", "--", "1994-01-31"], ["--pick-date", " 1994-01-31 "]]
        for extra, message in environments:
            for mode in modes:
                r = run(*mode, env=dict(self.env, **extra))
                self.assertEqual((r.returncode, r.stdout, r.stderr), (STATUSES["no display"], "", message + "\n"),
                                 (extra, mode))
        r = run("-display", gone, "--clock", env=self.env)
        self.assertEqual((r.returncode, r.stderr), (STATUSES["no display"], "marne: cannot open display '%s'\n" % gone))
        self.assertFalse(os.path.exists(self.env["MARNE_CONFIG_DIR"]), "a setting was written")

    def test_attach_without_an_x_display_is_ignored_with_a_warning(self):
        # The picker still opens, and the timeout closes it.
        r = run("--pick-date", "1/31/1994", "--attach", "0x3a00007", "--timeout", "1",
                env=dict(self.env, QT_QPA_PLATFORM="offscreen"))
        self.assertEqual((r.returncode, r.stdout), (STATUSES["timed out"], ""))
        # Qt's offscreen platform has words of its own.
        self.assertEqual([l for l in r.stderr.splitlines() if l.startswith("marne:")],
                         ["marne: --attach: not an X display; ignored"])

    def test_qt_options_reach_qt_wherever_they_stand(self):
        # No display: only Qt's offscreen platform, named by -platform, opens the picker.
        for args in (["-platform", "offscreen", "--pick-date", "1/31/1994", "--timeout", "1"],
                     ["--pick", "1/31/1994", "-platform", "offscreen", "--timeout=1", "-style=Fusion"]):
            r = run(*args, env=self.env)
            self.assertEqual((r.returncode, r.stdout), (STATUSES["timed out"], ""), (args, r.stderr))

    def test_pick_date_with_standard_output_closed_asks_nothing(self):
        r = subprocess.run(["sh", "-c", 'exec "$0" "$@" >&-', BINARY, "--pick-date", "1/31/1994"],
                           capture_output=True, text=True, timeout=60, env=self.env)
        self.assertEqual((r.returncode, r.stderr),
                         (STATUSES["cannot write"], "marne: cannot write the date: Bad file descriptor\n"))

    def test_qt_says_its_words_as_marne_lines_with_nothing_obeyed(self):
        out = os.path.join(self.tmp, "shots")
        env = dict(self.env)
        # A headless run has no runtime directory; Qt manages without one.
        del env["XDG_RUNTIME_DIR"]
        r = run("--screenshot", out, env=env)
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        bad = "\x1b]2;X\x07"
        for args, extra in ((["-style", bad], {}), ([], {"QT_STYLE_OVERRIDE": bad})):
            r = run(*args, "--screenshot", out, env=dict(env, **extra))
            self.assertEqual(r.returncode, 0, (args, r.stderr))
            lines = r.stderr.splitlines()
            self.assertGreater(len(lines), 0, args)
            for line in lines:
                self.assertTrue(line.startswith("marne: "), (args, line))
                self.assertFalse(any(ord(c) < 0x20 or ord(c) == 0x7F for c in line), (args, line))
            self.assertIn(r"'\x1b]2;X\x07'", r.stderr, args)

    def test_screenshot_renders_every_window_and_writes_no_setting(self):
        out = os.path.join(self.tmp, "shots", "nested")
        r = run("--screenshot", out, env=self.env)
        self.assertEqual(r.returncode, 0, r.stderr)
        for name in ("marne1.png", "about.png"):
            read_png(os.path.join(out, name))
        self.assertFalse(os.path.exists(self.env["MARNE_CONFIG_DIR"]), "a setting was written")

    def test_screenshots_of_a_scaled_screen_show_the_whole_window(self):
        shots = {}
        for factor in ("1", "2", "1.5"):
            out = os.path.join(self.tmp, factor)
            r = run("--screenshot", out, env=dict(self.env, QT_SCALE_FACTOR=factor))
            self.assertEqual(r.returncode, 0, r.stderr)
            shots[factor] = {name: read_png(os.path.join(out, name)) for name in os.listdir(out)}
        for factor in ("2", "1.5"):
            f = float(factor)
            for name, (w, h, rows) in shots["1"].items():
                W, H, big = shots[factor][name]
                self.assertLessEqual(abs(W - w * f), 2, (factor, name))
                self.assertLessEqual(abs(H - h * f), 2, (factor, name))
                # Where the plain picture is flat (a pixel and those up to two
                # away alike), the scaled one has the same colour; edges and
                # text may be drawn differently at another scale.
                flat = same = 0
                near = range(-2, 3)
                for y in range(2, h - 2):
                    for x in range(2, w - 2):
                        c = rows[y][x]
                        if all(rows[y + dy][x + dx] == c for dy in near for dx in near):
                            flat += 1
                            same += big[min(int((y + 0.5) * f), H - 1)][min(int((x + 0.5) * f), W - 1)] == c
                self.assertGreater(flat, 0, name)
                self.assertEqual(same, flat, "%s at %s: %d of %d flat pixels differ" % (name, factor, flat - same, flat))

    def check_failed_screenshots(self, r, out):
        """Exit status and one line per picture not written; every picture
        there is whole; nothing else is left in the folder."""
        self.assertEqual(r.returncode, STATUSES["cannot write"], r.stderr)
        failed = []
        for line in r.stderr.splitlines():
            m = re.fullmatch(r"marne: cannot write (.*): (.+)", line)
            self.assertIsNotNone(m, line)
            failed.append(m.group(1))
        self.assertGreater(len(failed), 0)
        names = os.listdir(out)
        for path in failed:
            self.assertEqual(os.path.dirname(path), out)
            self.assertNotIn(os.path.basename(path), names)
        for name in names:
            self.assertTrue(name.endswith(".png"), "left behind: " + name)
            read_png(os.path.join(out, name))

    def test_screenshot_past_a_file_size_limit_fails_and_leaves_no_part(self):
        out = os.path.join(self.tmp, "shots")
        os.mkdir(out)

        def limit():
            # A write past the limit fails with EFBIG, as one on a full disk
            # fails with ENOSPC, instead of killing the program.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, resource.RLIM_INFINITY))

        r = run("--screenshot", out, env=self.env, preexec_fn=limit)
        self.check_failed_screenshots(r, out)
        self.assertGreater(len(os.listdir(out)), 0, "the small pictures are written")

    def test_screenshot_on_a_full_file_system_fails_and_leaves_no_part(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root; the file size limit test covers a failing write")
        mnt = os.path.join(self.tmp, "small")
        os.mkdir(mnt)
        m = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", mnt], capture_output=True)
        if m.returncode != 0:
            self.skipTest("cannot mount a tmpfs here (%s)" % m.stderr.decode().strip())
        try:
            r = run("--screenshot", mnt, env=self.env)
            self.check_failed_screenshots(r, mnt)
        finally:
            subprocess.run(["umount", mnt])


if __name__ == "__main__":
    unittest.main()
