#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns one of the program's XPM icons into a theme icon at build time.

    xpm_icons.py png SIZE INPUT.xpm OUTPUT.png   nearest-neighbour scaling to SIZE x SIZE

Only the XPM the program itself uses is read (one character per pixel,
colours as #RRGGBB or None), so the icons on the desktop are the window's own.
Nearest-neighbour scaling keeps the hard pixel edges: 64 px doubles every
pixel, 48 px gives the source pixels alternately two and one pixel.
"""

import re
import struct
import sys
import zlib


def read_xpm(path):
    """Returns (width, height, rows of RGBA tuples)."""
    with open(path, encoding="ascii") as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, ncolours, cpp = (int(v) for v in strings[0].split()[:4])
    if cpp != 1:
        raise SystemExit(f"{path}: only one character per pixel is supported")
    palette = {}
    for entry in strings[1:1 + ncolours]:
        key, rest = entry[0], entry[1:].split()
        value = rest[rest.index("c") + 1]
        if value.lower() == "none":
            palette[key] = (0, 0, 0, 0)
        elif re.fullmatch(r"#[0-9A-Fa-f]{6}", value):
            palette[key] = tuple(int(value[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
        else:
            raise SystemExit(f"{path}: colour {value!r} is not #RRGGBB or None")
    rows = strings[1 + ncolours:1 + ncolours + height]
    if len(rows) != height or any(len(r) != width for r in rows):
        raise SystemExit(f"{path}: pixel rows do not match {width}x{height}")
    return width, height, [[palette[c] for c in row] for row in rows]


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def write_png(path, size, width, height, pixels):
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # filter: none
        row = pixels[y * height // size]
        for x in range(size):
            raw.extend(row[x * width // size])
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(png_chunk(b"IHDR", header))
        f.write(png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(png_chunk(b"IEND", b""))


def main(argv):
    if len(argv) == 5 and argv[1] == "png":
        width, height, pixels = read_xpm(argv[3])
        write_png(argv[4], int(argv[2]), width, height, pixels)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
