# SPDX-License-Identifier: GPL-3.0-or-later
"""A running clock follows the system time zone: marne --clock runs in a
private mount namespace whose /etc/localtime is a bind mount of one zone
file, then of another, and its line is read as a screen reader reads it.
The machine's own /etc/localtime is never touched."""

import datetime
import os
import re
import subprocess
import unittest
import zoneinfo

from harness import BINARY, bind_refusal
from test_accessibility import AccessibilityTest

ZONES = "/usr/share/zoneinfo"
# Neither is UTC, and their times of day differ by hours and 15 minutes.
FIRST, SECOND = "America/St_Johns", "Asia/Kathmandu"
# A tick of two seconds follows at once; a clock that wakes only when its
# line changes follows within a minute.
FOLLOW_TIMEOUT = 70.0


class ClockZone(AccessibilityTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for zone in (FIRST, SECOND):
            if not os.path.exists(os.path.join(ZONES, zone)):
                raise unittest.SkipTest("zone data missing (tzdata): " + zone)
        refused = bind_refusal(os.path.join(ZONES, FIRST), "/etc/localtime")
        if refused:
            raise unittest.SkipTest("no private mount namespace (unshare --mount needs root "
                                    "or CAP_SYS_ADMIN): " + refused)

    def launch(self):
        # unshare and sh exec in turn, so the pid is marne's, and nsenter finds its namespace.
        script = 'mount --bind "$1" /etc/localtime && exec "$0" --clock'
        self.proc = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, BINARY,
             os.path.join(ZONES, FIRST)],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def set_zone(self, zone):
        """Puts zone's file over /etc/localtime in marne's namespace, as a new file."""
        subprocess.run(["nsenter", "--target", str(self.proc.pid), "--mount", "mount", "--bind",
                        os.path.join(ZONES, zone), "/etc/localtime"], check=True, timeout=30)

    def time_shown(self, nodes):
        window = self.window(nodes, "Clock")
        if window is None:
            return None
        surfaces = [n["name"] for n in window if len(n["path"]) == 2 and n["name"]]
        match = re.fullmatch(r"(\d{1,2}:\d\d [AP]M) - \d{2,3}%", surfaces[0]) if surfaces else None
        return match.group(1) if match else None

    @staticmethod
    def zone_time(zone):
        """Whether a time shown is zone's time now (or a minute ago)."""
        def now_there(shown):
            now = datetime.datetime.now(zoneinfo.ZoneInfo(zone))
            return shown in {(now - datetime.timedelta(minutes=m)).strftime("%I:%M %p").lstrip("0")
                             for m in (0, 1)}
        return now_there

    def test_a_running_clock_follows_a_new_zone_file(self):
        self.read_until(self.time_shown, message="the time in " + FIRST, wanted=self.zone_time(FIRST),
                        timeout=20.0)
        self.set_zone(SECOND)
        self.read_until(self.time_shown, message="the time in " + SECOND, wanted=self.zone_time(SECOND),
                        timeout=FOLLOW_TIMEOUT)

if __name__ == "__main__":
    unittest.main()
