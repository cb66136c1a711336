"""The start window and the About window, end to end."""

import signal
import unittest

from harness import MarneTest, px

# Text1 lies in the frame Demo at 2820, 360 (the frame is at 0, 0).
TEXT1 = (px(2820) + 20, px(360) + 20)
DONE = (px(5340 + 1215 / 2), px(2760 + 435 / 2))


class StartWindow(MarneTest):
    def test_start_window_is_centred_above_the_about_window(self):
        start = self.find("Marne Demo")
        about = self.find("About")
        x, y, w, h = self.geometry(start)
        self.assertAlmostEqual(x, (1280 - w) / 2, delta=1)
        self.assertAlmostEqual(y, (1024 - h) / 2, delta=1)
        ax, ay, _, _ = self.geometry(about)
        self.assertEqual((ax, ay), (px(200), px(200)))
        order = self.stacking()
        self.assertGreater(order.index(start), order.index(about), "start window not above About")
        self.until(lambda: int(self.x("xdotool", "getwindowfocus")) == start, message="focus on the start window")

    def test_right_drag_from_the_text_box_into_itself_doubles_the_text(self):
        start = self.find("Marne Demo")
        self.drag(start, TEXT1, (TEXT1[0] + 60, TEXT1[1] + 30))
        # Read the text back as a user would: select all, copy.
        self.click(start, *TEXT1)
        self.keys("ctrl+a", "ctrl+c")
        self.assertEqual(self.clipboard(), "Try an option.Try an option.")

    def test_done_ends_the_program(self):
        start = self.find("Marne Demo")
        self.find("About")
        self.click(start, *DONE)
        self.assertEqual(self.wait_exit(), 0)

    def test_every_ending_signal_exits_cleanly(self):
        for i, sig in enumerate((signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT)):
            with self.subTest(signal=sig.name):
                if i > 0:
                    self.relaunch()
                self.find("Marne Demo")
                self.proc.send_signal(sig)
                self.assertEqual(self.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
