# SPDX-License-Identifier: GPL-3.0-or-later
"""One clock per settings folder when another local user is against it: the
clock runs as the user running the tests, on a settings folder the other user
(nobody, through setpriv) can reach; the attacker takes the clock's names
first, floods it with connections, holds its lock, plants links, folders and
FIFOs where the lock file goes, or deletes it. The clock must neither answer
to nor be silenced, frozen or doubled by anyone but its user, and say why
when it does not start."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import MarneTest, end_process

GREY = (192, 192, 192)  # the strip's background without CLOCK.INI
ATTACKER = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "other_user.py")) as f:
    OTHER_USER = f.read()  # given with -c: the checkout may be closed to nobody
CANNOT_WRITE = 4  # the exit status of a clock that cannot hold its settings folder


@unittest.skipUnless(os.geteuid() == 0, "running an attacker as another user needs root")
class OtherUsers(MarneTest):
    args = ["--clock"]

    def launch(self):
        """Each test lays out the settings folder before its clocks start."""
        self.proc = None
        self.clocks = []
        self.attackers = []
        self.mounts = []

    def end_program(self):
        for p in self.attackers + self.clocks:
            end_process(p)
        for mount in self.mounts:
            subprocess.run(["umount", mount], check=True)

    def lock_path(self):
        return os.path.join(self.config, "CLOCK.LCK")

    def clock(self):
        p = self.spawn("--clock")
        self.clocks.append(p)
        self.proc = self.proc or p
        return p

    def as_nobody(self, *command):
        subprocess.run(ATTACKER + list(command), check=True, timeout=30)

    def attack(self, action, *args):
        """other_user.py's action as nobody, once it is ready: the process and
        the number it was ready with."""
        p = subprocess.Popen(ATTACKER + ["/usr/bin/python3", "-c", OTHER_USER, action, *args],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.attackers.append(p)
        line = p.stdout.readline()
        m = re.match(r"ready (\d+)$", line)
        if not m:
            self.fail("the attacker did not get ready: %r %s" % (line, p.stderr.read()))
        return p, int(m.group(1))

    def achieved(self, attacker):
        """What the attacker achieved, once told to stop."""
        out, err = attacker.communicate(timeout=30)
        self.assertEqual(attacker.returncode, 0, err)
        return int(out.split()[-1])

    def strips(self):
        out = self.x("xdotool", "search", "--onlyvisible", "--name", "^Clock$", check=False)
        return [int(w) for w in out.split()]

    def one_strip(self):
        self.until(lambda: len(self.strips()) == 1, timeout=10, message="a clock strip")
        return self.strips()[0]

    def exits(self, p):
        try:
            return p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("marne --clock did not exit: %s" % self.strips())

    def flashes(self, wid):
        inverted = tuple(255 - c for c in GREY)
        self.until(lambda: self.pixel(wid, 1, 1) == inverted, timeout=10, message="the strip to flash")
        self.until(lambda: self.pixel(wid, 1, 1) == GREY, timeout=10, message="the flash to end")

    def comes_forward_for_a_second_clock(self, strip):
        second = self.clock()
        self.flashes(strip)
        self.assertEqual(self.exits(second), 0, second.stderr.read())
        self.assertEqual(self.strips(), [strip])
        self.assertIsNone(self.clocks[0].poll(), "the running clock went")

    def refused(self, why):
        """A clock that does not start: status, one line naming the lock file
        and why; no strip."""
        p = self.clock()
        status = self.exits(p)
        err = p.stderr.read()
        self.assertEqual(status, CANNOT_WRITE, err)
        self.assertRegex(err, r"^marne: .*%s.*%s" % (re.escape(self.lock_path()), why))
        self.assertEqual(err.count("\n"), 1, err)
        self.assertEqual(self.strips(), [])

    def test_names_taken_first_by_another_user_neither_answer_nor_silence_the_clock(self):
        os.chmod(self.config, 0o755)
        os.close(os.open(self.lock_path(), os.O_CREAT | os.O_WRONLY, 0o600))  # from an earlier clock
        squatter, _ = self.attack("squat", str(os.geteuid()), self.config, "CLOCK.LCK", self.runtime)
        self.clock()
        self.comes_forward_for_a_second_clock(self.one_strip())
        self.assertEqual(self.achieved(squatter), 0, "a clock called the other user's socket")

    def test_another_users_connections_neither_reach_nor_freeze_the_clock(self):
        self.clock()
        strip = self.one_strip()
        # The clock's listener, not those of other programs on this machine:
        # named after its lock file or folder, or in its runtime folder.
        parts = ["%d:%d" % (st.st_dev, st.st_ino) for st in map(os.stat, (self.config, self.lock_path()))]
        flood, found = self.attack("flood", self.runtime, *parts)
        self.assertGreater(found, 0, "the clock's listener is not listed in /proc/net/unix")
        self.click(strip, 5, 5)
        self.find("Clock Setup")
        self.assertEqual(self.achieved(flood), 0, "the other user reached the clock")
        self.assertIsNone(self.clocks[0].poll())

    def test_a_lock_held_by_another_users_process_is_named(self):
        os.chmod(self.config, 0o755)
        os.close(os.open(self.lock_path(), os.O_CREAT | os.O_WRONLY, 0o644))
        holder, _ = self.attack("hold-lock", self.lock_path())
        self.refused(r"process %d of user nobody" % holder.pid)

    def test_a_link_planted_at_the_lock_file_is_not_followed(self):
        os.chmod(self.config, 0o777)
        victim = tempfile.mkdtemp(prefix="marne-victim-")
        self.addCleanup(shutil.rmtree, victim)
        target = os.path.join(victim, "created")
        self.as_nobody("ln", "-s", target, self.lock_path())
        self.refused("symbolic link")
        self.assertFalse(os.path.lexists(target), "a file was created where the link points")

    def test_a_lock_file_that_is_no_file_of_the_users_keeps_the_clock_from_starting(self):
        os.chmod(self.config, 0o777)
        kept = tempfile.NamedTemporaryFile(prefix="marne-victim-")  # a file of the victim's
        self.addCleanup(kept.close)
        cases = [
            ("a folder", ["mkdir"], "directory"),
            ("a FIFO", ["mkfifo"], "FIFO"),
            ("a file of another user", ["touch"], "user nobody"),
            ("a link to a file of the user", ["ln", "-s", kept.name], "symbolic link"),
        ]
        for what, plant, why in cases:
            with self.subTest(what):
                subprocess.run(["rm", "-rf", self.lock_path()], check=True)
                self.as_nobody(*plant, self.lock_path())
                self.refused(why)
                self.assertEqual(os.path.getsize(kept.name), 0)

    def test_a_deleted_lock_file_lets_no_second_clock_run(self):
        os.chmod(self.config, 0o777)
        self.clock()
        strip = self.one_strip()
        self.as_nobody("rm", self.lock_path())
        self.comes_forward_for_a_second_clock(strip)

    def test_a_read_only_folder_without_a_lock_file_keeps_one_clock(self):
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", self.config], capture_output=True)
        if r.returncode != 0:
            self.skipTest("cannot mount a read-only tmpfs here (%s)" % r.stderr.decode().strip())
        self.mounts.append(self.config)
        self.clock()
        self.comes_forward_for_a_second_clock(self.one_strip())
        self.assertFalse(os.path.lexists(self.lock_path()))


if __name__ == "__main__":
    unittest.main()
