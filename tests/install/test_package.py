# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package, built with CPack from the existing build tree and
unpacked into a scratch root: its control fields, every installed file, the
desktop entries, the metainfo, the man page against --help, and the installed
binary itself."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

BUILD_DIR = os.environ["MARNE_BUILD_DIR"]
CPACK = os.environ.get("MARNE_CPACK", "cpack")
APP_ID = os.environ["MARNE_APP_ID"]
VERSION = os.environ["MARNE_VERSION"]
SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
import xpm_icons  # noqa: E402  (reads the program's own XPM icons)

ICONS = {APP_ID: "calculator.xpm", APP_ID + ".Clock": "clock.xpm"}
ENTRIES = {APP_ID + ".desktop": ("Marne Demo", "marne", APP_ID),
           APP_ID + ".Clock.desktop": ("Marne Clock", "marne --clock", APP_ID + ".Clock")}
CLOCK_KEYS = {"Position": ["Top", "Left"], "Colour": ["Background", "Foreground"],
              "Options": ["Date", "Time", "Free"], "Typeface": ["Font", "Fontsize"]}


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)


def read_png(path):
    """(width, height, rows of RGBA tuples) of an 8-bit RGBA PNG without row filters,
    as tools/xpm_icons.py writes them."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path}: not a PNG")
    pos, header, idat = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type = header[:4]
    if (depth, colour_type) != (8, 6):
        raise AssertionError(f"{path}: not 8-bit RGBA")
    raw = zlib.decompress(idat)
    stride = 1 + 4 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        if line[0] != 0:
            raise AssertionError(f"{path}: row filter {line[0]} not expected")
        rows.append([tuple(line[1 + 4 * x:5 + 4 * x]) for x in range(width)])
    return width, height, rows


class InstalledPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Everything CPack writes goes below this directory, so a parallel
        # test run or `make package` in the same build tree is not disturbed.
        cls.tmp = tempfile.mkdtemp(prefix="marne-package-")
        out = os.path.join(cls.tmp, "cpack")
        r = run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                 "-B", out], cwd=BUILD_DIR)
        if r.returncode != 0:
            raise AssertionError("cpack failed:\n" + r.stdout + r.stderr)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError(f"expected one .deb in {out}, found {debs}")
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.tmp, "root")
        r = run(["dpkg", "-x", cls.deb, cls.root])
        if r.returncode != 0:
            raise AssertionError("dpkg -x failed:\n" + r.stderr)
        cls.usr = os.path.join(cls.root, "usr")
        cls.binary = os.path.join(cls.usr, "bin", "marne")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name):
        r = run(["dpkg-deb", "-f", self.deb, name])
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def installed(self, *parts):
        path = os.path.join(self.usr, *parts)
        self.assertTrue(os.path.isfile(path), f"not installed: {path}")
        return path

    def test_control_fields_and_computed_dependencies(self):
        self.assertEqual(self.field("Package"), "marne")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertRegex(self.field("Maintainer"), r"^\S.* <[^@\s]+@[^@\s]+>$")
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 1, "no long description")
        depends = [d.split()[0] for d in self.field("Depends").split(", ")]
        # Names only dpkg-shlibdeps can have found, from the binary's libraries.
        for library_package in ("libc6", "libstdc++6", "libqt6core6", "libqt6widgets6"):
            self.assertIn(library_package, depends)

    def test_installed_binary_reports_its_version(self):
        self.assertTrue(os.access(self.binary, os.X_OK), self.binary)
        r = run([self.binary, "--version"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines()[0], "marne " + VERSION)

    def test_installed_binary_renders_every_window_without_writing_settings(self):
        config = os.path.join(self.tmp, "config")
        shots = os.path.join(self.tmp, "shots")
        env = dict(os.environ, MARNE_CONFIG_DIR=config)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        r = run([self.binary, "--screenshot", shots], env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        names = sorted(os.listdir(shots))
        self.assertIn("marne1.png", names)
        for name in names:
            with open(os.path.join(shots, name), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", name)
        self.assertFalse(os.path.exists(config), "a setting was written")

    def test_desktop_entries_validate_and_start_the_program(self):
        for filename, (name, command, icon) in ENTRIES.items():
            path = self.installed("share", "applications", filename)
            r = run(["desktop-file-validate", path])
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(r.stdout + r.stderr, "", "desktop-file-validate has remarks")
            with open(path, encoding="utf-8") as f:
                keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
            self.assertEqual(keys["Name"], name)
            self.assertEqual(keys["Exec"], command)
            self.assertEqual(keys["Icon"], icon)
            self.assertIn(icon, ICONS, "the entry's icon is none of the program's")

    def test_theme_icons_are_the_windows_icons_scaled_by_whole_pixels(self):
        for icon, xpm in ICONS.items():
            width, height, pixels = xpm_icons.read_xpm(
                os.path.join(SOURCE_DIR, "src", "platform", "forms", "icons", xpm))
            for size in (32, 48, 64):
                path = self.installed("share", "icons", "hicolor", f"{size}x{size}", "apps",
                                      icon + ".png")
                w, h, rows = read_png(path)
                self.assertEqual((w, h), (size, size), path)
                for y in range(size):
                    for x in range(size):
                        expected = pixels[y * height // size][x * width // size]
                        if rows[y][x] != expected:
                            self.fail(f"{path}: pixel {x},{y} is {rows[y][x]}, not {expected}")

            path = self.installed("share", "icons", "hicolor", "scalable", "apps", icon + ".svg")
            svg = ET.parse(path).getroot()
            self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
            self.assertEqual(svg.get("viewBox"), f"0 0 {width} {height}")
            drawn = [[None] * width for _ in range(height)]
            for cell in svg.iter("{http://www.w3.org/2000/svg}rect"):
                x, y = int(cell.get("x")), int(cell.get("y"))
                for i in range(int(cell.get("width"))):
                    self.assertIsNone(drawn[y][x + i], f"{path}: {x + i},{y} drawn twice")
                    drawn[y][x + i] = cell.get("fill")
            for y in range(height):
                for x in range(width):
                    r, g, b, a = pixels[y][x]
                    expected = "#%02x%02x%02x" % (r, g, b) if a else None
                    self.assertEqual(drawn[y][x], expected, f"{path}: cell {x},{y}")

    def test_metainfo_validates_and_names_both_entries(self):
        path = self.installed("share", "metainfo", APP_ID + ".metainfo.xml")
        r = run(["appstreamcli", "validate", "--no-net", path])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        # The tree check also finds the desktop entries the metainfo launches.
        r = run(["appstreamcli", "validate-tree", "--no-net", self.root])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        component = ET.parse(path).getroot()
        self.assertEqual(component.findtext("id"), APP_ID)
        launchables = [l.text for l in component.findall("launchable")]
        self.assertEqual(sorted(launchables), sorted(ENTRIES))
        self.assertEqual([b.text for b in component.iter("binary")], ["marne"])

    def test_man_page_renders_cleanly_and_covers_the_command_line(self):
        path = self.installed("share", "man", "man1", "marne.1")
        r = run(["groff", "-man", "-ww", "-z", path])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        r = run(["man", "-l", path], env=dict(os.environ, MANWIDTH="200", MAN_KEEP_FORMATTING=""))
        self.assertEqual(r.returncode, 0, r.stderr)
        page = re.sub(r".\x08", "", r.stdout)
        page = re.sub(r"\u2010\s*\n\s*", "", page)  # hyphenation at a line end

        usage = run([self.binary, "--help"]).stdout
        options = set(re.findall(r"(?<![\w-])--[a-z][a-z-]*", usage)) | {"--clock"}
        self.assertGreater(len(options), 4, usage)
        for option in sorted(options):
            # Each option heads an entry of its own, as in the OPTIONS section.
            entry = re.search(r"^ {7}" + re.escape(option) + r"(?![\w-])", page, re.M)
            self.assertIsNotNone(entry, f"no entry for {option} in the man page")
        for word in ("MARNE_CONFIG_DIR", "XDG_CONFIG_HOME", "~/.config/marne", "CLOCK.INI",
                     "EXIT STATUS"):
            self.assertIn(word, page)
        for status in ("0", "1", "2", "3", "4", "5", "6"):
            self.assertIsNotNone(re.search(r"^ {7}" + status + r"\s+\S", page, re.M),
                                 f"exit status {status} is not explained")
        # How the borderless clock is used, and the [Options] values it writes.
        text = " ".join(page.replace("\u2010", "-").replace("\u2212", "-").split())
        for words in ("A click on it (or a right-button release over it) opens its setup window",
                      "Ctrl with a right-button release over it closes the clock",
                      "0 hidden, any other value shown", "(-1 for a shown item when the key is missing)",
                      "it writes 1 for each shown item"):
            self.assertIn(words, text)
        for section, keys in CLOCK_KEYS.items():
            heading = r"\[" + section + r"\]\s+" + r",\s+".join(keys) + r"\n"
            self.assertIsNotNone(re.search(heading, page), f"[{section}] {keys} not explained")


if __name__ == "__main__":
    unittest.main()
