# SPDX-License-Identifier: GPL-3.0-or-later
"""CLOCK.INI under faults: SIGKILL at random moments of a save, two programs
saving at once, a full file system. The saves are the real SaveSettings,
run in a loop by the save_loop driver (save_loop.cpp), whose values this
file computes as well so that every key can be traced to its round."""

import os
import random
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

DRIVER = os.environ.get("SAVE_LOOP", "")

# The nine keys in the order SaveSettings writes them.
KEYS = [("Position", "Top"), ("Position", "Left"), ("Colour", "Background"),
        ("Colour", "Foreground"), ("Options", "Date"), ("Options", "Time"),
        ("Options", "Free"), ("Typeface", "Font"), ("Typeface", "Fontsize")]
OWNED = {(s.lower(), k.lower()) for s, k in KEYS}

# Lines the program does not own; every save must keep them byte for byte.
FOREIGN_HEAD = "; kept: a remark before any section\n[Other]\nname = value ; with blanks\n"
FOREIGN_TAIL = "[Options]\nColour=not ours, a second [Options] section\n; the last remark\n"


def value_of(family, generation, section, key):
    """What save_loop writes for one key in one round."""
    g = generation
    return {
        "Top": str(g),
        "Left": str(-g),
        "Background": str(family * 1000000 + g % 1000000),
        "Foreground": str(family * 1000000 + (g * 7) % 1000000),
        "Date": "-1" if g % 2 else "0",
        "Time": "0" if g % 2 else "-1",
        "Free": "-1" if g % 2 else "0",
        "Font": "Family %d round %d %s" % (family, g, chr(ord("a") + g % 26) * 200),
        "Fontsize": str(1 + g % 500),
    }[key]


class Parsed:
    """A settings file read as the profile functions read it."""

    def __init__(self, data):
        self.errors = []
        self.values = {}       # (section, key) lower case -> value of the first occurrence
        self.foreign = []      # every line but the first occurrences of the nine keys
        self.counts = {}
        if not data.endswith(b"\n"):
            self.errors.append("no final newline")
        text = data.decode("utf-8", errors="surrogateescape")
        section = None
        for line in text.split("\n")[:-1] if text.endswith("\n") else text.split("\n"):
            content = line.strip(" \t\r")
            if content.startswith("["):
                if "]" not in content:
                    self.errors.append("bad header %r" % line[:80])
                section = content[1:content.find("]")].strip(" \t").lower()
                self.foreign.append(line)
                continue
            if not content or content.startswith(";"):
                self.foreign.append(line)
                continue
            if "=" not in line:
                self.errors.append("not a key line %r" % line[:80])
                self.foreign.append(line)
                continue
            name, _, value = line.partition("=")
            k = (section, name.strip(" \t").lower())
            if k in OWNED:
                self.counts[k] = self.counts.get(k, 0) + 1
                if k not in self.values:
                    self.values[k] = value.strip(" \t\r")
                    continue
            self.foreign.append(line)
        for s, k in KEYS:
            n = self.counts.get((s.lower(), k.lower()), 0)
            if n != 1:
                self.errors.append("%s/%s occurs %d times" % (s, k, n))

    def value(self, section, key):
        return self.values.get((section.lower(), key.lower()))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read(path):
    return Parsed(read_bytes(path))


def run_driver(ini, family, first, count, **kw):
    return subprocess.run([DRIVER, ini, str(family), str(first), str(count)],
                          stdout=subprocess.DEVNULL, timeout=60, **kw)


@unittest.skipUnless(DRIVER and os.access(DRIVER, os.X_OK), "SAVE_LOOP not set to the driver")
class SaveFaults(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="marne-save-faults-")
        self.ini = os.path.join(self.dir, "CLOCK.INI")
        self.rng = random.Random(int(os.environ.get("SAVE_FAULTS_SEED", "7")))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def start_file(self, family=1, generation=0):
        """A whole file of one round, between lines the program does not own."""
        with open(self.ini, "w") as f:
            f.write(FOREIGN_HEAD + FOREIGN_TAIL)
        run_driver(self.ini, family, generation, 1, check=True)
        p = read(self.ini)
        self.assertEqual(p.errors, [])
        return p

    def leftovers(self):
        return [n for n in os.listdir(self.dir) if n != "CLOCK.INI"]

    def test_sigkill_at_random_moments_leaves_a_whole_file_and_no_debris(self):
        kills = 300
        base = self.start_file()
        foreign = base.foreign
        # One round's length, so the kills spread over whole rounds.
        t0 = time.monotonic()
        run_driver(self.ini, 1, 1, 10, check=True)
        round_s = (time.monotonic() - t0) / 10
        generation = 11
        mid_save = 0
        seen = set()
        started = time.monotonic()
        for i in range(kills):
            # On a slow disk (every save syncs) two hundred kills are
            # enough; the suite must not wait minutes for the rest.
            if i >= 200 and time.monotonic() - started > 60:
                kills = i
                break
            old = read(self.ini)
            proc = subprocess.Popen([DRIVER, self.ini, "1", str(generation), "0"],
                                    stdout=subprocess.PIPE)
            self.assertEqual(proc.stdout.readline(), b"saving\n")
            time.sleep(self.rng.uniform(0, 3 * round_s))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            proc.stdout.close()
            p = read(self.ini)
            self.assertEqual(p.errors, [], "kill %d" % i)
            self.assertEqual(p.foreign, foreign, "kill %d: lines not ours changed" % i)
            # A new temporary beside the file: this kill fell inside a save.
            debris = set(self.leftovers()) - seen
            mid_save += bool(debris)
            seen |= debris
            top = int(p.value("Position", "Top"))
            if top == int(old.value("Position", "Top")):
                self.assertEqual(p.values, old.values, "kill %d" % i)
                continue
            # Never some keys of one round and some of another.
            self.assertGreaterEqual(top, generation, "kill %d" % i)
            for s, k in KEYS:
                self.assertEqual(p.value(s, k), value_of(1, top, s, k),
                                 "kill %d: %s/%s is of another round" % (i, s, k))
            generation = top + 1
        # What the kills left goes with the next save, and with the next read.
        run_driver(self.ini, 1, generation, 1, check=True)
        self.assertEqual(self.leftovers(), [])
        elapsed = time.monotonic() - started
        print("\n%d kills in %.1f s (one save %.1f ms): %d fell inside a save and left a "
              "temporary file, which the next save removed" % (kills, elapsed, round_s * 1000, mid_save))
        # Otherwise the kills proved nothing about a save cut short.
        self.assertGreater(mid_save, 0)

    def test_two_programs_saving_at_once_leave_a_valid_file(self):
        base = self.start_file(family=1, generation=0)
        rounds = 60
        procs = [subprocess.Popen([DRIVER, self.ini, str(family), "1000", str(rounds)],
                                  stdout=subprocess.DEVNULL) for family in (2, 3)]
        allowed = {}
        for s, k in KEYS:
            allowed[(s, k)] = {base.value(s, k)} | {
                value_of(f, g, s, k) for f in (2, 3) for g in range(1000, 1000 + rounds)}
        reads = 0
        while any(p.poll() is None for p in procs):
            p = read(self.ini)
            reads += 1
            self.assertEqual(p.errors, [])
            self.assertEqual(p.foreign, base.foreign)
        for proc in procs:
            self.assertEqual(proc.wait(), 0)
        p = read(self.ini)
        self.assertEqual(p.errors, [])
        self.assertEqual(p.foreign, base.foreign)
        for s, k in KEYS:
            self.assertIn(p.value(s, k), allowed[(s, k)], "%s/%s" % (s, k))
        self.assertEqual(self.leftovers(), [])
        print("\n%d reads while two programs saved %d rounds each: all whole" % (reads, rounds))

    def check_no_room(self, limit_child, free_room):
        """Saves that cannot be written leave the old file whole and nothing
        else behind; the first save after room returns writes the new values."""
        before = read_bytes(self.ini)
        result = run_driver(self.ini, 1, 500, 3, preexec_fn=limit_child)
        self.assertEqual(result.returncode, 0, "a failed save must not end the program")
        self.assertEqual(read_bytes(self.ini), before)
        self.assertEqual(self.leftovers(), [])
        free_room()
        run_driver(self.ini, 1, 600, 1, check=True)
        p = read(self.ini)
        self.assertEqual(p.errors, [])
        for s, k in KEYS:
            self.assertEqual(p.value(s, k), value_of(1, 600, s, k))

    def test_a_file_size_limit_fails_the_save_and_keeps_the_old_file(self):
        self.start_file()

        def limit():
            # A write past the limit then fails with EFBIG, as one fails
            # with ENOSPC on a full disk, instead of killing the program.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (64, resource.RLIM_INFINITY))

        self.check_no_room(limit, lambda: None)

    def test_a_full_file_system_fails_the_save_and_keeps_the_old_file(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small tmpfs needs root; the file size limit test covers a "
                          "failing write")
        mnt = os.path.join(self.dir, "small")
        os.mkdir(mnt)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", mnt],
                           capture_output=True)
        if r.returncode != 0:
            self.skipTest("cannot mount a tmpfs here (%s); the file size limit test covers a "
                          "failing write" % r.stderr.decode().strip())
        try:
            self.ini = os.path.join(mnt, "CLOCK.INI")
            self.dir_outer, self.dir = self.dir, mnt
            self.start_file()
            filler = os.path.join(mnt, "filler")
            fd = os.open(filler, os.O_WRONLY | os.O_CREAT)
            try:
                while os.write(fd, b"\0" * 512) > 0:
                    pass
            except OSError:
                pass
            os.close(fd)
            self.dir = mnt

            def free():
                os.unlink(filler)

            # The filler is the one other file there; leftovers() must not count it.
            real_leftovers = self.leftovers
            self.leftovers = lambda: [n for n in real_leftovers() if n != "filler"]
            self.check_no_room(lambda: None, free)
        finally:
            subprocess.run(["umount", mnt])
            self.dir = self.dir_outer


if __name__ == "__main__":
    unittest.main()
