# SPDX-License-Identifier: GPL-3.0-or-later
"""What every start-up and idle benchmark of Marne shares: one Xvfb, one X
connection that hears MapNotify of every top-level window the moment it
happens, starting programs in their own process group and settings directory,
clicking with XTEST, reading peak memory and CPU time from /proc, and the
median-and-range summaries.  bench/run, bench/startup and bench/pickdate are
the scripts that use it; they differ only in which programs they measure.

Method of a start-up figure: the time from just before the program is executed
until the X server reports (MapNotify) that the program's first top-level
window (or the first with the expected title) is mapped; then, after a short
settle time for painting, the program's VmHWM from /proc/PID/status.  Programs
take turns (a, b, c, a, b, c, ...) after one untimed warm-up run each, so that
every timed run finds the libraries in the page cache and slow drifts of the
machine touch every program alike.  Every program gets the same private session
bus, as on a desktop: without one, libdbus would start a bus daemon of its own
(dbus-launch --autolaunch) in each program that asks, here Qt's accessibility
bridge, and the figure would time that.  No accessibility bus runs on it, and
GTK's accessibility bridge is switched off (NO_AT_BRIDGE=1) rather than left to
look for one.

No figure ever makes a benchmark fail; only being unable to run at all does.
"""

import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLK_TCK = os.sysconf('SC_CLK_TCK')

children = []          # every process started here and not yet reaped


def log(msg=''):
    print(msg, flush=True)


# --- packages -----------------------------------------------------------------

def install_missing(needs):
    """needs: (program, Debian package) pairs; installs, in one apt-get call, the
    packages of the programs that are not on PATH (and python3-xlib)."""
    missing = sorted({pkg for prog, pkg in needs if shutil.which(prog) is None})
    try:
        import Xlib  # noqa: F401
    except ImportError:
        missing.append('python3-xlib')
    if not missing:
        return
    sudo = [] if os.geteuid() == 0 else ['sudo']
    log('installing: ' + ' '.join(missing))
    env = dict(os.environ, DEBIAN_FRONTEND='noninteractive')
    try:
        subprocess.run(sudo + ['apt-get', 'update', '-qq'], env=env, check=False,
                       stdout=subprocess.DEVNULL)
        subprocess.run(sudo + ['apt-get', 'install', '-y', '-qq', '--no-install-recommends'] + missing,
                       env=env, check=False, stdout=subprocess.DEVNULL)
    except OSError as e:
        log('could not run apt-get: %s' % e)


# --- processes ----------------------------------------------------------------

def stop(proc, grace=2.0):
    """Ends a process and its process group: SIGTERM, then SIGKILL after `grace` seconds."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)   # stragglers in the group, if any
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        pass
    if proc in children:
        children.remove(proc)


def cleanup():
    for proc in list(children):
        stop(proc, grace=1.0)


def _on_signal(signum, frame):
    raise SystemExit(128 + signum)


def handle_signals():
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, _on_signal)


def peak_rss_kib(pid):
    try:
        with open('/proc/%d/status' % pid) as f:
            for line in f:
                if line.startswith('VmHWM:'):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def private_kib(pid):
    """Private_Dirty from smaps_rollup: heap, stacks and written pages, what this
    process costs alone.  The rest of RSS is file pages (libraries, fonts) that
    every process mapping the same files shares."""
    total = 0
    try:
        with open('/proc/%d/smaps_rollup' % pid) as f:
            for line in f:
                if line.startswith('Private_Dirty:'):
                    total += int(line.split()[1])
    except OSError:
        return None
    return total


def threads_on_cpu_ms(pid):
    """Time on a CPU so far of all the process's threads, those that have ended
    included, in ms: the process's CPU-time clock (the kernel's scheduler
    clock, nanoseconds), or where it cannot be read the live threads' schedstat."""
    try:
        return time.clock_gettime(((~pid) << 3) | 2) * 1000.0  # CPUCLOCK_SCHED of pid
    except OSError:
        pass
    total = 0
    try:
        tasks = os.listdir('/proc/%d/task' % pid)
    except OSError:
        return None
    for tid in tasks:
        try:
            with open('/proc/%d/task/%s/schedstat' % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except (OSError, IndexError, ValueError):
            pass
    return total / 1e6


def cpu_ms(pid):
    """(utime+stime from /proc/PID/stat in ms, time on a CPU from /proc/PID/schedstat in ms).
    The first counts in clock ticks (10 ms here), the second in nanoseconds."""
    try:
        with open('/proc/%d/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])     # utime, stime: fields 14 and 15
    except (OSError, IndexError, ValueError):
        return None
    try:
        with open('/proc/%d/schedstat' % pid) as f:
            on_cpu = int(f.read().split()[0]) / 1e6
    except (OSError, IndexError, ValueError):
        on_cpu = None
    return ticks * 1000.0 / CLK_TCK, on_cpu


# --- the X server -------------------------------------------------------------

class Session:
    """One Xvfb (-noreset, on a display number it picks itself through
    -displayfd), a watcher connected to it, and a private work directory."""

    def __init__(self, prefix='marne-bench-'):
        self.workdir = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.workdir, 0o700)
        self.xvfb = None
        self.display = self._start_xvfb()
        self.bus = self._start_bus()
        self.watcher = Watcher(self.display)
        self.keep_logs = False

    def _start_xvfb(self):
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ['Xvfb', '-displayfd', str(wfd), '-noreset', '-nolisten', 'tcp',
             '-screen', '0', '1280x1024x24'],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        children.append(self.xvfb)
        os.close(wfd)
        number = b''
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and not number.endswith(b'\n'):
            ready, _, _ = select.select([rfd], [], [], 0.5)
            if ready:
                chunk = os.read(rfd, 16)
                if not chunk:
                    break
                number += chunk
            elif self.xvfb.poll() is not None:
                break
        os.close(rfd)
        if not number.strip():
            raise RuntimeError('Xvfb did not start')
        return ':' + number.decode().strip()

    def _start_bus(self):
        """A session bus of this run's own; its address, or None without dbus-daemon."""
        if shutil.which('dbus-daemon') is None:
            log('NOTE: no dbus-daemon (Debian package dbus): programs run without a session bus')
            return None
        bus = subprocess.Popen(['dbus-daemon', '--session', '--nofork', '--print-address'],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL, start_new_session=True)
        children.append(bus)
        ready, _, _ = select.select([bus.stdout], [], [], 10)
        address = bus.stdout.readline().decode().strip() if ready else ''
        if not address:
            log('NOTE: the session bus did not start: programs run without one')
            return None
        return address

    def close(self):
        cleanup()
        if self.keep_logs:
            log('(what the programs wrote to standard error: %s)' % self.workdir)
        else:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def start(self, prog):
        """Starts prog (a dict with 'name' and 'argv') on this display, in its own
        process group and an empty settings directory; returns (Popen, t0) or an error text."""
        env = dict(os.environ)
        for var in ('WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'GDK_BACKEND', 'DBUS_SESSION_BUS_ADDRESS'):
            env.pop(var, None)
        conf = tempfile.mkdtemp(prefix='conf-', dir=self.workdir)
        if self.bus:
            env['DBUS_SESSION_BUS_ADDRESS'] = self.bus
        env.update(DISPLAY=self.display, QT_QPA_PLATFORM='xcb', GDK_BACKEND='x11', NO_AT_BRIDGE='1',
                   XDG_CONFIG_HOME=conf, MARNE_CONFIG_DIR=os.path.join(conf, 'marne'),
                   XDG_RUNTIME_DIR=self.workdir)
        self.watcher.drain()
        with open(os.path.join(self.workdir, prog['name'].replace(' ', '_') + '.log'), 'ab') as errlog:
            t0 = time.monotonic()
            try:
                proc = subprocess.Popen(prog['argv'], env=env, cwd=conf, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=errlog,
                                        start_new_session=True)
            except OSError as e:
                return 'could not start: %s' % e
        proc.conf = conf
        children.append(proc)
        return proc, t0

    def end(self, proc):
        stop(proc)
        shutil.rmtree(proc.conf, ignore_errors=True)
        time.sleep(0.1)         # let the server tear down the client's windows
        self.watcher.drain()

    def run_once(self, prog, settle, timeout, verbose=False):
        """One start of one program; returns (ms to the measured map, peak RSS KiB,
        private KiB, ms on a CPU until the first map) or an error text.

        prog: 'name', 'argv', optionally 'title' (the window to wait for) and
        'then': steps [(x, y, title), ...]: after the first window maps and
        settles, each step raises that window, clicks at window pixels (x, y) and
        waits for a window titled title (None: any new window of the program).
        With steps, the time is the sum of the steps' times from click to map."""
        started = self.start(prog)
        if isinstance(started, str):
            return started
        proc, t0 = started
        w = self.watcher
        try:
            mapped = w.wait_for_map(proc, timeout, prog.get('title'))
            if mapped is None:
                self.keep_logs = True
                if proc.poll() is not None:
                    return 'exited with status %s before mapping a window' % proc.returncode
                return 'no window within %g s' % timeout
            cpu = threads_on_cpu_ms(proc.pid)
            steps = prog.get('then')
            if steps:
                first = w.last_window
                opening = 0.0
                for i, (x, y, title) in enumerate(steps):
                    pause(proc, settle if i == 0 else 0.2)
                    w.drain()
                    w.raise_window(first)
                    clicked = time.monotonic()
                    w.click_at(first, x, y)
                    mapped = w.wait_for_map(proc, timeout, title)
                    if mapped is None:
                        self.keep_logs = True
                        return 'no %r window within %g s of click %d' % (title, timeout, i + 1)
                    opening += mapped - clicked
                t0 = mapped - opening
            pause(proc, settle)
            rss = peak_rss_kib(proc.pid)
            private = private_kib(proc.pid)
            if rss is None or private is None:
                return 'exited before its memory could be read'
            if verbose:
                log('  %-22s %7.1f ms  %6.1f MiB  last window 0x%x %r' % (
                    prog['name'], (mapped - t0) * 1000.0, rss / 1024.0, w.last_window.id,
                    w.window_title(w.last_window)))
            return (mapped - t0) * 1000.0, rss, private, cpu
        finally:
            self.end(proc)

    def rounds(self, programs, runs, settle, timeout, verbose=False):
        """Every program once untimed, then `runs` timed rounds taking turns.
        Returns {name: [(ms, peak KiB, private KiB, CPU ms), ...]} and {name: [error, ...]}."""
        results = {p['name']: [] for p in programs}
        errors = {p['name']: [] for p in programs}
        for rnd in range(runs + 1):
            for p in programs:
                r = self.run_once(p, settle, timeout, verbose)
                if isinstance(r, str):
                    errors[p['name']].append(r)
                    log('  %-22s run %d: %s' % (p['name'], rnd, r))
                elif rnd > 0:
                    results[p['name']].append(r)
        return results, errors


def pause(proc, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and proc.poll() is None:
        time.sleep(0.02)


class Watcher:
    """One X connection listening for top-level windows being mapped (SubstructureNotify
    on the root window: the server sends the event as it happens; no polling)."""

    def __init__(self, display_name):
        from Xlib import X, display
        self.X = X
        self.d = display.Display(display_name)
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.pid_atom = self.d.intern_atom('_NET_WM_PID')
        self.last_window = None
        self.d.sync()

    def drain(self):
        self.d.sync()
        while self.d.pending_events():
            self.d.next_event()

    def window_title(self, win):
        try:
            name = win.get_wm_name()
        except Exception:
            return '?'
        if isinstance(name, bytes):
            name = name.decode('latin-1')
        return name or '(no title)'

    def window_pid(self, win):
        try:
            prop = win.get_full_property(self.pid_atom, self.X.AnyPropertyType)
        except Exception:       # the window may be gone already
            return None
        if prop and len(prop.value):
            return int(prop.value[0])
        return None

    def wait_for_map(self, proc, timeout, title=None):
        """The monotonic time at which proc's next top-level window (the next titled
        title, when given) mapped, or None.  A window whose _NET_WM_PID names another
        process is ignored, and so are override-redirect ones (menus, tooltips)."""
        deadline = time.monotonic() + timeout
        while True:
            while self.d.pending_events():
                ev = self.d.next_event()
                now = time.monotonic()
                if ev.type == self.X.MapNotify and not ev.override:
                    pid = self.window_pid(ev.window)
                    if (pid is None or pid == proc.pid) and (
                            title is None or self.window_title(ev.window) == title):
                        self.last_window = ev.window
                        return now
            left = deadline - time.monotonic()
            if left <= 0 or proc.poll() is not None:
                return None
            select.select([self.d], [], [], min(left, 0.25))

    def raise_window(self, win):
        """With no window manager a client's request to restack is carried out as is."""
        try:
            win.configure(stack_mode=self.X.Above)
            self.d.sync()
        except Exception:
            pass

    def click_at(self, win, x, y):
        """A left click at window pixels (x, y) of win, as a user's (XTEST)."""
        from Xlib.ext import xtest
        X = self.X
        origin = self.root.translate_coords(win, 0, 0)
        xtest.fake_input(self.d, X.MotionNotify, x=origin.x + x, y=origin.y + y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()


# --- what is measured ---------------------------------------------------------

def start_window_button(marne, caption):
    """The pixel centre of the start window's button captioned so, where the
    layout tables put it: read as the e2e tests read them (tests/e2e/layouts.py,
    from dump_layouts, built beside marne with the tests)."""
    os.environ.setdefault('MARNE_LAYOUTS', os.path.join(os.path.dirname(marne), 'tests', 'e2e', 'dump_layouts'))
    e2e = os.path.join(ROOT, 'tests', 'e2e')
    if e2e not in sys.path:
        sys.path.append(e2e)
    import layouts
    from harness import centre
    return centre(layouts.captioned('marne1', caption))


# What the scripts run, and the peers: program on PATH, Debian package.
PEER_PACKAGES = [('Xvfb', 'xvfb'), ('dbus-daemon', 'dbus'), ('xcalc', 'x11-apps'), ('xclock', 'x11-apps'),
                 ('galculator', 'galculator'), ('zenity', 'zenity'), ('yad', 'yad')]


def catalog(marne):
    """Every program a start-up table may hold, by name, with the peers each Marne
    row is compared with.  'qt floor' is bench/qt_floor.cpp, built beside marne:
    a plain Qt window with as many widgets as the start window."""
    floor = os.path.join(os.path.dirname(marne), 'bench', 'qt_floor')
    button = lambda caption, title: start_window_button(marne, caption) + (title,)
    progs = [
        {'name': 'marne', 'argv': [marne], 'title': 'Marne Demo', 'peers': ['qt floor', 'xcalc', 'galculator']},
        {'name': 'marne --clock', 'argv': [marne, '--clock'], 'title': 'Clock', 'peers': ['qt floor', 'xclock']},
        {'name': 'marne --pick-date', 'argv': [marne, '--pick-date', '1/31/1994'],
         'title': 'January, 1994', 'peers': ['qt floor', 'zenity --calendar', 'yad --calendar']},
        {'name': 'qt floor', 'argv': [floor], 'title': 'Qt floor'},
        # Not the start of a process: one more window in a running one, from the click.
        {'name': 'marne + calculator', 'argv': [marne], 'title': 'Marne Demo',
         'then': [button('Calculator', 'Drag and Drop Calculator')],
         'peers': ['xcalc', 'galculator']},
        # Every window open: calculator, month calendar, clock and its setup, date picker.
        {'name': 'marne, every window', 'argv': [marne], 'title': 'Marne Demo',
         'then': [button('Calculator', 'Drag and Drop Calculator'), button('Calendar', 'Calendar'),
                  button('Clock', 'Clock Setup'), button('Calendar2', None)],
         'peers': ['galculator']},
        {'name': 'xcalc', 'argv': ['xcalc']},
        {'name': 'xclock', 'argv': ['xclock']},
        {'name': 'galculator', 'argv': ['galculator']},
        {'name': 'zenity --calendar', 'argv': ['zenity', '--calendar', '--day=31', '--month=1', '--year=1994']},
        {'name': 'yad --calendar', 'argv': ['yad', '--calendar', '--day=31', '--month=1', '--year=1994']},
    ]
    return {p['name']: p for p in progs}


def available(names, marne):
    """The catalog's programs of these names that can run here; says why of the others."""
    cat = catalog(marne)
    out = []
    for name in names:
        p = dict(cat[name])
        exe = p['argv'][0]
        if os.path.isabs(exe):
            if not os.access(exe, os.X_OK):
                log('NOTE: %s is missing or not executable: build it first (make build); '
                    'skipping %s.' % (exe, name))
                continue
        else:
            path = shutil.which(exe)
            if not path:
                log('NOTE: %s is not installed and could not be installed; skipping it.' % exe)
                continue
            p['argv'] = [path] + p['argv'][1:]
        out.append(p)
    return out


def med_range(values, fmt):
    return '%s (%s .. %s)' % (fmt % statistics.median(values), fmt % min(values), fmt % max(values))


def startup_table(programs, repeats, errors):
    """Markdown lines: one row per program, then the ratios of each Marne row to its
    peers.  repeats: one {name: [run, ...]} per repeat (a fresh Xvfb each).  A row's
    figure is the median of all its runs; the spread is the lowest and highest of the
    repeats' own medians, so a figure's range says what the next run will show.
    Returns (lines, {name: (median ms, median MiB)})."""
    lines = ['| program | runs | start-up to map, ms: median (repeats\' medians) | CPU to map, ms '
             '| peak RSS, MiB: median (repeats\' medians) | private dirty, MiB |',
             '|---|---:|---|---:|---|---:|']
    medians = {}

    def spread(name, value):
        per = [statistics.median(value(r) for r in rep[name]) for rep in repeats if rep.get(name)]
        return per

    def fmt(allv, per, f):
        if len(per) > 1:
            return '%s (%s .. %s)' % (f % statistics.median(allv), f % min(per), f % max(per))
        return med_range(allv, f)

    for p in programs:
        rs = [r for rep in repeats for r in rep.get(p['name'], [])]
        if not rs:
            lines.append('| %s | 0 | no successful run: %s | | | |' % (
                p['name'], '; '.join(sorted(set(errors.get(p['name'], [])))) or '?'))
            continue
        ms = [r[0] for r in rs]
        mib = [r[1] / 1024.0 for r in rs]
        medians[p['name']] = (statistics.median(ms), statistics.median(mib))
        note = ' (from the click)' if p.get('then') else ''
        private = statistics.median(r[2] for r in rs) / 1024.0
        cpus = [r[3] for r in rs if r[3] is not None]
        cpu = '%.1f' % statistics.median(cpus) if cpus and not p.get('then') else '-'
        lines.append('| %s | %d | %s%s | %s | %s | %.1f |' % (
            p['name'], len(rs), fmt(ms, spread(p['name'], lambda r: r[0]), '%.1f'), note, cpu,
            fmt(mib, spread(p['name'], lambda r: r[1] / 1024.0), '%.1f'), private))
    ratios = []
    for p in programs:
        for peer in p.get('peers', []):
            if p['name'] not in medians or peer not in medians:
                continue
            per = [(statistics.median(r[0] for r in rep[p['name']]) / statistics.median(r[0] for r in rep[peer]),
                    statistics.median(r[1] for r in rep[p['name']]) / statistics.median(r[1] for r in rep[peer]))
                   for rep in repeats if rep.get(p['name']) and rep.get(peer)]
            (mt, mr), (pt, pr) = medians[p['name']], medians[peer]

            def ratio(whole, values):
                # With repeats: the median of their ratios, and their spread.
                if len(values) > 1:
                    return '%.2fx (%.2f .. %.2f)' % (statistics.median(values), min(values), max(values))
                return '%.2fx' % whole
            time_ratio = ratio(mt / pt, [t for t, _ in per]) if not p.get('then') else '-'
            ratios.append('| %s / %s | %s | %s |' % (p['name'], peer, time_ratio,
                                                    ratio(mr / pr, [m for _, m in per])))
    if ratios:
        lines += ['', '| ratio (with repeats: median of the repeats\' ratios, and their range) | start-up | peak RSS |',
                  '|---|---:|---:|'] + ratios
    return lines, medians


def with_before(programs, before):
    """programs with, after each Marne row, the same row run from the build `before`,
    taking its turn beside it; the Marne row's first peer is that row, so the table
    gives their ratio measured in the same rounds (old and new build side by side)."""
    out = []
    for p in programs:
        out.append(p)
        if p['argv'][0] == before or not p['name'].startswith('marne'):
            continue
        old = dict(p, name=p['name'] + ' (before)', argv=[before] + p['argv'][1:], peers=[])
        p['peers'] = [old['name']] + p.get('peers', [])
        out.append(old)
    return out


def startup_main(names, description, default_runs=7):
    """The whole of a script that prints one start-up table for these programs."""
    import argparse
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument('--runs', type=int, default=default_runs, help='timed runs per program')
    ap.add_argument('--repeat', type=int, default=1,
                    help='rounds, each on a fresh Xvfb; ranges are the spread of their medians (default 1)')
    ap.add_argument('--settle', type=float, default=0.5,
                    help='seconds between a map and reading peak memory (default 0.5)')
    ap.add_argument('--timeout', type=float, default=30.0,
                    help='seconds to wait for a window before giving up on a run (default 30)')
    ap.add_argument('-v', '--verbose', action='store_true', help='print every run')
    ap.add_argument('--marne', default=os.path.join(ROOT, 'build', 'marne'),
                    help='the Marne binary (default build/marne in the repository)')
    ap.add_argument('--before', metavar='PATH',
                    help='another Marne binary (the build before a change) to run beside it, taking turns')
    ap.add_argument('--programs', metavar='NAMES',
                    help='comma-separated rows to measure instead, by name (as bench/run\'s table names them)')
    args = ap.parse_args()
    marne = os.path.abspath(args.marne)
    if args.programs:
        names = [n.strip() for n in args.programs.split(',') if n.strip()]
        unknown = [n for n in names if n not in catalog(marne)]
        if unknown:
            log('no such row: %s' % ', '.join(unknown))
            return 2
    handle_signals()
    install_missing(PEER_PACKAGES)
    programs = available(names, marne)
    if args.before:
        before = os.path.abspath(args.before)
        if not os.access(before, os.X_OK):
            log('%s is missing or not executable' % before)
            return 2
        programs = with_before(programs, before)
    if not programs:
        log('nothing to measure')
        return 2
    repeats, errors = [], {}
    log('load average %.1f at the start' % os.getloadavg()[0])
    for rep in range(max(1, args.repeat)):
        try:
            session = Session()
        except Exception as e:      # cannot run at all
            log('cannot run: %s' % e)
            return 2
        try:
            log('repeat %d of %d: Xvfb on %s; %d timed runs per program after one warm-up, settle %.2f s; '
                'taking turns: %s' % (rep + 1, max(1, args.repeat), session.display, args.runs, args.settle,
                                      ', '.join(p['name'] for p in programs)))
            results, errs = session.rounds(programs, args.runs, args.settle, args.timeout, args.verbose)
            repeats.append(results)
            for name, e in errs.items():
                errors.setdefault(name, []).extend(e)
        finally:
            session.close()
    lines, medians = startup_table(programs, repeats, errors)
    log()
    log('load average %.1f at the end' % os.getloadavg()[0])
    for line in lines:
        log(line)
    return 0 if medians else 1
