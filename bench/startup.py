#!/usr/bin/env python3
"""Start-up benchmark: velmora-app against a bare GTK + WebKitGTK window (the floor).

Both programs load the same small page from a server on 127.0.0.1:47800 inside a private
Xvfb. For each start we measure the time from just before the process is spawned until the
page's load event reaches the server, and the resident memory of the program's own (UI)
process one second later; the WebKit child processes are summed and shown apart. Absolute
figures swing with machine load, so one uncounted start of each program warms the caches,
the two programs alternate within each round, and the goals are judged on ratios and
differences of medians from the same run.

Usage: startup.py <app-binary> <floor-binary> [--rounds N]
"""

import argparse
import http.server
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from processes import descendants, rss_kib  # noqa: E402

HOST = "127.0.0.1"
PORT = 47800
URL = f"http://{HOST}:{PORT}/"

START_TIMEOUT_S = 30.0
SETTLE_AFTER_LOAD_S = 1.0
TERM_GRACE_S = 3.0
XVFB_READY_TIMEOUT_S = 15.0
BIND_RETRY_S = 60.0

GOAL_TIME_RATIO = 1.15
GOAL_RSS_DIFF_MIB = 5.0

PAGE = b"""<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>start-up bench</title></head>
<body>
<h1>start-up bench</h1>
<p>A plain page: some text, no images, one request back when loaded.</p>
<script>
window.addEventListener('load', () => { fetch('/loaded', {method: 'POST'}); });
</script>
</body>
</html>
"""


class Bench(Exception):
    """A failure that ends the benchmark with a message instead of a traceback."""


class LoadSignal:
    """Timestamp of the most recent POST /loaded, armed afresh before each start."""

    def __init__(self):
        self._lock = threading.Lock()
        self._event = threading.Event()
        self._at = None

    def arm(self):
        with self._lock:
            self._at = None
            self._event.clear()

    def fire(self, at):
        with self._lock:
            if self._at is None:
                self._at = at
                self._event.set()

    def wait(self, timeout):
        if not self._event.wait(timeout):
            return None
        with self._lock:
            return self._at


def make_handler(loaded):
    class Handler(http.server.BaseHTTPRequestHandler):
        # A stalled connection must not hold a server thread for ever.
        timeout = 10

        def _send(self, status, body=b"", content_type=None):
            self.send_response(status)
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cache-Control", "no-store")
            if content_type:
                self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if body and self.command != "HEAD":
                self.wfile.write(body)

        def do_GET(self):
            if self.path == "/":
                self._send(200, PAGE, "text/html; charset=utf-8")
            else:
                self._send(404)

        do_HEAD = do_GET

        def do_POST(self):
            now = time.monotonic()
            length = int(self.headers.get("Content-Length") or 0)
            if length > 0:
                self.rfile.read(min(length, 1 << 16))
            if self.path == "/loaded":
                loaded.fire(now)
                self._send(204)
            else:
                self._send(404)

        def log_message(self, format, *args):
            pass

    return Handler


def start_server(loaded):
    """Binds the page server, waiting a while if another run still holds the port."""
    deadline = time.monotonic() + BIND_RETRY_S
    while True:
        try:
            server = http.server.ThreadingHTTPServer((HOST, PORT), make_handler(loaded))
            break
        except OSError as error:
            if time.monotonic() > deadline:
                raise Bench(f"cannot listen on {HOST}:{PORT}: {error}") from error
            time.sleep(1.0)
    server.daemon_threads = True
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2})
    thread.daemon = True
    thread.start()
    return server


class Xvfb:
    """A private X server; the display number is the one Xvfb reports through -displayfd."""

    def __init__(self, log_dir):
        self.proc = None
        self.display = None
        self._log_path = os.path.join(log_dir, "xvfb.log")

    def start(self):
        read_fd, write_fd = os.pipe()
        try:
            with open(self._log_path, "wb") as log:
                self.proc = subprocess.Popen(
                    # Abstract sockets only, as tools/desktop.py says why.
                    ["Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-nolisten", "unix", "-displayfd", str(write_fd)],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                    pass_fds=(write_fd,), start_new_session=True)
            os.close(write_fd)
            write_fd = -1
            self.display = ":" + self._read_display(read_fd)
        except FileNotFoundError as error:
            raise Bench("Xvfb is not installed") from error
        finally:
            if write_fd >= 0:
                os.close(write_fd)
            os.close(read_fd)

    def _read_display(self, fd):
        deadline = time.monotonic() + XVFB_READY_TIMEOUT_S
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0:
                raise Bench("Xvfb did not report a display in time" + self._log_tail())
            ready, _, _ = select.select([fd], [], [], left)
            if not ready:
                continue
            chunk = os.read(fd, 64)
            if not chunk:
                raise Bench("Xvfb exited before reporting a display" + self._log_tail())
            text += chunk
        return text.decode().strip()

    def _log_tail(self):
        try:
            with open(self._log_path, "rb") as log:
                return ":\n" + log.read()[-2000:].decode(errors="replace")
        except OSError:
            return ""

    def stop(self):
        if self.proc is not None:
            stop_process(self.proc)
            self.proc = None


def stop_process(proc):
    """SIGTERM, then SIGKILL after the grace period; then clears out its process group."""
    if proc.poll() is None:
        try:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=TERM_GRACE_S)
        except subprocess.TimeoutExpired:
            proc.kill()
            try:
                proc.wait(timeout=TERM_GRACE_S)
            except subprocess.TimeoutExpired:
                pass
        except ProcessLookupError:
            pass
    # Each program runs in a session of its own, so the group id is its pid; anything its
    # children left behind goes with it.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def is_running(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            text = stat.read()
    except OSError:
        return False
    return text[text.rfind(")") + 2:][:1] not in ("Z", "X")


def stop_program(proc):
    """Stops a program and waits for its WebKit children, which may sit outside its group."""
    children = descendants(proc.pid)
    stop_process(proc)
    deadline = time.monotonic() + TERM_GRACE_S
    while any(is_running(pid) for pid in children) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in children:
        if is_running(pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass


def fresh_environment(display, home):
    env = dict(os.environ)
    for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    env["DISPLAY"] = display
    env["GDK_BACKEND"] = "x11"
    env["HOME"] = home
    # Neither an accessibility bus nor an autolaunched session bus: both would outlive the run.
    env["NO_AT_BRIDGE"] = "1"
    env["GTK_A11Y"] = "none"
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    for name, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_CONFIG_HOME", "config")):
        path = os.path.join(home, sub)
        os.makedirs(path)
        env[name] = path
    return env


class Sample:
    def __init__(self, start_ms, ui_mib, children_mib):
        self.start_ms = start_ms
        self.ui_mib = ui_mib
        self.children_mib = children_mib


def measure_once(argv, display, loaded, work_dir, label):
    """One start of one program; returns a Sample or raises Bench with its log."""
    home = tempfile.mkdtemp(prefix=f"{label}-", dir=work_dir)
    env = fresh_environment(display, home)
    log_path = os.path.join(home, "output.log")
    loaded.arm()
    with open(log_path, "wb") as log:
        started = time.monotonic()
        proc = subprocess.Popen(argv, env=env, cwd=home, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log, start_new_session=True)
    try:
        at = None
        deadline = started + START_TIMEOUT_S
        while at is None and time.monotonic() < deadline:
            at = loaded.wait(min(0.2, max(0.0, deadline - time.monotonic())))
            if at is None and proc.poll() is not None:
                raise Bench(f"{label} exited with status {proc.returncode} before the page "
                            f"loaded" + log_tail(log_path))
        if at is None:
            raise Bench(f"{label} did not load the page within {START_TIMEOUT_S:.0f} s"
                        + log_tail(log_path))
        time.sleep(SETTLE_AFTER_LOAD_S)
        if proc.poll() is not None:
            raise Bench(f"{label} exited with status {proc.returncode} after loading"
                        + log_tail(log_path))
        ui = rss_kib(proc.pid)
        children = sum(rss_kib(pid) for pid in descendants(proc.pid))
        return Sample((at - started) * 1000.0, ui / 1024.0, children / 1024.0)
    finally:
        stop_program(proc)
        shutil.rmtree(home, ignore_errors=True)


def dump_stacks(root):
    """Writes every thread's stack of `root` and of its descendants (its web processes) into a
    folder of their own that outlives the run, where gdb is installed, and says where; for a
    program that went silent."""
    gdb = shutil.which("gdb")
    if gdb is None:
        return ""
    folder = tempfile.mkdtemp(prefix="velmora-stacks-")
    written = []
    for pid in [root] + descendants(root):
        path = os.path.join(folder, f"stacks-{pid}.txt")
        try:
            with open(path, "wb") as out:
                subprocess.run([gdb, "-batch", "-p", str(pid), "-ex", "thread apply all bt 30"],
                               stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                               timeout=60)
            written.append(path)
        except (OSError, subprocess.TimeoutExpired):
            pass
    return "\nstacks: " + " ".join(written) if written else ""


def log_tail(path):
    try:
        with open(path, "rb") as log:
            text = log.read()[-2000:].decode(errors="replace").strip()
    except OSError:
        return ""
    return ":\n" + text if text else " (no output)"


def report(samples):
    def figures(name, attr):
        return [getattr(s, attr) for s in samples[name]]

    rows = [("start-up (ms)", "start_ms", "{:.0f}"),
            ("UI process RSS (MiB)", "ui_mib", "{:.1f}"),
            ("child processes RSS (MiB)", "children_mib", "{:.1f}")]
    print(f"{'':28}{'app median':>12}{'app min':>10}{'floor median':>14}{'floor min':>11}")
    for title, attr, form in rows:
        cells = []
        for name in ("app", "floor"):
            values = figures(name, attr)
            cells += [form.format(statistics.median(values)), form.format(min(values))]
        print(f"{title:28}{cells[0]:>12}{cells[1]:>10}{cells[2]:>14}{cells[3]:>11}")

    ratio = statistics.median(figures("app", "start_ms")) / statistics.median(
        figures("floor", "start_ms"))
    diff = statistics.median(figures("app", "ui_mib")) - statistics.median(
        figures("floor", "ui_mib"))
    print()
    print(f"start-up ratio app/floor (medians): {ratio:.3f}   goal <= {GOAL_TIME_RATIO:.2f}")
    print(f"UI RSS difference app-floor (medians): {diff:+.1f} MiB   "
          f"goal <= {GOAL_RSS_DIFF_MIB:.0f} MiB")
    time_met = ratio <= GOAL_TIME_RATIO
    rss_met = diff <= GOAL_RSS_DIFF_MIB
    print(f"goals: start-up {'met' if time_met else 'NOT met'}, "
          f"memory {'met' if rss_met else 'NOT met'}")


def program_args(description, app_help, floor_help, default_rounds, more=None):
    """The command line every app-against-floor benchmark takes: two programs and --rounds;
    `more` may add options of its own to the parser."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("app", help=app_help)
    parser.add_argument("floor", help=floor_help)
    parser.add_argument("--rounds", type=int, default=default_rounds,
                        help="measurements of each figure")
    if more:
        more(parser)
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    for path in (args.app, args.floor):
        if not os.access(path, os.X_OK):
            parser.error(f"not an executable: {path}")
    return args


def parse_args():
    return program_args(__doc__.split("\n\n")[0],
                        "the velmora-app executable (loads its compiled-in URL)",
                        "the floor_window executable (loads the URL it is given)", 5)


def on_sigterm(signum, frame):
    # Turned into an exception so the clean-up in main runs.
    raise KeyboardInterrupt


def main():
    args = parse_args()
    signal.signal(signal.SIGTERM, on_sigterm)
    # The app ignores its arguments and loads its compiled-in URL; giving it the URL as well
    # lets the floor stand in for it while the app cannot run.
    programs = {name: [os.path.abspath(path), URL]
                for name, path in (("app", args.app), ("floor", args.floor))}
    samples = {"app": [], "floor": []}

    work_dir = tempfile.mkdtemp(prefix="velmora-startup-")
    loaded = LoadSignal()
    server = None
    xvfb = Xvfb(work_dir)
    try:
        server = start_server(loaded)
        xvfb.start()
        print(f"start-up benchmark: {args.rounds} rounds on display {xvfb.display}, page {URL}")
        # The very first start pays for cold file caches; neither program should carry that.
        for name in ("app", "floor"):
            measure_once(programs[name], xvfb.display, loaded, work_dir, name)
        for round_no in range(args.rounds):
            order = ("app", "floor") if round_no % 2 == 0 else ("floor", "app")
            line = []
            for name in order:
                sample = measure_once(programs[name], xvfb.display, loaded, work_dir, name)
                samples[name].append(sample)
                line.append(f"{name} {sample.start_ms:.0f} ms, UI {sample.ui_mib:.1f} MiB, "
                            f"children {sample.children_mib:.1f} MiB")
            print(f"  round {round_no + 1}: " + "; ".join(line), flush=True)
        print()
        report(samples)
        return 0
    except Bench as error:
        print(f"start-up benchmark failed: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("start-up benchmark interrupted", file=sys.stderr)
        return 130
    finally:
        xvfb.stop()
        if server is not None:
            server.shutdown()
            server.server_close()
        shutil.rmtree(work_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
