#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every C++ source of the tree as clang-format (.clang-format) would write
it: fails naming each file that differs. Usage: check_format.py ROOT CLANG_FORMAT"""
import pathlib
import subprocess
import sys

root = pathlib.Path(sys.argv[1])
clang_format = sys.argv[2]
files = sorted(str(p) for folder in ("src", "tests", "bench", "tools") for p in (root / folder).rglob("*")
               if p.suffix in (".cpp", ".h"))
run = subprocess.run([clang_format, "--dry-run", "--Werror", *files], capture_output=True, text=True)
bad = sorted({line.split(":", 1)[0] for line in run.stderr.splitlines() if "-Wclang-format-violations" in line})
if run.returncode and not bad:
    sys.exit(run.stderr)
print("\n".join(f"{pathlib.Path(f).relative_to(root)}: not as clang-format writes it" for f in bad)
      if bad else f"{len(files)} files as clang-format writes them")
sys.exit(1 if bad else 0)
