# SPDX-License-Identifier: GPL-3.0-or-later
"""Settings and pictures in folders that another user can write: the other
user is a second real one (nobody, through setpriv) who plants links there.
The clock refuses to write through them and says so; the user's own links in
the user's own folders keep working. And the ends of a clock where a person
meets them: no home at all, the display taken away."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import BINARY, MarneTest
from test_clock import ClockTest

ATTACKER = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
VICTIMS_FILE = "echo the user's own shell start-up\n"


# Another real user is had through setpriv, which needs root.
needs_root = unittest.skipUnless(os.geteuid() == 0, "becoming another user needs root")


def as_attacker(*command):
    subprocess.run(ATTACKER + list(command), check=True, timeout=30)


def shared_folder():
    """A folder like /tmp: every user may create in it, none remove another's files."""
    folder = tempfile.mkdtemp(prefix="marne-shared-")
    os.chmod(folder, 0o1777)
    return folder


@needs_root
class PlantedLink(ClockTest):
    """MARNE_CONFIG_DIR is a shared folder; the other user links CLOCK.INI there
    to a file of the user's while the clock runs."""

    args = ["--clock"]

    def setUp(self):
        self.shared = shared_folder()
        self.private = tempfile.mkdtemp(prefix="marne-private-")
        self.environment = {"MARNE_CONFIG_DIR": self.shared}
        super().setUp()

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.shared, ignore_errors=True)
        shutil.rmtree(self.private, ignore_errors=True)

    def ini_path(self):
        return os.path.join(self.shared, "CLOCK.INI")

    def test_a_link_another_user_planted_is_not_written_through(self):
        victim = os.path.join(self.private, "bashrc")
        with open(victim, "w") as f:
            f.write(VICTIMS_FILE)
        self.find("Clock")
        as_attacker("ln", "-s", victim, self.ini_path())
        self.proc.send_signal(signal.SIGHUP)
        self.assertEqual(self.wait_exit(), 4)
        said = [line for line in self.proc.stderr.read().splitlines() if line.startswith("marne: ")]
        self.assertEqual(len(said), 1, said)
        self.assertTrue(said[0].startswith("marne: cannot save settings to %s: " % self.ini_path()),
                        said)
        with open(victim) as f:
            self.assertEqual(f.read(), VICTIMS_FILE)
        self.assertEqual(os.readlink(self.ini_path()), victim)
        self.assertEqual(sorted(os.listdir(self.shared)), ["CLOCK.INI", "CLOCK.LCK"])


class OwnLink(ClockTest):
    """Settings kept in a repository of the user's, linked from the user's own folder."""

    args = ["--clock"]

    def setUp(self):
        self.dotfiles = tempfile.mkdtemp(prefix="marne-dotfiles-")
        self.kept = os.path.join(self.dotfiles, "CLOCK.INI")
        with open(self.kept, "w") as f:
            f.write("[Position]\nTop=300\nLeft=600\n")
        super().setUp()
        os.symlink(self.kept, self.ini_path())

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.dotfiles, ignore_errors=True)

    def test_the_users_own_link_is_followed_and_stays(self):
        strip = self.find("Clock")
        x, y = self.drag_strip(strip, 30, 20)
        self.proc.send_signal(signal.SIGHUP)
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(os.readlink(self.ini_path()), self.kept)
        self.assertEqual(self.saved_position(), (x * 15, y * 15))


@needs_root
class Screenshots(unittest.TestCase):
    """--screenshot DIR where DIR is shared and the other user planted a link."""

    def setUp(self):
        self.shared = shared_folder()
        self.private = tempfile.mkdtemp(prefix="marne-private-")

    def tearDown(self):
        shutil.rmtree(self.shared, ignore_errors=True)
        shutil.rmtree(self.private, ignore_errors=True)

    def test_a_planted_link_is_not_replaced_and_the_run_fails(self):
        notes = os.path.join(self.private, "notes.txt")
        with open(notes, "w") as f:
            f.write("my notes\n")
        planted = os.path.join(self.shared, "marne1.png")
        as_attacker("ln", "-s", notes, planted)
        run = subprocess.run([BINARY, "--screenshot", self.shared], capture_output=True,
                             text=True, timeout=60)
        self.assertEqual(run.returncode, 4, run.stderr)
        said = [line for line in run.stderr.splitlines() if line.startswith("marne: ")]
        self.assertEqual(len(said), 1, said)
        self.assertTrue(said[0].startswith("marne: cannot write %s: " % planted), said)
        with open(notes) as f:
            self.assertEqual(f.read(), "my notes\n")
        self.assertEqual(os.readlink(planted), notes)
        # The other pictures are written, each a file of the user's.
        for name in ("about.png", "Calculator.png", "FRM_Clock.png"):
            st = os.lstat(os.path.join(self.shared, name))
            self.assertEqual(st.st_uid, os.getuid(), name)
        self.assertEqual([n for n in os.listdir(self.shared) if n.startswith(".")], [])


@needs_root
class NoHome(MarneTest):
    """A user with neither HOME nor an entry in the passwd database."""

    args = ["--clock"]
    UID = 54321  # no such user

    def setUp(self):
        self.cwd = tempfile.mkdtemp(prefix="marne-cwd-")
        os.chmod(self.cwd, 0o777)
        super().setUp()

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.cwd, ignore_errors=True)

    def launch(self):
        env = {k: v for k, v in self.env.items()
               if k not in ("HOME", "MARNE_CONFIG_DIR", "XDG_CONFIG_HOME")}
        os.chown(self.env["XDG_RUNTIME_DIR"], self.UID, self.UID)
        self.proc = subprocess.Popen(
            ["setpriv", "--reuid=%d" % self.UID, "--regid=%d" % self.UID, "--clear-groups",
             os.path.abspath(BINARY)] + self.args,
            env=env, cwd=self.cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def test_nothing_is_written_in_the_working_folder(self):
        self.find("Clock")
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_exit(), 4)
        said = [line for line in self.proc.stderr.read().splitlines() if line.startswith("marne: ")]
        self.assertEqual(said, ["marne: cannot save settings: no settings folder (HOME is not "
                                "set and the system knows no home for this user)"])
        self.assertEqual(os.listdir(self.cwd), [])


class DisplayGone(ClockTest):
    """The X server drops the clock (xdotool windowkill, as a session's end does)."""

    args = ["--clock"]

    def test_the_clock_saves_its_place_before_it_ends(self):
        strip = self.find("Clock")
        x, y = self.drag_strip(strip, -50, 40)
        self.x("xdotool", "windowkill", str(strip))
        self.assertEqual(self.wait_exit(), 3)
        self.assertIn("marne: lost the connection to display", self.proc.stderr.read())
        self.assertEqual(self.saved_position(), (x * 15, y * 15))


if __name__ == "__main__":
    unittest.main()
