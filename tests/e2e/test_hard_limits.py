# SPDX-License-Identifier: GPL-3.0-or-later
"""A run the system refuses files, memory or threads: one marne: line and
status 6 in every mode, never a trap, a crash, a wait without end or a word
about a display that is there."""

import os
import pwd
import resource
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY, Display, run_until_shown

REFUSED = 6
MODES = [[], ["--clock"], ["--pick-date", "--timeout", "2"]]


HANG_GUARD = 20  # seconds; a run still going then has hung (never a measurement)
LOADER_REFUSED = 127  # the dynamic loader could not map the libraries: before marne runs
STACK = 8 << 20  # the usual default, so that the threads' stacks weigh the same anywhere


def limited(kind, value):
    def apply():
        resource.setrlimit(kind, (value, value))
    return apply


def limited_memory(kind, kib):
    def apply():
        resource.setrlimit(resource.RLIMIT_STACK, (STACK, STACK))
        resource.setrlimit(kind, (kib * 1024, kib * 1024))
    return apply


# Limits from below what the libraries need to above what a run needs.
MEMORY = [("address space", resource.RLIMIT_AS, range(40000, 150001, 10000)),
          ("data size", resource.RLIMIT_DATA, range(2000, 66001, 8000))]


def unused_uid():
    """A user id that no account names and no process runs as."""
    owners = set()
    for pid in os.listdir("/proc"):
        try:
            owners.add(os.stat(os.path.join("/proc", pid)).st_uid)
        except (FileNotFoundError, NotADirectoryError, ProcessLookupError):
            pass
    known = {u.pw_uid for u in pwd.getpwall()}
    # From a place of this run's own: two runs side by side take two users.
    start = 64000 + os.getpid() % 1000
    return next(u for u in list(range(start, 65000)) + list(range(64000, start))
                if u not in owners and u not in known)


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
                                  timeout=HANG_GUARD, preexec_fn=limit)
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

    def run_until_shown(self, args, limit):
        """(status, stderr, whether a window showed); a window that shows is
        closed from outside (SIGTERM), the picker left to its timeout."""
        rc, err, shown = run_until_shown(self.display, args, self.env, HANG_GUARD, limit)
        if rc is None:
            self.fail("%s did not end by itself" % args)
        return rc, err, shown

    def test_memory_refused_is_told_in_one_line_at_any_limit(self):
        shots = ["--screenshot", os.path.join(self.tmp, "shots")]
        for name, kind, kibs in MEMORY:
            ran = set()
            for kib in kibs:
                for mode in MODES + [shots]:
                    with self.subTest(limit=name, kib=kib, mode=mode):
                        shutil.rmtree(shots[1], ignore_errors=True)
                        rc, err, shown = self.run_until_shown(mode, limited_memory(kind, kib))
                        refused = "marne: not enough memory: the limit of %s (%d KiB) is too low\n" % (name, kib)
                        if rc == REFUSED:
                            self.assertEqual(err, refused)
                        elif rc == LOADER_REFUSED and kind == resource.RLIMIT_AS:
                            self.assertRegex(err, r"\A[^\n]*error while loading shared libraries[^\n]*\n\Z")
                        else:
                            # It ran: every window shown, nothing said.
                            self.assertEqual(err, "")
                            if mode is shots:
                                self.assertEqual(rc, 0)
                                self.assertEqual(len(os.listdir(shots[1])), 7)
                            else:
                                self.assertTrue(shown)
                                self.assertEqual(rc, 5 if "--pick-date" in mode else 0)
                            ran.add(tuple(mode))
                        shutil.rmtree(self.env["MARNE_CONFIG_DIR"], ignore_errors=True)
            # The table reaches limits where every mode runs.
            self.assertEqual(ran, {tuple(m) for m in MODES + [shots]}, name)

    def test_a_thread_that_cannot_start_ends_the_run_with_one_line(self):
        # One process for the user, and so no thread: Qt would wait for its
        # D-Bus thread forever. A limit on processes binds a user other than
        # root, and counts every process of that user: the run is a user's
        # that has none (nobody may be running a daemon here).
        if os.geteuid() != 0:
            self.skipTest("needs root to run marne as a user of its own with one process")
        uid = unused_uid()
        os.chmod(self.tmp, 0o777)
        run = os.path.join(self.tmp, "run")
        os.mkdir(run, 0o700)
        os.chown(run, uid, uid)
        self.env.update(XDG_RUNTIME_DIR=run, HOME=self.tmp)

        def as_a_new_user_with_one_process():
            os.setgroups([])
            os.setgid(uid)
            resource.setrlimit(resource.RLIMIT_NPROC, (1, 1))
            os.setuid(uid)

        for mode in MODES:
            r = self.run_limited(mode, as_a_new_user_with_one_process)
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (REFUSED, "", "marne: cannot start a thread: Resource temporarily unavailable\n"),
                             mode)


if __name__ == "__main__":
    unittest.main()
