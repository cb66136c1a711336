"""Openbox on the test's display, started before marne, for the tests that
check what a window manager makes of marne's hints. Put UnderOpenbox first
among a MarneTest class's bases; self.wm then names the manager, and
stacking() reads the manager's order. prop() reads a window property."""

import os
import re
import shutil
import subprocess
import tempfile
import time

STARTUP_TIMEOUT = 10.0  # seconds for openbox to come up; a limit, not a measurement


class UnderOpenbox:
    wm = "openbox"

    def services(self):
        # Settings of its own: the user's configuration never reaches the test.
        self.wm_home = tempfile.mkdtemp(prefix="marne-e2e-openbox-")
        env = dict(self.display.env, HOME=self.wm_home, XDG_CONFIG_HOME=os.path.join(self.wm_home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.wm_home, "cache"))
        self.wm_proc = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop_openbox)
        # Up once it names its check window on the root, as EWMH says.
        deadline = time.monotonic() + STARTUP_TIMEOUT
        while not re.search(r"0x[0-9a-f]+", prop(self.display, None, "_NET_SUPPORTING_WM_CHECK") or ""):
            if self.wm_proc.poll() is not None or time.monotonic() > deadline:
                self.stop_openbox()
                self.display.close()
                raise RuntimeError("openbox did not come up")
            time.sleep(0.05)
        return super().services()

    def stop_openbox(self):
        if self.wm_proc.poll() is None:
            self.wm_proc.terminate()
        try:
            self.wm_proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.wm_proc.kill()
            self.wm_proc.wait(timeout=10)
        shutil.rmtree(self.wm_home, ignore_errors=True)

    def stacking(self):
        """Managed windows from bottom to top, as the manager stacks them."""
        ids = prop(self.display, None, "_NET_CLIENT_LIST_STACKING") or ""
        return [int(m, 16) for m in re.findall(r"0x[0-9a-f]+", ids)]


def prop(display, wid, name):
    """A property of window wid (of the root when None) as xprop prints its
    value, or None when the window does not have it."""
    where = ["-root"] if wid is None else ["-id", str(wid)]
    out = display.run("xprop", "-notype", *where, name, check=False).stdout
    m = re.match(re.escape(name) + r"\s*[:=]\s*(.*)$", out, re.S)
    if not m or m.group(1).strip() in ("not found.", "no such atom on any window."):
        return None
    return m.group(1).strip()

