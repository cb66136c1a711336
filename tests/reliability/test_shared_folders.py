# SPDX-License-Identifier: GPL-3.0-or-later
"""CLOCK.INI where another user is near: a private file's new contents never
readable by the other user (nobody, through setpriv) while it is saved, and a
file rewritten in place (its folder takes no new file) whole at every step
where a SIGKILL may land. The saves are the real SaveSettings (save_loop);
strace slows or kills the driver at chosen system calls, so each moment is
reached every run instead of by chance."""

import os
import pwd
import shutil
import subprocess
import tempfile
import time
import unittest

from test_save_faults import DRIVER, KEYS, read, read_bytes, value_of

AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
NOBODY = pwd.getpwnam("nobody")
# LeakSanitizer cannot run under ptrace: a sanitizer build is traced without it.
TRACED = dict(os.environ, ASAN_OPTIONS=":".join(
    o for o in (os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0") if o))

# Run as nobody: opens every temporary that shows up in the folder while the
# victim saves, then reads what the open files hold once the save is over.
SNOOP = r"""
import os, sys, time
folder = sys.argv[1]
held, tried = [], set()
print("ready", flush=True)
end = time.monotonic() + 4
while time.monotonic() < end:
    for name in os.listdir(folder):
        if ".tmp-" in name and name not in tried:
            tried.add(name)
            try:
                held.append(os.open(os.path.join(folder, name), os.O_RDONLY))
            except OSError:
                pass
    time.sleep(0.002)
for fd in held:
    sys.stdout.write(os.pread(fd, 1 << 20, 0).decode(errors="replace"))
"""


@unittest.skipUnless(DRIVER and os.access(DRIVER, os.X_OK), "SAVE_LOOP not set to the driver")
@unittest.skipUnless(os.geteuid() == 0, "a second real user needs root to become")
class SharedFolders(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="marne-shared-")
        os.chmod(self.dir, 0o755)
        self.ini = os.path.join(self.dir, "CLOCK.INI")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_a_private_files_new_contents_are_never_readable_by_another_user(self):
        with open(self.ini, "w") as f:
            f.write("[Typeface]\nFont=a private choice\n")
        os.chmod(self.ini, 0o600)
        snoop = subprocess.Popen(AS_NOBODY + ["/usr/bin/python3", "-c", SNOOP, self.dir],
                                 stdout=subprocess.PIPE, text=True)
        self.assertEqual(snoop.stdout.readline(), "ready\n")
        # Each lock taken on the temporary waits half a second: the time an
        # unlucky schedule gives the other user between creating it and the
        # first write.
        subprocess.run(["strace", "-qq", "-o", "/dev/null", "-e", "trace=flock",
                        "-e", "inject=flock:delay_enter=500000", DRIVER, self.ini, "1", "7", "1"],
                       stdout=subprocess.DEVNULL, check=True, timeout=30, env=TRACED,
                       preexec_fn=lambda: os.umask(0o022))
        seen = snoop.communicate(timeout=30)[0]
        self.assertEqual(read(self.ini).value("Typeface", "Font"), value_of(1, 7, "Typeface", "Font"))
        self.assertEqual(os.stat(self.ini).st_mode & 0o777, 0o600)
        self.assertFalse("Family" in seen, "the other user read the new contents: %r" % seen[:80])

    def in_place_file(self, generation):
        """CLOCK.INI of one round, owned by nobody, in a folder nobody cannot write."""
        scratch = os.path.join(tempfile.mkdtemp(prefix="marne-round-"), "CLOCK.INI")
        subprocess.run([DRIVER, scratch, "1", str(generation), "1"], check=True,
                       stdout=subprocess.DEVNULL, timeout=30)
        data = read_bytes(scratch)
        shutil.rmtree(os.path.dirname(scratch))
        with open(self.ini, "wb") as f:
            f.write(data)
        os.chown(self.ini, NOBODY.pw_uid, NOBODY.pw_gid)
        return read(self.ini)

    def test_a_kill_at_any_step_of_an_in_place_rewrite_leaves_the_old_or_the_new(self):
        steps = 0
        for old_round, new_round in ((1000000, 5), (5, 1000000)):
            for call in ("fallocate", "pwrite64", "ftruncate", "fsync", "close"):
                for n in range(1, 40):
                    old = self.in_place_file(old_round)
                    run = subprocess.run(
                        AS_NOBODY + ["strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                                     "-e", "inject=%s:signal=KILL:when=%d" % (call, n),
                                     DRIVER, self.ini, "1", str(new_round), "1"],
                        stdout=subprocess.DEVNULL, timeout=30, env=TRACED)
                    p = read(self.ini)
                    what = "%s #%d, round %d over %d" % (call, n, new_round, old_round)
                    self.assertEqual(p.errors, [], what)
                    top = int(p.value("Position", "Top"))
                    self.assertIn(top, (old_round, new_round), what)
                    if top == old_round:
                        self.assertEqual(p.values, old.values, what)
                    else:
                        for s, k in KEYS:
                            self.assertEqual(p.value(s, k), value_of(1, new_round, s, k), what)
                    self.assertEqual(os.listdir(self.dir), ["CLOCK.INI"], what)
                    steps += 1
                    if run.returncode == 0:
                        break  # the save ran to its end: no later call to kill at
        print("\n%d kills, each at a step of an in-place rewrite: every file whole" % steps)


if __name__ == "__main__":
    unittest.main()
