#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Commit messages from CUTOFF on: a subject of at most 72 characters, a
blank line, then a body that says why. Merges are the lead's and are not
checked; commits up to CUTOFF are history, kept as they were written.
Fails naming each commit that breaks the rule; exits 77 (skipped) outside a
git checkout or in one whose history stops before CUTOFF.
Usage: check_commits.py ROOT [REVISIONS]"""
import subprocess
import sys

# The last commit written before the rule was checked.
CUTOFF = "1449ad45d10ebe14dace4431271ad895cdb71604"
MAX_SUBJECT = 72


def faults(message):
    """What is wrong with one commit message, as short phrases."""
    lines = message.rstrip("\n").split("\n")
    subject, rest = lines[0], lines[1:]
    found = []
    if not subject.strip():
        found.append("no subject")
    if len(subject) > MAX_SUBJECT:
        found.append(f"a subject of {len(subject)} characters (at most {MAX_SUBJECT})")
    if rest and rest[0].strip():
        found.append("no blank line after the subject")
    if not any(line.strip() for line in rest):
        found.append("no body saying why")
    return found


def git(root, *args):
    return subprocess.run(["git", "-C", root, *args], capture_output=True, text=True)


def main(root, revisions):
    if git(root, "rev-parse", "--git-dir").returncode:
        print(f"{root} is no git checkout: nothing to check")
        return 77
    if git(root, "cat-file", "-e", CUTOFF + "^{commit}").returncode:
        print(f"the history stops before {CUTOFF[:12]}: nothing to check (a shallow clone?)")
        return 77
    log = git(root, "log", "--no-merges", "-z", "--format=%H%n%B", revisions)
    if log.returncode:
        sys.exit(log.stderr)
    bad, checked = [], 0
    for entry in filter(None, log.stdout.split("\0")):
        commit, message = entry.lstrip("\n").split("\n", 1)
        commit = commit[:7]
        checked += 1
        bad += [f"{commit} {message.splitlines()[0][:50]!r}: {f}" for f in faults(message)]
    print("\n".join(bad) if bad else f"{checked} commits after {CUTOFF[:12]} keep the message rule")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else f"{CUTOFF}..HEAD"))
