"""Drives the real build/marne on a private Xvfb display, as a person would:
xdotool moves the pointer, clicks and types; xclip reads the clipboard;
xwininfo tells the stacking order. Each test gets its own display and
settings folder and removes them when it ends."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BINARY = os.environ.get("MARNE_BINARY", "build/marne")
TWIPS = 15  # twips per pixel


def px(twips):
    return int(round(twips / TWIPS))


class Display:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-noreset", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        with os.fdopen(r, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    raise RuntimeError("Xvfb did not start")
                number += c
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True, text=True, timeout=30)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class MarneTest(unittest.TestCase):
    """Starts marne on a fresh display; self.find(caption) waits for a window."""

    args = []

    def setUp(self):
        self.display = Display()
        self.config = tempfile.mkdtemp(prefix="marne-e2e-")
        self.env = dict(self.display.env, MARNE_CONFIG_DIR=self.config, QT_QPA_PLATFORM="xcb",
                        **self.services())
        self.serving = []
        self.launch()

    def launch(self):
        self.proc = subprocess.Popen([BINARY] + self.args, env=self.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def relaunch(self):
        """marne once more on the same display and settings, after the last one ended."""
        self.end_program()
        self.launch()

    def end_program(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()
        self.proc.stderr.close()

    def services(self):
        """Started on the display before marne; returns what marne's environment
        gains from them. None here."""
        return {}

    def tearDown(self):
        self.end_program()
        for serving in self.serving:
            if serving.poll() is None:
                serving.kill()
            serving.wait(timeout=10)
        self.display.close()
        shutil.rmtree(self.config, ignore_errors=True)

    def x(self, *args, check=True):
        return self.display.run(*args, check=check).stdout.strip()

    def find(self, caption, timeout=10.0):
        """The id of the visible window whose title is caption."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(caption), check=False)
            if out:
                return int(out.split()[0])
            if self.proc.poll() is not None:
                self.fail("marne exited with %s before %r appeared" % (self.proc.returncode, caption))
            time.sleep(0.05)
        self.fail("no window %r" % caption)

    def geometry(self, wid):
        out = self.x("xwininfo", "-id", str(wid))
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def stacking(self):
        """Top-level window ids from bottom to top (xwininfo lists the top first)."""
        out = self.x("xwininfo", "-root", "-children")
        return [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)][::-1]

    def click(self, wid, x, y, button=1):
        self.x("xdotool", "mousemove", "--window", str(wid), str(x), str(y), "click", str(button))

    def drag(self, wid, start, end, button=3):
        """Press over start, move in steps, release over end (window pixels)."""
        self.x("xdotool", "mousemove", "--window", str(wid), str(start[0]), str(start[1]), "mousedown", str(button))
        for i in range(1, 5):
            x = start[0] + (end[0] - start[0]) * i // 4
            y = start[1] + (end[1] - start[1]) * i // 4
            self.x("xdotool", "mousemove", "--window", str(wid), str(x), str(y))
            time.sleep(0.02)
        self.x("xdotool", "mouseup", str(button))

    def keys(self, *keys):
        self.x("xdotool", "key", "--delay", "20", *keys)

    def clipboard(self, timeout=5.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = self.display.run("xclip", "-o", "-selection", "clipboard", check=False)
            if r.returncode == 0:
                return r.stdout
            time.sleep(0.05)
        self.fail("nothing on the clipboard")

    def put_on_clipboard(self, text):
        """xclip owns the clipboard with text until someone else takes it: it
        exits then. Returns the xclip process."""
        serving = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"],
                                   env=self.display.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
        self.serving.append(serving)
        serving.stdin.write(text)
        serving.stdin.close()
        self.until(lambda: self.display.run("xclip", "-o", "-selection", "clipboard",
                                            check=False).stdout == text, message="xclip to own the clipboard")
        return serving

    def wait_exit(self, timeout=10.0):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail("marne did not exit")

    def until(self, predicate, timeout=5.0, message="condition"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return
            time.sleep(0.05)
        self.fail("timed out waiting for " + message)
