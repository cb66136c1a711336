# SPDX-License-Identifier: GPL-3.0-or-later
"""The desk clock end to end: opened from the start window, dragged with the
mouse, closed with Ctrl + right click or Quit, CLOCK.INI read back, and the
hints a window manager reads from the strip, bare and under openbox."""

import os
import signal
import re
import subprocess
import time
import unittest

import layouts
from harness import RUNNING, MarneTest, centre, px, read_property

SCREEN_W, SCREEN_H = 1280, 1024
# Buttons of the start window and of "Clock Setup".
CLOCK = centre(layouts.captioned("marne1", "Clock"))
# A point of the start window's text box that the setup window beside it leaves free.
_TEXT1 = layouts.rect("marne1", "Text1")
TEXT1 = (px(_TEXT1[0] + _TEXT1[2]) - 40, px(_TEXT1[1]) + 40)
QUIT = centre(layouts.captioned("FRM_Opts", "Quit"))
HIDE = centre(layouts.captioned("FRM_Opts", "Hide"))
# The text part of the size box, left of its arrow.
_SIZE = layouts.rect("FRM_Opts", "CMB_Size")
SIZE_TEXT = (px(_SIZE[0] + 300), px(_SIZE[1] + 150))

# Where the strip's default place is: it is mapped there under every manager.
DEFAULT_X = px(int(SCREEN_W * 15 * 0.71))
DEFAULT_Y = px(int(SCREEN_H * 15 * 0.003))

KEY_ORDER = [("Position", "Top"), ("Position", "Left"), ("Colour", "Background"),
             ("Colour", "Foreground"), ("Options", "Date"), ("Options", "Time"),
             ("Options", "Free"), ("Typeface", "Font"), ("Typeface", "Fontsize")]


def parse_ini(text):
    """(section, key, value) in file order."""
    entries, section = [], None
    for line in text.splitlines():
        m = re.match(r"^\[(.*)\]$", line)
        if m:
            section = m.group(1)
        elif "=" in line:
            key, value = line.split("=", 1)
            entries.append((section, key, value))
    return entries


DRAG_DISTANCE = 10  # Qt's default, in pixels at scale 1


class ClockTest(MarneTest):
    def read_ini(self):
        with open(self.ini_path()) as f:
            return parse_ini(f.read())

    def saved_position(self):
        values = {k: v for _, k, v in self.read_ini()}
        return int(values["Left"]), int(values["Top"])

    def drag_lag(self):
        """How far the strip may end up from where it was dragged to: sway
        starts the move it is handed from where the pointer is then, not from
        the press, and undoes the strip's own moves before it, so the strip
        trails the pointer by what it moved before the drag distance."""
        return 0 if self.places_as_asked() else DRAG_DISTANCE + 2

    def near(self, at, wanted):
        return abs(at[0] - wanted[0]) + abs(at[1] - wanted[1]) <= self.drag_lag()

    def assertDroppedAt(self, at, wanted):
        self.assertTrue(self.near(at, wanted), "the strip dropped at %s, not at %s" % (at, wanted))

    def drag_strip(self, strip, dx, dy):
        """Left-drags the strip by dx, dy pixels in five steps; returns the
        strip's new corner once it is there and the button is up."""
        from Xlib import X
        import Xlib.display
        told = Xlib.display.Display(self.display.name)
        told.create_resource_object("window", strip).change_attributes(event_mask=X.StructureNotifyMask)
        told.sync()
        x0, y0, w, h = self.frame(strip)
        grab = (w // 2, h // 2)
        end = (x0 + grab[0] + dx, y0 + grab[1] + dy)
        self.move_pointer(strip, *grab)
        self.mouse("mousedown", "1")
        try:
            if self.drag_lag():
                # A hand's first pixels, one at a time, as far as Qt's drag
                # distance: the manager that takes the move over then starts
                # it no further from the press than a hand would.
                sx, sy = (dx > 0) - (dx < 0), (dy > 0) - (dy < 0)
                for i in range(1, DRAG_DISTANCE + 2):
                    px = sx * (i if not sy else i // 2)
                    py = sy * (i if not sx else (i + 1) // 2)
                    self.mouse(*self.pointer_to(None, x0 + grab[0] + px, y0 + grab[1] + py))
                    time.sleep(0.02)  # pacing for the pointer, not a measurement
            for i in range(1, 6):
                self.mouse(*self.pointer_to(None, x0 + grab[0] + dx * i // 5, y0 + grab[1] + dy * i // 5))
                time.sleep(0.02)  # pacing for the pointer, not a measurement

            # A manager that takes the move over after the last step moves
            # the strip at the next motion: the hand goes on moving, a pixel
            # off and back, until the strip is where it was taken to.
            last = []

            def followed():
                last[:] = self.frame(strip)[:2]
                if self.near(tuple(last), (x0 + dx, y0 + dy)):
                    return True
                self.mouse(*self.pointer_to(None, end[0] + 1, end[1]))
                self.mouse(*self.pointer_to(None, *end))
                return False

            self.until(followed, message="the strip to follow")
        except AssertionError:
            self.fail("the strip not moved from %s to %s but at %s" % ((x0, y0), (x0 + dx, y0 + dy), last))
        finally:
            self.mouse("mouseup", "1")
        # A manager's move tells the strip where it is when the move ends:
        # the strip has heard it once it answers a ping sent after, and Qt
        # has passed it on once a second ping is answered.
        cx, cy = self.geometry(strip)[:2]
        try:
            deadline = time.monotonic() + 10
            while True:
                e = told.next_event() if told.pending_events() else None
                if e is not None and e.type == X.ConfigureNotify and (e.x, e.y) == (cx, cy):
                    break
                if e is None:
                    self.assertLess(time.monotonic(), deadline, "the strip was not told its place")
                    time.sleep(0.02)
        finally:
            told.close()
        self.answered(strip)
        self.answered(strip)
        return self.frame(strip)[:2]


class Clock(ClockTest):

    def open_clock(self):
        start = self.find("Marne Demo")
        self.click(start, *CLOCK)
        return start, self.find("Clock"), self.find("Clock Setup")

    def gone(self, caption):
        return not self.visible(caption)

    def ctrl_right_click(self, wid, x, y):
        self.move_pointer(wid, x, y)
        # Held on the keyboard the compositor reads, as its pointer is: the
        # click that gives weston's focus to the strip tells XWayland the
        # compositor's modifiers, and a Ctrl only XWayland knew is let go.
        self.mouse("keydown", "ctrl")
        self.mouse("click", "3")
        self.mouse("keyup", "ctrl")

    def test_clock_opens_at_the_default_place_and_quit_writes_all_nine_keys(self):
        start, strip, setup = self.open_clock()
        x, y, w, h = self.frame(strip)
        self.assertGreater(w, 16)
        if self.places_as_asked():
            self.assertAlmostEqual(x, DEFAULT_X, delta=1)
            self.assertAlmostEqual(y, DEFAULT_Y, delta=1)
            sx, sy, _, _ = self.frame(start)
            ox, oy, ow, _ = self.frame(setup)
            self.assertEqual(oy, sy)
            self.assertAlmostEqual(ox, sx - ow / 2, delta=1)
        else:
            # A manager that keeps a shown window where it put it may keep its
            # own panel over the default place at the top (weston's, where no
            # click reaches the strip): the strip opens centred instead.
            self.assertAlmostEqual(x + w / 2, SCREEN_W / 2, delta=1)
            self.assertAlmostEqual(y + h / 2, SCREEN_H / 2, delta=1)
        self.assertFalse(os.path.exists(self.ini_path()), "opening wrote CLOCK.INI")

        self.click(setup, *QUIT)
        self.until(lambda: self.gone("Clock") and self.gone("Clock Setup"), message="both windows closed")
        self.until(lambda: os.path.exists(self.ini_path()), message="CLOCK.INI")
        entries = self.read_ini()
        self.assertEqual([(s, k) for s, k, _ in entries], KEY_ORDER)
        values = {k: v for _, k, v in entries}
        self.assertEqual((int(values["Top"]), int(values["Left"])), (y * 15, x * 15))
        self.assertEqual(values["Background"], "12632256")
        self.assertEqual(values["Foreground"], "0")
        self.assertEqual(values["Date"], "0")
        self.assertEqual(values["Fontsize"], "8.25")
        self.assertIsNone(self.proc.poll(), "the start window went with the clock")

    def test_a_dragged_strip_is_saved_where_it_was_dropped_and_read_back(self):
        start, strip, setup = self.open_clock()
        x0, y0, w, h = self.frame(strip)
        x, y = self.drag_strip(strip, -300, 200)
        self.assertDroppedAt((x, y), (x0 - 300, y0 + 200))

        self.ctrl_right_click(strip, w // 2, h // 2)
        self.until(lambda: self.gone("Clock") and self.gone("Clock Setup"), message="both windows closed")
        self.until(lambda: os.path.exists(self.ini_path()), message="CLOCK.INI")
        self.assertEqual(self.saved_position(), (x * 15, y * 15))

        # Opened again, the clock comes back where it was left, where the
        # manager maps windows where they ask to be (sway centres them).
        self.click(start, *CLOCK)
        again = self.find("Clock")
        if self.places_as_asked():
            self.assertEqual(self.frame(again)[:2], (x, y))

    def test_the_strip_stays_where_it_was_dropped_when_the_pointer_goes_on(self):
        # XWayland tells the release of a move the manager made only once
        # the pointer is over one of marne's windows again, far from the strip.
        start, strip, _ = self.open_clock()
        x, y = self.drag_strip(strip, -200, 100)
        sx, sy = self.geometry(start)[:2]
        self.move_pointer(None, sx + TEXT1[0], sy + TEXT1[1])
        self.answered(strip)
        self.answered(strip)
        self.assertEqual(self.frame(strip)[:2], (x, y))
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.saved_position(), (x * 15, y * 15))

    def test_a_pasted_line_of_a_megabyte_leaves_the_program_answering_and_a_logout_saves(self):
        start, strip, _ = self.open_clock()
        x, y = self.drag_strip(strip, -200, 100)
        line = "7" * 1_000_000  # not one break opportunity
        serving = self.put_on_clipboard(line)
        self.click(start, *TEXT1)
        self.x("xdotool", "windowfocus", "--sync", str(start))
        self.keys("ctrl+a", "ctrl+v", "ctrl+a", "ctrl+c")
        # Copying takes the clipboard from xclip, which then exits: the keys
        # after the paste have been answered.
        try:
            serving.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("still busy with the pasted line")
        self.assertEqual(self.clipboard(), line, "the text box did not keep the line whole")
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.saved_position(), (x * 15, y * 15))

    def test_a_stored_position_and_colours_are_read_back(self):
        with open(self.ini_path(), "w") as f:
            f.write("[Position]\nTop=1500\nLeft=3000\n[Colour]\nBackground=8388608\nForeground=65535\n")
        _, strip, _ = self.open_clock()
        if self.places_as_asked():
            self.assertEqual(self.frame(strip)[:2], (200, 100))

        # The strip's background, at a corner the centred line leaves free.
        self.assertEqual(self.pixel(strip, 1, 1), (0, 0, 128))
        # The line around the middle of the strip, whatever height the manager
        # gave it (sway makes it at least 50 px high): by the next tick, at
        # the latest, once the strip has its size.
        _, _, w, h = self.geometry(strip)

        def centred():
            ink = self.ink_rows(strip, w, h, (0, 0, 128))
            return ink and abs((ink[0] + ink[-1]) / 2 - h / 2) <= max(h / 4, 4)

        self.until(centred, message="the line around the middle of the strip's %d rows" % h)

    def ink_rows(self, wid, w, h, background):
        """The rows of the window's w x h pixels where anything but the background shows."""
        return [y for y in range(h) if any(self.pixel(wid, x, y) != background for x in range(0, w, 2))]

    def test_a_font_size_below_a_point_is_no_size(self):
        with open(self.ini_path(), "w") as f:
            f.write("[Typeface]\nFontsize=0.0000001\n")
        _, strip, setup = self.open_clock()
        _, _, w, h = self.geometry(strip)
        self.assertNotEqual((w, h), (16, 8), "the strip shrank to nothing")
        self.click(setup, *QUIT)
        self.until(lambda: self.gone("Clock"), message="the clock closed")
        self.until(lambda: os.path.exists(self.ini_path()), message="CLOCK.INI")
        values = {k: v for _, k, v in self.read_ini()}
        self.assertEqual(values["Fontsize"], "8.25")

    def test_the_size_box_stores_the_typed_number(self):
        _, strip, setup = self.open_clock()
        self.x("xdotool", "windowfocus", "--sync", str(setup))
        self.click(setup, *SIZE_TEXT)
        self.keys("ctrl+a", "1", "3")
        self.click(setup, *HIDE)
        self.until(lambda: self.gone("Clock Setup"), message="the setup window closed")
        _, _, w, h = self.frame(strip)
        self.ctrl_right_click(strip, w // 2, h // 2)
        self.until(lambda: self.gone("Clock"), message="the clock closed")
        self.until(lambda: os.path.exists(self.ini_path()), message="CLOCK.INI")
        values = {k: v for _, k, v in self.read_ini()}
        self.assertEqual(values["Fontsize"], "13")


class ClockAlone(ClockTest):
    """`marne --clock`, as the desktop entry starts it."""

    args = ["--clock"]

    def test_clock_alone_and_every_ending_signal_saves_where_it_was_dragged(self):
        # A logout, kill, Ctrl+C and Ctrl+\ at the terminal it was started from.
        for i, sig in enumerate((signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT)):
            with self.subTest(signal=sig.name):
                if i > 0:
                    self.relaunch()
                strip = self.find("Clock")
                self.assertFalse(self.visible("Marne Demo"))
                x, y = self.drag_strip(strip, -40 * (i + 1), 30 * (i + 1))
                self.proc.send_signal(sig)
                self.assertEqual(self.wait_exit(), 0)
                self.assertEqual([(s, k) for s, k, _ in self.read_ini()], KEY_ORDER)
                self.assertEqual(self.saved_position(), (x * 15, y * 15))

class StripMappedInPlace(ClockTest):
    """The strip is mapped where it opens, not moved there after: a manager
    that places a window as it maps it may keep that first place (fluxbox
    under load did). Seen bare, where the root hears the map and the moves."""

    args = ["--clock"]

    def services(self):
        if not self.wm:
            import Xlib.display
            from Xlib import X
            self.events = Xlib.display.Display(self.display.name)
            self.events.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
            self.events.sync()
        return {}

    def tearDown(self):
        if not self.wm:
            self.events.close()
        super().tearDown()

    def test_the_strip_is_mapped_at_its_place(self):
        if self.wm:
            self.skipTest("a manager hears the map request; the root hears it only bare")
        from Xlib import X
        strip = self.find("Clock")
        at = {}
        while True:
            e = self.events.next_event()
            if e.type in (X.CreateNotify, X.ConfigureNotify):
                at[e.window.id] = (e.x, e.y)
            elif e.type == X.MapNotify and e.window.id == strip:
                break
        self.assertEqual(at[strip], (DEFAULT_X, DEFAULT_Y))


class StripMovedByTheManager(ClockTest):
    """Where the manager offers a client-started move (_NET_WM_MOVERESIZE),
    the strip's drag is its move: the root hears the request. Bare, the strip
    moves itself. Either way it is saved where it ends up, and a click after
    the drag still opens the setup window."""

    args = ["--clock"]

    def services(self):
        import Xlib.display
        from Xlib import X
        self.events = Xlib.display.Display(self.display.name)
        self.events.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.events.sync()
        return {}

    def tearDown(self):
        self.events.close()
        super().tearDown()

    def move_requests(self, wid):
        from Xlib import X
        wanted = self.events.intern_atom("_NET_WM_MOVERESIZE")
        asked = []
        while self.events.pending_events():
            e = self.events.next_event()
            if e.type == X.ClientMessage and e.client_type == wanted and e.window.id == wid:
                asked.append(list(e.data[1][:4]))
        return asked

    def test_a_drag_is_the_managers_move_and_saved_where_the_strip_ends_up(self):
        strip = self.find("Clock")
        x0, y0, w, h = self.frame(strip)
        x, y = self.drag_strip(strip, -300, 200)
        self.assertDroppedAt((x, y), (x0 - 300, y0 + 200))
        asked = self.move_requests(strip)
        if self.manager_supports("_NET_WM_MOVERESIZE"):
            self.assertEqual(len(asked), 1, asked)
            self.assertEqual(asked[0][2:], [8, 1])  # a move, with the left button
        else:
            self.assertEqual(asked, [])

        # At once a click: the setup window opens and saves the real place.
        self.click(strip, w // 2, h // 2)
        self.find("Clock Setup")
        self.until(lambda: os.path.exists(self.ini_path()), message="CLOCK.INI")
        self.assertEqual(self.saved_position(), (x * 15, y * 15))
        self.assertEqual(self.frame(strip)[:2], (x, y))

    def test_a_second_drag_takes_the_strip_on_from_where_the_first_left_it(self):
        # Grabbed at its middle each time: under a manager's least size
        # (sway's) that is below the height the strip asked for.
        strip = self.find("Clock")
        x0, y0 = self.frame(strip)[:2]
        x1, y1 = self.drag_strip(strip, -300, 200)
        self.assertDroppedAt((x1, y1), (x0 - 300, y0 + 200))
        x2, y2 = self.drag_strip(strip, 200, -100)
        self.assertDroppedAt((x2, y2), (x1 + 200, y1 - 100))
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_exit(), 0)
        self.assertEqual(self.saved_position(), (x2 * 15, y2 * 15))


class DeskClockHints(ClockTest):
    """What the strip asks of a window manager, read back with xprop: listed in
    no task bar or pager, on every workspace, above other windows, no frame."""

    args = ["--clock"]
    EVERY_WORKSPACE = "4294967295"  # _NET_WM_DESKTOP 0xFFFFFFFF

    def test_the_strip_skips_task_bars_and_pagers_and_shows_on_every_workspace(self):
        strip = self.find("Clock")
        managed = bool(self.wm)
        if managed:
            # The manager rewrites the state with what it honours once it has taken the window.
            self.assertEqual(self.extents(strip), (0, 0, 0, 0))
        state = self.property(strip, "_NET_WM_STATE") or ""
        # A compositor keeps of the asked state what it offers (sway's XWayland
        # manager offers no skip-taskbar, skip-pager, above or sticky, and
        # rewrites the state without them); the managers here keep it all.
        offered = lambda atom: self.wm != RUNNING or self.manager_supports(atom)
        for atom in ["_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"]:
            if offered(atom):
                self.assertIn(atom, state)
        if offered("_NET_WM_DESKTOP") or offered("_NET_WM_STATE_STICKY"):
            self.assertTrue(self.property(strip, "_NET_WM_DESKTOP") == self.EVERY_WORKSPACE
                            or "_NET_WM_STATE_STICKY" in state, state)
        # i3 makes workspaces as they are asked for: it has one here.
        many = int(read_property(self.display, "_NET_NUMBER_OF_DESKTOPS") or "1") > 2
        workspaces = [0, 2, 0] if managed and many else [0]
        for n in workspaces:
            if managed and self.manager_supports("_NET_CURRENT_DESKTOP"):
                self.x("xdotool", "set_desktop", str(n))
                # mutter names the current workspace only once it has changed.
                self.until(lambda: (read_property(self.display, "_NET_CURRENT_DESKTOP") or "0") == str(n),
                           message="workspace %d" % n)
            self.until(lambda: "IsViewable" in self.x("xwininfo", "-id", str(strip)),
                       message="the strip shown on workspace %d" % n)
        x, y, w, h = self.geometry(strip)
        if self.places_as_asked():
            self.assertEqual((x, y), (DEFAULT_X, DEFAULT_Y))
        self.assertGreater(w, 16)

    def saved_at_logout(self):
        """The lines marne says on standard error when SIGTERM makes it save, which
        fails: the clock then ends with status 4, its settings unsaved."""
        self.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.wait_exit(), 4)
        return [line for line in self.proc.stderr.read().splitlines() if line.startswith("marne: ")]

    def test_a_save_that_fails_says_so_once(self):
        self.find("Clock")
        ini = self.ini_path()
        os.mkdir(ini)  # after the clock read its settings
        said = self.saved_at_logout()
        # The reason is the system's text, in the user's language.
        self.assertEqual(len(said), 1, said)
        self.assertTrue(said[0].startswith("marne: cannot save settings to %s: " % ini), said)
        self.assertTrue(os.path.isdir(ini))

    def test_a_file_too_large_for_settings_is_neither_read_nor_replaced(self):
        self.find("Clock")
        ini = self.ini_path()
        with open(ini, "w") as f:
            f.write("[Position]\nTop=1500\n")
            f.truncate(17 << 20)  # sparse: holes but the first block
        before = os.stat(ini)
        self.assertEqual(self.saved_at_logout(),
                         ["marne: cannot save settings to %s: larger than a settings file may be "
                          "(16 MiB)" % ini])
        after = os.stat(ini)
        self.assertEqual((after.st_ino, after.st_size, after.st_blocks, after.st_mtime_ns),
                         (before.st_ino, before.st_size, before.st_blocks, before.st_mtime_ns))

    def test_a_drag_shorter_than_the_drag_distance_opens_nothing(self):
        if not self.places_as_asked():
            self.skipTest("the manager undoes a window's own moves: the strip follows only the manager's move")
        strip = self.find("Clock")
        ini = self.ini_path()
        # Away from the top edge, where xfwm4 holds a window moved above 15 px.
        self.drag_strip(strip, 0, 100)
        x0, y0, w, h = self.geometry(strip)
        moved = lambda x, y: lambda: self.geometry(strip)[:2] == (x, y)
        grab = (w // 2, h // 2)
        # Four pixels, well within Qt's drag distance; the strip follows.
        self.move_pointer(strip, *grab)
        self.mouse("mousedown", "1")
        self.mouse("mousemove_relative", "--", "4", "0")
        self.until(moved(x0 + 4, y0), message="the strip to follow")
        self.mouse("mouseup", "1")
        # A second drag at once (Qt counts its press as a double click): once
        # the strip follows it, the first release has been handled.
        self.mouse("mousedown", "1")
        self.mouse("mousemove_relative", "--", "30", "20")
        self.until(moved(x0 + 34, y0 + 20), message="the strip to follow again")
        self.assertFalse(os.path.exists(ini), "a drag saved the settings")
        self.assertFalse(self.visible("Clock Setup"))
        self.mouse("mouseup", "1")

        # A click in one place opens the setup window, which saves.
        self.click(strip, *grab)
        self.find("Clock Setup")
        self.until(lambda: os.path.exists(ini), message="CLOCK.INI")
        self.assertEqual(self.saved_position(), ((x0 + 34) * 15, (y0 + 20) * 15))

    def test_a_short_drag_the_manager_undoes_leaves_the_strip_saved_where_it_is(self):
        if self.places_as_asked():
            self.skipTest("the manager takes the strip's own moves: the test above")
        strip = self.find("Clock")
        x0, y0, w, h = self.frame(strip)
        grab = (w // 2, h // 2)  # below the height the strip asked for, under sway
        # Four pixels, well within Qt's drag distance: the strip's own moves,
        # which sway does not carry out.
        self.move_pointer(strip, *grab)
        self.mouse("mousedown", "1")
        for i in range(1, 5):
            self.mouse(*self.pointer_to(None, x0 + grab[0] + i, y0 + grab[1]))
            time.sleep(0.02)  # pacing for the pointer, not a measurement
        self.mouse("mouseup", "1")
        self.answered(strip)
        self.answered(strip)
        self.assertEqual(self.frame(strip)[:2], (x0, y0))
        self.assertFalse(self.visible("Clock Setup"), "a drag opened the setup window")

        # A click where the drag began opens the setup window, which saves
        # where the strip is.
        self.click(strip, *grab)
        self.find("Clock Setup")
        self.until(lambda: os.path.exists(self.ini_path()), message="CLOCK.INI")
        self.assertEqual(self.saved_position(), (x0 * 15, y0 * 15))
        self.assertEqual(self.frame(strip)[:2], (x0, y0))


if __name__ == "__main__":
    unittest.main()
