# SPDX-License-Identifier: GPL-3.0-or-later
"""The calculator, end to end: opened from the start window, keys clicked at
their layout positions, results read through Copy and the real clipboard,
right-button drags between the display, the memory list and the start
window's text box."""

import re
import time
import unittest

import layouts
from harness import MarneTest, centre, px

CALCULATOR = "Drag and Drop Calculator"
CLIENT_HEIGHT = layouts.client_height("Calculator")  # twips, under the menu bar

# Twips rectangles (left, top, width, height) of the calculator's controls.
KEYS = {key: layouts.captioned("Calculator", key) for key in
        ("7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ".", "C", "CE", "X", "/", "+", "-", "=",
         "Paste", "Copy")}
READOUT = layouts.rect("Calculator", "Readout")
LIST1 = layouts.rect("Calculator", "List1")
# The start window: the Calculator button and the text box.
COMMAND3 = layouts.rect("marne1", "Command3")
TEXT1 = layouts.rect("marne1", "Text1")
# The About window's "Ok - fine!", in window pixels.
ABOUT_OK = centre(layouts.captioned("about", "Ok - fine!"))


class Calculator(MarneTest):
    def setUp(self):
        super().setUp()
        self.start = self.find("Marne Demo")
        self.click(self.start, *centre(COMMAND3))
        self.calc = self.find(CALCULATOR)
        # The window holds the menu bar above the client area of the layout.
        self.menu = self.geometry(self.calc)[3] - px(CLIENT_HEIGHT)

    def at(self, rect):
        """Calculator window pixels of a control's centre."""
        x, y = centre(rect)
        return x, y + self.menu

    def on_screen(self, wid, point):
        x, y, _, _ = self.geometry(wid)
        return x + point[0], y + point[1]

    def press(self, keys):
        for key in keys.split():
            self.click(self.calc, *self.at(KEYS[key]))

    def copied(self):
        """The display, through Copy and the clipboard."""
        self.press("Copy")
        return self.clipboard()

    def test_opens_beside_the_start_window_and_stays_above_it(self):
        if self.places_as_asked():
            sx, sy, _, _ = self.frame(self.start)
            cx, cy, cw, _ = self.frame(self.calc)
            self.assertEqual(cy, sy)
            self.assertAlmostEqual(cx, sx - cw / 2, delta=1)
        # Where every window is centred the calculator covers the text box,
        # and without an above state there is nothing to keep.
        if self.honours_above():
            self.click(self.start, *centre(TEXT1))
            self.assertTrue(self.above(self.calc, self.start), "calculator below the start window")
        self.assertEqual(self.copied(), "0.")

    def test_about_opens_above_the_calculator_and_its_button_closes_it(self):
        # The About window of the start closed first; then the calculator, kept
        # above other windows, moved to the screen's corner, where About opens.
        if not self.places_as_asked():
            self.skipTest("the manager places every window itself: the start window covers About, no move is kept")
        first = self.find("About")
        self.click(first, *ABOUT_OK)
        self.until(lambda: not self.visible("About"), message="the first About window to close")
        left, _, top, _ = self.extents(self.calc)
        before = self.frame(self.calc)
        self.x("xdotool", "windowmove", str(self.calc), str(left), str(top))
        self.until(lambda: self.frame(self.calc) != before, message="the calculator to move")
        self.x("xdotool", "windowfocus", "--sync", str(self.calc))
        self.keys("alt+f", "Up", "Return")  # File > About, the menu's last item
        about = self.find("About")
        self.until(lambda: self.above(about, self.calc), message="About above the calculator")
        self.click(about, *ABOUT_OK)
        self.until(lambda: not self.visible("About"), message="About to close")
        self.assertEqual(self.copied(), "0.")

    def test_keys_and_chains(self):
        cases = [
            ("1 + 2 =", "3"),
            ("2 + 3 X 4 =", "20"),
            ("9 - 4 - 7 =", "-2"),
            ("- 1 . 5 X 2 =", "-3"),
        ]
        for keys, display in cases:
            with self.subTest(keys=keys):
                self.press("C " + keys)
                self.assertEqual(self.copied(), display)

    def test_division_by_zero_is_reported_and_the_chain_goes_on(self):
        self.press("8 / 0 =")
        box = self.find("Marne Calc")
        self.x("xdotool", "windowfocus", "--sync", str(box))
        self.keys("Return")
        self.until(lambda: not self.visible("Marne Calc"), message="the message box to close")
        self.assertEqual(self.copied(), "8.")
        self.press("+ 1 =")
        self.assertEqual(self.copied(), "9")

    def test_paste_takes_the_clipboard_text_as_the_number_being_typed(self):
        self.press("1")
        self.put_on_clipboard("41.")
        self.press("Paste + 1 =")
        self.assertEqual(self.copied(), "42")

    def test_paste_from_an_owner_that_never_answers_gives_up_and_keeps_the_display(self):
        self.press("4 2")
        self.assert_paste_gives_up(lambda: self.press("Paste Copy"))
        self.assertEqual(self.clipboard(), "42.")
        self.put_on_clipboard("7.")
        self.press("Paste")
        self.assertEqual(self.copied(), "7.")

    def test_paste_takes_a_text_larger_than_one_x_request_whole(self):
        # Larger than xclip puts in one property: it hands it over in chunks (INCR).
        text = "12345678." * 500_000
        self.put_on_clipboard(text)
        self.press("Paste")
        self.assertEqual(self.copied(), text)

    def test_the_top_of_the_range_reads_back_and_beyond_it_is_refused(self):
        cases = [
            # The largest double shows rounded above itself; it still computes.
            ("1.79769313486232E+308", "= / 2 =", "8.98846567431158E+307"),
            # A number beyond the range is refused, the display keeps the entry.
            ("1E+400", "+ 1 =", "1."),
        ]
        for pasted, keys, display in cases:
            with self.subTest(pasted=pasted):
                self.press("C 1 +")
                self.put_on_clipboard(pasted)
                self.press("Paste " + keys)
                self.assertEqual(self.copied(), display)

    def test_display_to_memory_list_and_back(self):
        self.press("7")
        self.drag(None, self.on_screen(self.calc, self.at(READOUT)), self.on_screen(self.calc, self.at(LIST1)))
        self.press("C 5 +")
        self.drag(None, self.on_screen(self.calc, self.at(LIST1)), self.on_screen(self.calc, self.at(READOUT)))
        self.assertEqual(self.copied(), "7.")
        self.press("=")
        self.assertEqual(self.copied(), "12")

    def test_display_dragged_into_the_start_windows_text_box(self):
        # A point of Text1 that the calculator, centred on the start window's left edge, leaves free.
        if not self.places_as_asked():
            self.skipTest("the manager places every window itself: the calculator covers the text box")
        text1 = (px(TEXT1[0] + TEXT1[2]) - 40, px(TEXT1[1]) + 40)
        self.click(self.start, *text1)
        self.keys("ctrl+End")  # the drop goes in at the caret
        self.press("1 2 3")
        self.drag(None, self.on_screen(self.calc, self.at(READOUT)), self.on_screen(self.start, text1))
        self.click(self.start, *text1)
        self.keys("ctrl+a", "ctrl+c")
        self.assertTrue(self.clipboard().endswith("memory and back.123."), self.clipboard())

    def open_note(self, *keys):
        """Types keys on the calculator, presses Trace and Note by their
        access keys, and focuses Note's input box."""
        self.x("xdotool", "windowfocus", "--sync", str(self.calc))
        self.keys(*keys, "alt+t")

        # A button pressed by its access key clicks a moment later; Note shows
        # only once Trace has been pressed.
        def note_asks():
            self.keys("alt+n")
            return self.visible("Marne Calc")
        self.until(note_asks, message="Note's input box")
        box = self.find("Marne Calc")
        self.x("xdotool", "windowfocus", "--sync", str(box))
        return box

    def test_access_keys_press_trace_and_note_and_the_note_box_keeps_its_keys(self):
        self.open_note("5")
        self.keys("1", "2", "plus", "Escape")  # typed into the box, not on the calculator
        self.until(lambda: not self.visible("Marne Calc"), message="the input box to close")
        self.assertEqual(self.typed_display(""), "5.")

    def test_the_note_boxs_menu_pastes_and_opens_past_a_silent_owner(self):
        self.open_note()
        self.keys("ctrl+a", "n", "o", "t", "e")  # over what a last alt+n typed
        # The menu key opens the box's menu; its Paste (P) has nothing to give
        # from an owner that does not answer, and Escape closes the menu.
        self.assert_paste_gives_up(lambda: self.keys("Menu", "p", "Escape", "ctrl+a", "ctrl+c"))
        self.assertEqual(self.clipboard(), "note")
        self.put_on_clipboard("pasted")
        self.keys("Menu", "p")  # over the whole text, selected as it was read
        self.keys("ctrl+a", "ctrl+c")
        self.assertEqual(self.clipboard(), "pasted")

    def typed_display(self, keys):
        """Types keys on the focused calculator, then Ctrl+C; the display as copied."""
        if self.weston():
            # weston gives the focus to no window when the one it had closes,
            # nor to one a client names: a person clicks the title bar.
            x, y, w, _ = self.geometry(self.calc)
            self.click(None, x + w // 2, y - 10)
            self.until(lambda: self.focused() == self.calc, message="the focus on the clicked calculator")
        else:
            self.x("xdotool", "windowfocus", "--sync", str(self.calc))
        self.keys(*keys.split(), "ctrl+c")
        return self.clipboard()

    def test_typed_keys_calculate(self):
        cases = [
            ("1 2 plus 3 Return", "15"),
            ("KP_7 KP_Multiply KP_6 KP_Enter", "42"),
            ("9 KP_Subtract 1 KP_Divide 4 KP_Enter", "2"),
            ("2 KP_Decimal 5 KP_Add 1 period 5 equal", "4"),
            ("1 period 2 5 x 4 asterisk 2 Return", "10"),
            ("9 slash 3 minus 8 Return", "-5"),
            ("7 plus 5 Delete 2 Return", "9"),
            ("7 plus 5 Escape", "0."),
        ]
        for keys, display in cases:
            with self.subTest(keys=keys):
                self.assertEqual(self.typed_display("Escape " + keys), display)

    def test_a_key_typed_while_its_button_is_held_keeps_the_held_click(self):
        self.x("xdotool", "windowfocus", "--sync", str(self.calc))
        x, y = self.at(KEYS["5"])
        self.move_pointer(self.calc, x, y)
        self.mouse("mousedown", "1")
        self.keys("5")
        time.sleep(0.15)  # held past the moment a typed key shows its press
        self.mouse("mouseup", "1")
        self.assertEqual(self.copied(), "55.")

    def test_the_keypad_decimal_key_of_a_layout_with_a_comma_there(self):
        # The keypad's decimal key types KP_Separator, as in many European
        # layouts; a lasting mapping, so that xdotool finds the keysym in place.
        keymap = self.x("xmodmap", "-pke")
        keycode = re.search(r"^keycode\s+(\d+) = KP_Delete\b", keymap, re.M).group(1)
        self.x("xmodmap", "-e", "keycode %s = KP_Delete KP_Separator" % keycode)
        self.assertEqual(self.typed_display("1 KP_Separator 2 5 x 4 Return"), "5")

    def test_ctrl_v_pastes_the_clipboard_text(self):
        self.put_on_clipboard("41.")
        self.assertEqual(self.typed_display("1 ctrl+v plus 1 Return"), "42")


if __name__ == "__main__":
    unittest.main()
