# SPDX-License-Identifier: GPL-3.0-or-later
"""What another local user can do to a running clock, as that user runs it:
`python3 other_user.py ACTION ...` under setpriv. Each action sets up, prints
"ready" and a number on one line, keeps at it until its standard input
closes, then prints what it achieved as a number on a last line.

  hold-lock FILE               flock FILE (opened read-only) and keep it
  squat UID FOLDER LOCK RUN    bind first every name the clock's listener
                               could take: abstract names made of UID and the
                               device and inode of FOLDER or FOLDER/LOCK, and a
                               socket in the victim's runtime folder RUN;
                               ready with how many it bound; counts callers
  flood PART...                connect over and over to every listening local
                               socket whose name has one of the PARTs in it;
                               ready with how many it found; counts
                               connections made
"""

import fcntl
import os
import select
import socket
import sys


def ready(n):
    print("ready", n, flush=True)


def stdin_open(timeout=0.0):
    r, _, _ = select.select([sys.stdin], [], [], timeout)
    return not r or sys.stdin.read(1) != ""


def hold_lock(path):
    fd = os.open(path, os.O_RDONLY)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    ready(1)
    sys.stdin.read()
    print(1)


def squat(uid, folder, lock, run):
    listeners = []
    for path in (folder, os.path.join(folder, lock)):
        try:
            st = os.stat(path)
        except OSError:
            continue
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.bind(b"\0marne/%d/%d:%d" % (uid, st.st_dev, st.st_ino))
            s.listen(64)
            listeners.append(s)
        except OSError:
            s.close()
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        s.bind(os.path.join(run, "marne"))
        s.listen(64)
        listeners.append(s)
    except OSError:
        s.close()
    ready(len(listeners))
    callers = 0
    while True:
        r, _, _ = select.select(listeners + [sys.stdin], [], [])
        if sys.stdin in r and sys.stdin.read(1) == "":
            break
        for s in r:
            if s is not sys.stdin:
                c, _ = s.accept()
                c.close()
                callers += 1
    print(callers)


def listening_names(parts):
    """Names of listening local sockets with one of parts in them; abstract
    ones with their leading NUL."""
    names = set()
    with open("/proc/net/unix") as f:
        next(f)
        for line in f:
            fields = line.split()
            # Num RefCount Protocol Flags Type St Inode Path; flag 0x10000: listening
            if len(fields) < 8 or not int(fields[3], 16) & 0x10000 or not any(p in fields[7] for p in parts):
                continue
            path = fields[7]
            names.add("\0" + path[1:] if path.startswith("@") else path)
    return sorted(names)


def flood(*parts):
    names = listening_names(parts)
    ready(len(names))
    made = 0
    while stdin_open():
        for name in names:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                s.connect(name)
                made += 1
            except OSError:
                pass
            s.close()
    print(made)


if __name__ == "__main__":
    action, args = sys.argv[1], sys.argv[2:]
    if action == "hold-lock":
        hold_lock(*args)
    elif action == "squat":
        squat(int(args[0]), *args[1:])
    elif action == "flood":
        flood(*args)
    else:
        sys.exit("unknown action " + action)
