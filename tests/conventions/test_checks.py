#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The convention checks find what they are for: a commit message without a
body or with a long subject, a file clang-format would write otherwise."""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).parent
sys.path.insert(0, str(HERE))
import check_commits  # noqa: E402


class CommitMessages(unittest.TestCase):
    def test_each_message_is_told_what_it_lacks(self):
        long_subject = "Clock: " + "x" * 66
        cases = [
            ("Clock: save on SIGTERM\n\nA logout lost the strip's place.\n", []),
            ("Clock: " + "x" * 65 + "\n\nWhy.\n", []),
            (long_subject + "\n\nWhy.\n", ["a subject of 73 characters (at most 72)"]),
            ("Clock: save on SIGTERM\n", ["no body saying why"]),
            ("Clock: save on SIGTERM\n\n\n", ["no body saying why"]),
            ("Clock: save on SIGTERM\nA logout lost it.\n", ["no blank line after the subject"]),
            ("\n\nWhy.\n", ["no subject"]),
        ]
        for message, faults in cases:
            with self.subTest(message=message):
                self.assertEqual(check_commits.faults(message), faults)


class Format(unittest.TestCase):
    def test_a_file_clang_format_would_change_is_named(self):
        clang_format = os.environ.get("CLANG_FORMAT", "clang-format")
        with tempfile.TemporaryDirectory() as root:
            src = pathlib.Path(root, "src")
            src.mkdir()
            (pathlib.Path(root) / ".clang-format").write_text((HERE.parents[1] / ".clang-format").read_text())
            (src / "kept.cpp").write_text("int f() {\n    return 1;\n}\n")
            (src / "planted.cpp").write_text("int  g( ) { return 2; }\n")
            run = subprocess.run([sys.executable, str(HERE / "check_format.py"), root, clang_format],
                                 capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(run.stdout.split(), ["src/planted.cpp:", "not", "as", "clang-format", "writes", "it"])


if __name__ == "__main__":
    unittest.main()
