# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package, built with CPack from the package preset's tree and
unpacked into a scratch root: lintian's verdict, its control fields, the
copyright file and the changelog, every installed file, the desktop entries,
the icons, the metainfo, the man page against --help, and the installed
binary itself."""

import os
import re
import shutil
import gzip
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


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """(width, height, rows of RGBA tuples) of an 8-bit RGBA PNG without interlacing,
    as tools/xpm_icons.py and Qt write them."""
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
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise AssertionError(f"{path}: not 8-bit RGBA without interlacing")
    raw = zlib.decompress(idat)
    stride = 4 * width
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]) & 255
        rows.append([tuple(line[4 * x:4 * x + 4]) for x in range(width)])
        previous = line
    return width, height, rows


def debian_paragraphs(text):
    """The paragraphs of a deb822 file (debian/copyright) as lists of (field, value)."""
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields = []
        for line in block.splitlines():
            if line[:1] in (" ", "\t"):
                fields[-1] = (fields[-1][0], fields[-1][1] + "\n" + line.strip())
            else:
                name, value = line.split(":", 1)
                fields.append((name, value.strip()))
        paragraphs.append(fields)
    return paragraphs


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

    def test_lintian_finds_no_error_or_warning_and_no_missing_hardening(self):
        r = run(["lintian", "--display-info", "--tag-display-limit", "0", self.deb])
        tags = [line for line in r.stdout.splitlines() if re.match(r"^[A-Z]: ", line)]
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual([t for t in tags if t[0] in "EW"], [], r.stdout)
        self.assertEqual([t for t in tags if " hardening-" in t], [], r.stdout)

    def test_binary_is_built_with_debians_hardening_flags(self):
        dynamic = run(["readelf", "-dW", self.binary]).stdout
        self.assertRegex(dynamic, r"\(FLAGS\)\s+.*BIND_NOW")  # -z now
        self.assertRegex(dynamic, r"\(FLAGS_1\)\s+.*PIE")  # -pie
        self.assertIn("GNU_RELRO", run(["readelf", "-lW", self.binary]).stdout)  # -z relro
        imports = run(["nm", "-D", "--undefined-only", self.binary]).stdout
        self.assertIn("__stack_chk_fail", imports)  # -fstack-protector-strong
        self.assertRegex(imports, r"__\w+_chk@")  # -D_FORTIFY_SOURCE

    def test_copyright_file_is_machine_readable_gpl3_or_later(self):
        with open(self.installed("share", "doc", "marne", "copyright"), encoding="utf-8") as f:
            paragraphs = [dict(p) for p in debian_paragraphs(f.read())]
        header, files = paragraphs[0], [p for p in paragraphs if "Files" in p]
        self.assertEqual(header["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(header["Upstream-Name"], "marne")
        self.assertEqual([(p["Files"], p["License"]) for p in files], [("*", "GPL-3+")])
        self.assertRegex(files[0]["Copyright"], r"^\d{4}(-\d{4})? \S")
        licence = [p for p in paragraphs if "Files" not in p and p.get("License", "").startswith(
            "GPL-3+\n")]
        self.assertEqual(len(licence), 1, "no stand-alone GPL-3+ licence paragraph")
        text = " ".join(licence[0]["License"].split())
        self.assertIn("either version 3 of the License, or (at your option) any later version", text)
        self.assertIn('"/usr/share/common-licenses/GPL-3"', text)
        # What the file points to is the licence the source tree ships.
        with open(os.path.join(SOURCE_DIR, "COPYING"), "rb") as ours, \
                open("/usr/share/common-licenses/GPL-3", "rb") as debians:
            self.assertEqual(ours.read(), debians.read())

    def newest_changelog_entry(self):
        path = self.installed("share", "doc", "marne", "changelog.gz")
        plain = os.path.join(self.tmp, "changelog")
        with gzip.open(path, "rb") as f, open(plain, "wb") as out:
            out.write(f.read())
        fields = {}
        for name in ("Source", "Version", "Distribution", "Date", "Maintainer"):
            r = run(["dpkg-parsechangelog", "-l", plain, "-S", name])
            self.assertEqual(r.returncode, 0, r.stderr)
            fields[name] = r.stdout.strip()
        r = run(["date", "-u", "-d", fields["Date"], "+%Y-%m-%d"])
        self.assertEqual(r.returncode, 0, r.stderr)
        fields["Day"] = r.stdout.strip()
        return fields

    def test_changelog_names_this_version_and_its_maintainer(self):
        entry = self.newest_changelog_entry()
        self.assertEqual((entry["Source"], entry["Version"]), ("marne", VERSION))
        self.assertEqual(entry["Maintainer"], self.field("Maintainer"))

    def test_theme_icons_at_every_size(self):
        for icon, xpm in ICONS.items():
            width, height, pixels = xpm_icons.read_xpm(
                os.path.join(SOURCE_DIR, "src", "platform", "forms", "icons", xpm))
            # 32 px: the window's own icon, pixel for pixel.
            path = self.installed("share", "icons", "hicolor", "32x32", "apps", icon + ".png")
            self.assertEqual(read_png(path), (width, height, pixels), path)

            # Larger: the vector picture, which draws the same shape in the same
            # colours with smooth edges.
            path = self.installed("share", "icons", "hicolor", "scalable", "apps", icon + ".svg")
            with open(path, "rb") as installed, \
                    open(os.path.join(SOURCE_DIR, "data", "icons", icon + ".svg"), "rb") as source:
                self.assertEqual(installed.read(), source.read(), path)
            svg = ET.parse(path).getroot()
            self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
            self.assertEqual(svg.get("viewBox"), f"0 0 {width} {height}")
            for size in (48, 64, 128, 256):
                path = self.installed("share", "icons", "hicolor", f"{size}x{size}", "apps",
                                      icon + ".png")
                w, h, rows = read_png(path)
                self.assertEqual((w, h), (size, size), path)
                smooth = sum(1 for row in rows for p in row if 0 < p[3] < 255)
                self.assertGreaterEqual(smooth, size // 4, f"{path}: edges drawn in steps")
                if size % width:
                    continue
                scale, shape_differs, colours = size // width, [], []
                for y in range(height):
                    for x in range(width):
                        block = [rows[y * scale + j][x * scale + i]
                                 for j in range(scale) for i in range(scale)]
                        alpha = sum(p[3] for p in block)
                        if (alpha >= 128 * len(block)) != (pixels[y][x][3] == 255):
                            shape_differs.append((x, y))
                        elif alpha and pixels[y][x][3]:
                            colour = [sum(p[k] * p[3] for p in block) / alpha for k in range(3)]
                            colours.append(max(abs(colour[k] - pixels[y][x][k]) for k in range(3)))
                self.assertLessEqual(len(shape_differs), width * height // 50,
                                     f"{path}: not the window icon's shape at {shape_differs}")
                colours.sort()
                self.assertLessEqual(colours[len(colours) // 2], 16, f"{path}: other colours")
                self.assertLessEqual(colours[len(colours) * 3 // 4], 64, f"{path}: other colours")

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
        # The software centre shows the name the menu shows.
        self.assertEqual(component.findtext("name"), ENTRIES[APP_ID + ".desktop"][0])

    def test_metainfo_licences_release_and_screenshot(self):
        component = ET.parse(self.installed("share", "metainfo", APP_ID + ".metainfo.xml")).getroot()
        self.assertEqual(component.findtext("project_license"), "GPL-3.0-or-later")
        self.assertEqual(component.findtext("metadata_license"), "FSFAP")
        releases = component.findall("releases/release")
        self.assertTrue(releases, "no release")
        entry = self.newest_changelog_entry()
        self.assertEqual((releases[0].get("version"), releases[0].get("date")),
                         (VERSION, entry["Day"]), "the newest release is not the changelog's")
        shots = component.findall("screenshots/screenshot")
        self.assertEqual([s.get("type") for s in shots][:1], ["default"])
        for shot in shots:
            self.assertRegex(shot.findtext("image"), r"^https://\S+\.png$")
            self.assertTrue(shot.findtext("caption"), "a screenshot without a caption")

    def test_man_page_is_dated_and_versioned(self):
        path = self.installed("share", "man", "man1", "marne.1.gz")
        with gzip.open(path, "rt", encoding="utf-8") as f:
            header = f.readline().rstrip("\n")
        day = self.newest_changelog_entry()["Day"]
        self.assertEqual(header, f'.TH MARNE 1 {day} "Marne {VERSION}" "User Commands"')

    def test_man_page_renders_cleanly_and_covers_the_command_line(self):
        path = self.installed("share", "man", "man1", "marne.1.gz")
        with gzip.open(path, "rb") as f:
            r = subprocess.run(["groff", "-man", "-ww", "-z"], input=f.read(),
                               capture_output=True, timeout=120)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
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
                     "EXIT STATUS", "SEE ALSO"):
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
