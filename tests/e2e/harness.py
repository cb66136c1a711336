# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real build/marne on a private Xvfb display, as a person would:
xdotool moves the pointer, clicks and types; xclip reads the clipboard;
xwininfo and xprop tell geometry and stacking. Each test gets its own display
and settings folder and removes them when it ends.

MARNE_E2E_WM names the window manager started on the display before marne:
empty for a bare X server, or one of WindowManager.COMMANDS; "running" for
a compositor already running on DISPLAY (its XWayland), which the tests
share and neither start nor end (tests/e2e/desktops); the pointer is then
the compositor's own, on the display MARNE_E2E_POINTER_DISPLAY names. A manager runs
inside dbus-run-session, as on a desktop, and marne joins that session bus.
Under a manager a window's position and size are its frame's (frame()),
stacking is the X server's order of the frames, and measuring waits
until the frame is there.
Windows are found by title among marne's (WM_CLASS "marne"): a manager's
panel has windows of its own, IceWM's clock among them."""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

# The tests send marne every ending signal. Started under nohup, the tests
# would hand marne a hang-up already ignored, which marne rightly keeps so.
signal.signal(signal.SIGHUP, signal.SIG_DFL)

BINARY = os.environ.get("MARNE_BINARY", "build/marne")
WM = os.environ.get("MARNE_E2E_WM", "")
TWIPS = 15  # twips per pixel
STARTUP_TIMEOUT = 10.0  # seconds for a window manager to come up; a limit, not a measurement
PASTE_GIVES_UP_WITHIN = 3.0  # seconds; a bound the program promises, not a measurement
SILENT_OWNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "silent_clipboard_owner.py")
# The X display a nested compositor's window is on. A person's pointer is the
# compositor's, moved there; XWayland's XTEST pointer never reaches the
# compositor, which then neither carries out a move a window asks of it nor
# sends clicks where that pointer is not over one of XWayland's windows.
POINTER_DISPLAY = os.environ.get("MARNE_E2E_POINTER_DISPLAY", "")


def px(twips):
    return int(round(twips / TWIPS))


def centre(rect):
    """The pixel at the middle of a control's twips (left, top, width, height)."""
    left, top, width, height = rect
    return px(left + width / 2), px(top + height / 2)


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
        self.pointer_env = self.env
        self.pointer_offset = None  # the pointer is this display's own

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env, check=check, capture_output=True, text=True, timeout=30)

    def mouse(self, *args):
        """xdotool ARGS on the display whose pointer is the person's."""
        subprocess.run(["xdotool", *args], env=self.pointer_env, check=True, capture_output=True, timeout=30)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


def run_until_shown(display, args, env, hang_guard, preexec_fn=None):
    """(status, stderr, whether a window showed) of marne ARGS: a run that
    shows a window is told to end (SIGTERM) once it has, the picker is left to
    its --timeout. The status is None when the run had not ended by itself
    within hang_guard seconds (a hang guard, never a measurement)."""
    p = subprocess.Popen([BINARY] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, preexec_fn=preexec_fn)
    shown = False
    deadline = time.monotonic() + hang_guard
    while not shown and p.poll() is None and time.monotonic() < deadline:
        shown = bool(display.run("xdotool", "search", "--onlyvisible", "--pid", str(p.pid),
                                 check=False).stdout.strip())
        time.sleep(0.05)
    if shown and "--pick-date" not in args:
        p.terminate()
    try:
        _, err = p.communicate(timeout=hang_guard)
    except subprocess.TimeoutExpired:
        p.kill()
        _, err = p.communicate()
        return None, err, shown
    return p.returncode, err, shown


def end_process(p):
    """Ends p if it still runs, waits for it and closes its pipes."""
    if p.poll() is None:
        p.kill()
    p.wait(timeout=10)
    for pipe in (p.stdin, p.stdout, p.stderr):
        if pipe:
            pipe.close()


def bind_refusal(source, target):
    """Why `source` cannot be bound over `target` in a private mount
    namespace here (unshare --mount needs root or CAP_SYS_ADMIN); None when
    it can."""
    try:
        r = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                            'mount --bind "$0" "$1"', source, target],
                           capture_output=True, text=True, timeout=30)
    except FileNotFoundError as e:
        return str(e)
    return None if r.returncode == 0 else (r.stderr.strip() or "status %d" % r.returncode)


def read_property(display, name, wid=None):
    """A property of the window (of the root when wid is None) as xprop prints
    its value, or None when the window does not have it."""
    where = ["-root"] if wid is None else ["-id", str(wid)]
    out = display.run("xprop", "-notype", *where, name, check=False).stdout
    m = re.match(re.escape(name) + r"\s*[:=]\s*(.*)$", out, re.S)
    if not m or m.group(1).strip() in ("not found.", "no such atom on any window."):
        return None
    return m.group(1).strip()


# i3 without a configuration of its own would start its set-up wizard. It has
# no "above" state: the README's rule floats marne's windows, and floating
# windows stay above tiled ones.
I3_CONFIG = """# i3 config file (v4)
font pango:monospace 8
for_window [class="^marne$"] floating enable
"""


RUNNING = "running"


class RunningDisplay(Display):
    """The X display a compositor already runs (DISPLAY, its session bus
    DBUS_SESSION_BUS_ADDRESS): left running when a test ends."""

    def __init__(self):
        if not os.environ.get("DISPLAY"):
            raise RuntimeError("MARNE_E2E_WM=%s needs DISPLAY" % RUNNING)
        self.proc = None
        self.name = os.environ["DISPLAY"]
        self.env = dict(os.environ)
        # marne asks for xcb on DISPLAY; a Wayland socket would only tempt other tools.
        self.env.pop("WAYLAND_DISPLAY", None)
        self.pointer_env = self.env
        self.pointer_offset = None
        if POINTER_DISPLAY:
            self.pointer_env = dict(self.env, DISPLAY=POINTER_DISPLAY)
            self.pointer_offset = self.compositor_window()

    def compositor_window(self):
        """Where on the pointer's display the compositor shows this display's
        screen: the top-left of its window there as big as this screen (read
        with xwininfo: python-xlib mixes up two servers' extension events)."""
        size = re.search(r"Width: (\d+).*?Height: (\d+)", self.run("xwininfo", "-root").stdout, re.S).groups()
        outer = subprocess.run(["xwininfo", "-root", "-children"], env=self.pointer_env, check=True,
                               capture_output=True, text=True, timeout=30).stdout
        for x, y in re.findall(r"\s%sx%s\+(-?\d+)\+(-?\d+)\s" % size, outer):
            return int(x), int(y)
        raise RuntimeError("no window of the compositor on %s" % POINTER_DISPLAY)

    def close(self):
        pass

    def screen_image(self):
        """The compositor's screen as a person sees it: a function of x, y
        (pixels of this display) giving (r, g, b). Read with xwd: python-xlib
        cannot hold connections to two servers."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.pointer_env, check=True,
                              capture_output=True, timeout=30).stdout
        fields = struct.unpack(">25I", data[:100])
        header, order, bits, line, masks, colours = fields[0], fields[7], fields[11], fields[12], fields[14:17], fields[19]
        pixels = data[header + colours * 12:]
        step = bits // 8
        byteorder = "big" if order else "little"
        ox, oy = self.pointer_offset

        def at(x, y):
            i = (oy + y) * line + (ox + x) * step
            return channels(int.from_bytes(pixels[i:i + step], byteorder), masks)

        return at


def channels(value, masks):
    """(r, g, b) of a pixel value by its visual's red, green and blue masks."""
    return tuple((value & m) >> ((m & -m).bit_length() - 1) for m in masks)


class WindowManager:
    """A window manager on the display, in a home of its own: as installed,
    whatever the user running the tests has configured, inside a session bus
    of its own (self.bus is its address)."""

    COMMANDS = {
        "openbox": ["openbox", "--sm-disable"],
        "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
        "icewm": ["icewm"],
        "fluxbox": ["fluxbox"],
        "metacity": ["metacity"],
        "i3": ["i3", "-c", "{home}/i3.config"],
    }

    def __init__(self, name, display):
        if name not in self.COMMANDS:
            raise RuntimeError("unknown window manager %r (MARNE_E2E_WM)" % name)
        self.name = name
        self.home = tempfile.mkdtemp(prefix="marne-e2e-wm-")
        with open(os.path.join(self.home, "i3.config"), "w") as f:
            f.write(I3_CONFIG)
        env = dict(display.env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"), XDG_DATA_HOME=os.path.join(self.home, "data"))
        command = [a.format(home=self.home) for a in self.COMMANDS[name]]
        # The session's address comes back through a pipe before the manager starts.
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS" >&%d; exec "$@"' % w,
             "sh"] + command,
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            pass_fds=(w,), start_new_session=True)
        os.close(w)
        with os.fdopen(r) as f:
            self.bus = f.readline().strip()
        # Up once it names its check window on the root, as EWMH says.
        deadline = time.monotonic() + STARTUP_TIMEOUT
        while True:
            check = read_property(display, "_NET_SUPPORTING_WM_CHECK")
            if check and re.search(r"0x[0-9a-f]+", check):
                break
            if self.proc.poll() is not None:
                self.close()
                raise RuntimeError("%s exited with %s" % (name, self.proc.returncode))
            if time.monotonic() > deadline:
                self.close()
                raise RuntimeError("%s did not come up" % name)
            time.sleep(0.05)
        try:
            self.wait_until_managing(display, deadline)
        except BaseException:
            self.close()
            raise

    def wait_until_managing(self, display, deadline):
        """Openbox names its check window a moment before it takes every map
        request: once in a few dozen starts a window mapped just then is never
        shown. Up, then, once a probe window it was asked to map is shown."""
        from Xlib import X
        import Xlib.display
        conn = Xlib.display.Display(display.name)
        try:
            screen = conn.screen()
            while True:
                probe = screen.root.create_window(0, 0, 1, 1, 0, screen.root_depth)
                probe.map()
                conn.flush()
                asked = time.monotonic()
                while time.monotonic() - asked < 1.0:
                    if probe.get_attributes().map_state == X.IsViewable:
                        probe.destroy()
                        conn.sync()
                        return
                    time.sleep(0.02)
                probe.destroy()
                conn.sync()
                if time.monotonic() > deadline:
                    raise RuntimeError("%s does not show windows" % self.name)
        finally:
            conn.close()

    def close(self):
        # The manager, its helpers (panels, bars) and the bus: one process group.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.proc.wait(timeout=10)
                break
            except subprocess.TimeoutExpired:
                continue
        shutil.rmtree(self.home, ignore_errors=True)


class MarneTest(unittest.TestCase):
    """Starts marne on a fresh display, under the window manager MARNE_E2E_WM
    names (self.wm, empty when bare); self.find(caption) waits for a window."""

    args = []
    environment = {}  # more variables for marne
    stdout = subprocess.PIPE  # where marne's standard output goes
    wm = WM
    pixels = None  # the connection pixel() reads through, once it has

    def setUp(self):
        self.manager = None
        if self.wm == RUNNING:
            self.display = RunningDisplay()
        else:
            self.display = Display()
        if self.wm and self.wm != RUNNING:
            try:
                self.manager = WindowManager(self.wm, self.display)
            except BaseException:
                self.display.close()
                raise
        self.config = tempfile.mkdtemp(prefix="marne-e2e-")
        # Qt warns on standard error when it has none.
        self.runtime = tempfile.mkdtemp(prefix="marne-run-")
        self.env = dict(self.display.env, MARNE_CONFIG_DIR=self.config, QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=self.runtime)
        if self.manager:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self.manager.bus
        self.serving = []
        try:
            self.env.update(self.services())
        except BaseException:
            self.close_display()
            raise
        self.env.update(self.environment)
        self.launch()
        # A subclass's setUp that fails after this has no tearDown: marne
        # and its display would outlive the test (and, on a compositor's
        # display, stand in the next tests' way).
        self.addCleanup(lambda: self.ended or MarneTest.tearDown(self))

    ended = False  # MarneTest.tearDown has run

    def launch(self):
        self.proc = subprocess.Popen([BINARY] + self.args, env=self.env,
                                     stdout=self.stdout, stderr=subprocess.PIPE, text=True)

    def relaunch(self):
        """marne once more on the same display and settings, after the last one ended."""
        self.end_program()
        self.launch()

    def spawn(self, *args):
        """Another marne on this display and settings folder, beside the first."""
        return subprocess.Popen([BINARY, *args], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def end_program(self):
        end_process(self.proc)

    def services(self):
        """Started on the display before marne; returns what marne's environment
        gains from them. None here."""
        return {}

    def tearDown(self):
        if self.pixels:
            self.pixels.close()
        self.end_program()
        if self.wm == RUNNING:
            # The display outlives the test: a button a failed test left
            # down would hold the next test's pointer.
            for button in ("1", "2", "3"):
                self.mouse("mouseup", button)
        for serving in self.serving:
            end_process(serving)
        self.close_display()
        self.ended = True

    def close_display(self):
        if self.manager:
            self.manager.close()
        self.display.close()
        shutil.rmtree(self.config, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)

    def ini_path(self):
        return os.path.join(self.config, "CLOCK.INI")

    def pixel(self, wid, x, y):
        """(r, g, b) of the window's pixel at x, y, read back from the X
        server; None while the window cannot be read."""
        at = self.image(wid, x, y, 1, 1)
        return at(0, 0) if at else None

    def image(self, wid, x, y, width, height):
        """The window's pixels in the rectangle, read back from the X server:
        a function of x, y (pixels of the rectangle) giving (r, g, b); None
        while the window cannot be read."""
        from Xlib import X, error
        import Xlib.display
        if self.pixels is None:
            self.pixels = Xlib.display.Display(self.display.name)
        try:
            window = self.pixels.create_resource_object("window", wid)
            visual_id = window.get_attributes().visual
            image = window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        except error.XError:
            return None
        info = self.pixels.display.info
        screen = self.pixels.screen()
        visual = next(v for d in screen.allowed_depths for v in d.visuals if v.visual_id == visual_id)
        step = next(f.bits_per_pixel for f in info.pixmap_formats if f.depth == image.depth) // 8
        line = len(image.data) // height
        order = "little" if info.image_byte_order == X.LSBFirst else "big"
        masks = (visual.red_mask, visual.green_mask, visual.blue_mask)

        def at(px, py):
            i = py * line + px * step
            return channels(int.from_bytes(image.data[i:i + step], order), masks)

        return at

    def x(self, *args, check=True):
        return self.display.run(*args, check=check).stdout.strip()

    def find(self, caption, timeout=10.0):
        """The id of the visible window whose title is caption."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            shown = self.marne_windows(caption)
            if shown:
                return shown[0]
            if self.proc.poll() is not None:
                self.fail("marne exited with %s before %r appeared" % (self.proc.returncode, caption))
            time.sleep(0.05)
        self.fail("no window %r" % caption)

    def focused(self):
        """The window with the keyboard focus, or None while no window has
        it (a compositor between two windows of its own choosing)."""
        out = self.x("xdotool", "getwindowfocus", check=False)
        return int(out) if out.isdigit() else None

    def visible(self, caption):
        """Whether a window titled caption is shown."""
        return bool(self.marne_windows(caption))

    def marne_windows(self, caption):
        """The shown windows titled caption whose WM_CLASS is marne's."""
        out = self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(caption), check=False)
        return [int(w) for w in out.split() if '"marne"' in (self.property(int(w), "WM_CLASS") or "")]

    def geometry(self, wid):
        """The client area: absolute x, y and its width, height (pixels)."""
        out = self.x("xwininfo", "-id", str(wid))
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def property(self, wid, name):
        """A window property as xprop prints its value, or None."""
        return read_property(self.display, name, wid)

    def manager_supports(self, atom):
        """Whether the manager lists atom in the root's _NET_SUPPORTED."""
        return bool(self.wm) and atom in (read_property(self.display, "_NET_SUPPORTED") or "")

    def framed(self, wid):
        """Whether the manager has taken the window (WM_STATE) and said how
        wide its frame is; always so on a bare server. Metacity puts no frame
        round an undecorated window and i3 tells no frame's extents: the
        frame is then none, as marne sees it too."""
        if not self.wm:
            return True
        if self.property(wid, "WM_STATE") is None:
            return False
        if self.property(wid, "_NET_FRAME_EXTENTS") or not self.manager_supports("_NET_FRAME_EXTENTS"):
            return True
        return not self.decorated(wid)

    def decorated(self, wid):
        """Whether the window asks for decorations (_MOTIF_WM_HINTS)."""
        motif = [int(v, 16) for v in (self.property(wid, "_MOTIF_WM_HINTS") or "0").split(",")]
        return not (len(motif) >= 3 and motif[0] & 2 and motif[2] == 0)

    def extents(self, wid):
        """The frame's left, right, top, bottom widths (pixels), once framed."""
        if not self.wm:
            return 0, 0, 0, 0
        self.until(lambda: self.framed(wid), message="the frame of window %d" % wid)
        told = self.property(wid, "_NET_FRAME_EXTENTS")
        if told:
            return tuple(int(v) for v in told.split(","))
        if self.manager_supports("_NET_FRAME_EXTENTS") or not self.decorated(wid):
            # An undecorated window: weston's top-level round it is only an
            # invisible shadow margin.
            return 0, 0, 0, 0
        # i3 and weston tell no extents: the frame is the window's top-level ancestor.
        x, y, w, h = self.geometry(wid)
        fx, fy, fw, fh = self.geometry(self.top_level(wid))
        return x - fx, fx + fw - x - w, y - fy, fy + fh - y - h

    def top_level(self, wid):
        """The window's ancestor that is a child of the root: its frame, if any."""
        while True:
            tree = self.x("xwininfo", "-children", "-id", str(wid))
            parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
            root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
            if parent == root:
                return wid
            wid = parent

    def manager_name(self):
        """The manager's name as its check window tells it, or None."""
        check = re.search(r"0x[0-9a-f]+", read_property(self.display, "_NET_SUPPORTING_WM_CHECK") or "")
        name = read_property(self.display, "_NET_WM_NAME", int(check.group(0), 16)) if check else None
        return name.strip('"') if name else None

    def weston(self):
        """Whether the manager is weston's: it drops where a window asked to
        be once the window has configured itself before mapping (Qt always
        does), and puts it at the top-left; and it gives the focus only to a
        window clicked, setting it back when a client moves it."""
        return self.manager_name() == "Weston WM"

    def places_as_asked(self):
        """Whether windows go where they ask to be: bare, or under a manager
        that takes a client's moves (_NET_MOVERESIZE_WINDOW). sway's and
        weston's XWayland managers take none: sway centres every floating
        window as it maps it, and again at each move the window asks for;
        weston keeps a window where it was at the map request."""
        return not self.wm or self.manager_supports("_NET_MOVERESIZE_WINDOW")

    def honours_above(self):
        """Whether windows asking to stay above others do (i3 has no such state)."""
        return not self.wm or self.manager_supports("_NET_WM_STATE_ABOVE")

    def frame(self, wid):
        """The window's outer rectangle x, y, width, height (pixels): its
        manager's frame, or the window itself on a bare server."""
        left, right, top, bottom = self.extents(wid)
        x, y, w, h = self.geometry(wid)
        return x - left, y - top, w + left + right, h + top + bottom

    def stacking(self):
        """marne's shown top-level windows from bottom to top, as the X server
        stacks them (the managers' own lists disagree on their order: IceWM's
        _NET_CLIENT_LIST_STACKING runs top to bottom)."""
        out = self.x("xdotool", "search", "--onlyvisible", "--class", "^marne$", check=False)
        clients = [int(w) for w in out.split()]
        return sorted(clients, key=self.stacking_key)

    def stacking_key(self, wid):
        """The places of the window's ancestors among their siblings, from the
        root's child down: windows compare as the server stacks them."""
        from Xlib import error
        import Xlib.display
        if self.pixels is None:
            self.pixels = Xlib.display.Display(self.display.name)
        key, window = [], self.pixels.create_resource_object("window", wid)
        try:
            while True:
                tree = window.query_tree()
                if not tree.parent:
                    break
                siblings = [c.id for c in tree.parent.query_tree().children]  # bottom to top
                key.insert(0, siblings.index(window.id))
                window = tree.parent
        except (error.XError, ValueError):
            return []
        return key

    def above(self, upper, lower):
        order = self.stacking()
        return upper in order and lower in order and order.index(upper) > order.index(lower)

    def pointer_to(self, wid, x, y):
        """xdotool's words that put the pointer over pixel x, y of the window
        (of the screen when wid is None)."""
        offset = self.display.pointer_offset
        if offset is None:
            where = [] if wid is None else ["--window", str(wid)]
            return ["mousemove", *where, str(x), str(y)]
        if wid is not None:
            wx, wy = self.geometry(wid)[:2]
            x, y = wx + x, wy + y
        return ["mousemove", str(offset[0] + x), str(offset[1] + y)]

    def mouse(self, *args):
        """xdotool ARGS, moving and pressing the pointer a person would."""
        self.display.mouse(*args)

    def move_pointer(self, wid, x, y):
        """Puts the pointer over pixel x, y of the window (of the screen when
        wid is None), there once marne's display has it there. On a
        compositor it first waits, as a person does, until the window is
        shown as drawn."""
        if self.display.pointer_offset is None:
            self.mouse(*self.pointer_to(wid, x, y))
            return
        if wid is not None:
            self.until_shown(wid)
        # From beside the window: a pointer already there (the last test's,
        # over a window just like this one) must move for the compositor to
        # pick the window that is under it now, and a fresh mutter passes on
        # where its pointer comes into a window but none of its moves inside
        # until the first click.
        self.come_in(wid, x, y)
        sx, sy = x, y
        if wid is not None:
            wx, wy = self.geometry(wid)[:2]
            sx, sy = wx + x, wy + y
        # A menu holds the pointer while it is open: XWayland names no
        # window under it then, and the menu still gets the click.
        named = wid is not None and "Override Redirect State: no" in self.x("xwininfo", "-id", str(wid))
        wanted = "x:%d y:%d screen:0 window:%s" % (sx, sy, wid) if named else "x:%d y:%d " % (sx, sy)
        seen = []
        aim = [x, y]

        def there():
            seen.append(self.x("xdotool", "getmouselocation"))
            if seen[-1].startswith(wanted):
                return True
            # sway rounds its pointer's place on the way to XWayland: a pixel
            # short is made up by aiming that much further, as a hand would.
            at = re.match(r"x:(-?\d+) y:(-?\d+) ", seen[-1])
            if at:
                dx, dy = sx - int(at.group(1)), sy - int(at.group(2))
                if (dx, dy) != (0, 0) and abs(dx) <= 2 and abs(dy) <= 2:
                    # Within two pixels of the target: a move the compositor
                    # let go must not lead the aim astray.
                    aim[0] = max(x - 2, min(x + 2, aim[0] + dx))
                    aim[1] = max(y - 2, min(y + 2, aim[1] + dy))
                    self.mouse(*self.pointer_to(wid, *aim))
                    if len(seen) % 10:
                        return False
            # A compositor picks the window under its pointer as it moves: one
            # mapped under a pointer that stays (or a motion it let go) is
            # found once the hand comes in again, now and then.
            if len(seen) % 10 == 0:
                self.come_in(wid, *aim)
            return False

        try:
            self.until(there, message="the pointer at %s" % wanted)
        except AssertionError:
            under = re.search(r"window:(\d+)", seen[-1])
            name = self.property(int(under.group(1)), "WM_NAME") if under else None
            self.fail("the pointer not at %s but %s (%s)" % (wanted, seen[-1], name))

    def come_in(self, wid, x, y):
        """Moves the pointer to pixel x, y of the window from beside it (a
        pixel beside on the screen when wid is None)."""
        if wid is None:
            self.mouse(*self.pointer_to(None, x + 1, y))
            self.mouse(*self.pointer_to(None, x, y))
            return
        wx, _, width, _ = self.geometry(wid)
        self.mouse(*self.pointer_to(wid, -60 if wx >= 60 else width + 60, y))
        time.sleep(0.05)  # pacing for the pointer, as a hand moves
        self.mouse(*self.pointer_to(wid, x, y))
        # Then a pixel on inside and back, as a hand settles: sway's XWayland
        # moves its pointer at the next press by as much as the move that
        # came into the window, unless a move inside came between (the press
        # lands outside, on the root). A fresh mutter lets these two go.
        step = 1 if x + 1 < width else -1
        self.mouse(*self.pointer_to(wid, x + step, y))
        self.mouse(*self.pointer_to(wid, x, y))

    def until_shown(self, wid):
        """Waits until the compositor's screen shows the window as marne drew
        it, twice in a row: mutter zooms a window in as it maps it, for a
        quarter of a second, and sends a click meanwhile to whatever is under
        the zoomed picture (XWayland names the window under its pointer from
        the first). A fading window at the same place matches only once."""
        streak = []

        def steady():
            streak.append(self.shown_as_drawn(wid))
            return streak[-2:] == [True, True]

        self.until(steady, timeout=10, message="the compositor to show window %d as drawn" % wid)

    def shown_as_drawn(self, wid):
        """Whether the compositor's screen has the window's own pixels wherever
        no window of marne's above covers it, nor its shadow, but by the
        pointer (some compositors draw theirs in). Sampled; a caret blinking,
        or a repaint the compositor shows a frame late, may differ."""
        try:
            x, y, width, height = self.geometry(wid)
        except subprocess.CalledProcessError:
            return True  # gone: the caller's own check says so
        at = self.image(wid, 0, 0, width, height) if width and height else None
        if at is None:
            return True
        screen = self.pixels.screen()
        left, top = max(x, 0), max(y, 0)
        right, bottom = min(x + width, screen.width_in_pixels), min(y + height, screen.height_in_pixels)
        order = self.stacking()
        above = order[order.index(wid) + 1:] if wid in order else []
        shadow = 40  # pixels round a frame, mutter's at most
        covers = [(cx - shadow, cy - shadow, cw + 2 * shadow, ch + 2 * shadow)
                  for cx, cy, cw, ch in (self.geometry(self.top_level(w)) for w in above)]
        out = subprocess.run(["xdotool", "getmouselocation"], env=self.display.pointer_env, check=True,
                             capture_output=True, text=True, timeout=30).stdout
        at_x, at_y = (int(v) for v in re.match(r"x:(-?\d+) y:(-?\d+)", out).groups())
        hand_x, hand_y = at_x - self.display.pointer_offset[0], at_y - self.display.pointer_offset[1]
        seen = self.display.screen_image()
        same = total = 0
        for py in range(top, bottom, 5):
            for px in range(left, right, 5):
                if -32 <= px - hand_x < 64 and -32 <= py - hand_y < 64:
                    continue
                if any(cx <= px < cx + cw and cy <= py < cy + ch for cx, cy, cw, ch in covers):
                    continue
                total += 1
                same += at(px - x, py - y) == seen(px, py)
        return total < 50 or same >= 0.98 * total

    def click(self, wid, x, y, button=1):
        self.move_pointer(wid, x, y)
        self.mouse("click", str(button))

    def drag(self, wid, start, end, button=3):
        """Press over start, move in steps, release over end: pixels of the
        window, or of the screen when wid is None."""
        self.move_pointer(wid, *start)
        self.mouse("mousedown", str(button))
        for i in range(1, 5):
            x = start[0] + (end[0] - start[0]) * i // 4
            y = start[1] + (end[1] - start[1]) * i // 4
            self.mouse(*self.pointer_to(wid, x, y))
            time.sleep(0.02)  # pacing for the pointer, not a measurement
        self.mouse("mouseup", str(button))

    def answered(self, wid):
        """Returns once marne has handled every event the X server queued for
        it before now: it answers a _NET_WM_PING sent to wid after them (a
        manager's last word on a move it made, say)."""
        from Xlib import X, protocol
        import Xlib.display
        conn = Xlib.display.Display(self.display.name)
        try:
            root = conn.screen().root
            root.change_attributes(event_mask=X.StructureNotifyMask)  # where Qt answers
            protocols = conn.intern_atom("WM_PROTOCOLS")
            ping = conn.intern_atom("_NET_WM_PING")
            window = conn.create_resource_object("window", wid)
            stamp = 0x5EED
            window.send_event(protocol.event.ClientMessage(
                window=window, client_type=protocols, data=(32, [ping, stamp, wid, 0, 0])))
            conn.flush()
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                while conn.pending_events():
                    e = conn.next_event()
                    if e.type == X.ClientMessage and e.client_type == protocols \
                            and list(e.data[1][:2]) == [ping, stamp]:
                        return
                time.sleep(0.02)
            self.fail("marne did not answer")
        finally:
            conn.close()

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

    def put_on_clipboard(self, text, selection="clipboard"):
        """xclip owns the clipboard (or the selection named, "primary") with
        text until someone else takes it: it exits then. Returns the xclip process."""
        serving = subprocess.Popen(["xclip", "-selection", selection, "-quiet"],
                                   env=self.display.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, text=True)
        self.serving.append(serving)
        serving.stdin.write(text)
        serving.stdin.close()

        def owned():
            # xclip serves one reader at a time and drops a request that
            # comes while it hands a large text over in chunks: to mutter,
            # say, which reads every new clipboard to keep it. A read that
            # gets no answer is given up and asked again.
            try:
                read = subprocess.run(["xclip", "-o", "-selection", selection], env=self.display.env,
                                      capture_output=True, text=True, timeout=2)
            except subprocess.TimeoutExpired:
                return False
            return read.stdout == text

        self.until(owned, timeout=15, message="xclip to own the clipboard")
        return serving

    def assert_paste_gives_up(self, paste_then_copy, selection="CLIPBOARD"):
        """paste_then_copy() pastes from an owner of the selection that never
        answers, then copies: the copy takes the selection from the owner,
        which ends then, the moment the program answers again. The paste gives
        up at 1.5 s; the rest of the bound is room for a loaded machine (Qt's
        own wait is 5 s for each format it asks for)."""
        owner = subprocess.Popen([sys.executable, SILENT_OWNER, selection], env=self.display.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.serving.append(owner)
        self.assertEqual(owner.stdout.readline().strip(), "owned")
        started = time.monotonic()
        paste_then_copy()
        try:
            owner.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("the program did not answer after the paste")
        answered = time.monotonic() - started
        owner.stdout.close()
        self.assertLess(answered, PASTE_GIVES_UP_WITHIN)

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
