# SPDX-License-Identifier: GPL-3.0-or-later
"""Pasting into the boxes a user types in, end to end: the start window's
text box and Clock Setup's size box, from the real clipboard (xclip) and
from a clipboard owner that never answers, through Ctrl+V and Shift+Insert,
and the primary selection through a middle click.
The note box's menu is the calculator's (test_calculator)."""

import unittest

import layouts
from harness import MarneTest, centre, px

CLOCK = centre(layouts.captioned("marne1", "Clock"))
# A point of the start window's text box that the setup window beside it leaves free.
_TEXT1 = layouts.rect("marne1", "Text1")
TEXT1 = (px(_TEXT1[0] + _TEXT1[2]) - 40, px(_TEXT1[1]) + 40)
# The text part of the size box, left of its arrow.
_SIZE = layouts.rect("FRM_Opts", "CMB_Size")
SIZE_TEXT = (px(_SIZE[0] + 300), px(_SIZE[1] + 150))


class TextBoxes(MarneTest):
    def setUp(self):
        super().setUp()
        self.start = self.find("Marne Demo")

    def box_text(self):
        """The focused box's text, as a user reads it out: select all, copy."""
        self.keys("ctrl+a", "ctrl+c")
        return self.clipboard()

    def focus_text1(self):
        self.click(self.start, *TEXT1)
        self.x("xdotool", "windowfocus", "--sync", str(self.start))

    def test_the_text_box_pastes_and_gives_up_on_a_silent_owner_unchanged(self):
        self.focus_text1()
        for keys in (("ctrl+a", "ctrl+v"), ("ctrl+a", "shift+Insert")):
            with self.subTest(keys=keys):
                self.assert_paste_gives_up(lambda: self.keys(*keys, "ctrl+a", "ctrl+c"))
                self.assertEqual(self.clipboard(), "Try an option.")
        self.put_on_clipboard("pasted")
        self.keys("ctrl+a", "ctrl+v")
        self.assertEqual(self.box_text(), "pasted")
        # The paste is one step to undo: the text before it comes back.
        self.put_on_clipboard("again")
        self.keys("End", "shift+Insert", "ctrl+z")
        self.assertEqual(self.box_text(), "pasted")

    def assert_middle_click_pastes(self, wid, point, before):
        """A middle click at point (window wid's pixels) into the focused box
        that holds before: it gives up on a silent owner of the primary
        selection, box unchanged, and pastes xclip's into the box emptied."""
        def paste_then_select():
            self.click(wid, *point, button=2)
            self.keys("ctrl+a")  # a selection in the box is the new primary selection
        self.assert_paste_gives_up(paste_then_select, "PRIMARY")
        self.keys("ctrl+c")
        self.assertEqual(self.clipboard(), before)
        self.keys("Delete")
        self.put_on_clipboard("selected", "primary")
        self.click(wid, *point, button=2)
        self.assertEqual(self.box_text(), "selected")

    def test_a_middle_click_in_the_text_box_pastes_the_selection_and_gives_up_on_a_silent_owner(self):
        self.focus_text1()
        self.assert_middle_click_pastes(self.start, TEXT1, "Try an option.")

    def test_the_size_box_pastes_both_ways_and_gives_up_on_a_silent_owner_unchanged(self):
        self.click(self.start, *CLOCK)
        setup = self.find("Clock Setup")
        self.x("xdotool", "windowfocus", "--sync", str(setup))
        self.click(setup, *SIZE_TEXT)
        before = self.box_text()
        self.assert_paste_gives_up(lambda: self.keys("ctrl+a", "ctrl+v", "ctrl+a", "ctrl+c"))
        self.assertEqual(self.clipboard(), before)
        self.put_on_clipboard("13")
        self.keys("ctrl+a", "ctrl+v")
        self.assertEqual(self.box_text(), "13")
        self.assert_middle_click_pastes(setup, SIZE_TEXT, "13")


if __name__ == "__main__":
    unittest.main()
