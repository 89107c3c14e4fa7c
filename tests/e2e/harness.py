"""Shared pieces of the end-to-end tests: a loopback front end that records what the page did,
and a runner for the real executable under Xvfb."""
import http.server
import json
import mimetypes
import os
import queue
import signal
import subprocess
import sys
import threading
import time
import unittest
import weakref

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import desktop  # noqa: E402,F401  (re-exported for the tests)

FRONTEND_PORT = int(os.environ.get("VELMORA_FRONTEND_PORT", "47800"))  # compiled into the build
FRONTEND = f"http://127.0.0.1:{FRONTEND_PORT}/"
APP = os.environ.get("VELMORA_APP", "")
PROBE = os.environ.get("VELMORA_X11_PROBE", "")


def content_type(path):
    """The media type a page's file is served with; pages without an extension are HTML."""
    guessed = mimetypes.guess_type(path)[0]
    return f"{guessed or 'text/html'}; charset=utf-8"


def site_pages(folder):
    """The files of a front-end folder as pages for FrontEnd; index.html also serves "/"."""
    pages = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            pages["/" + name] = f.read()
    if "/index.html" in pages:
        pages["/"] = pages["/index.html"]
    return pages


class FrontEnd:
    """Serves pages on loopback; pages report to POST /report with a JSON body."""

    def __init__(self, pages, port=FRONTEND_PORT, headers=None):
        self.pages = pages  # path -> html text
        self.headers = headers or {}  # path -> {header: value}
        self.requests = []
        self.arrived = threading.Condition()
        self.reports = queue.Queue()
        front = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?")[0]
                with front.arrived:
                    front.requests.append(self.path)
                    front.arrived.notify_all()
                body = front.pages.get(path)
                if body is None:
                    self.send_error(404)
                    return
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", content_type(path))
                self.send_header("Cache-Control", "no-store")
                for name, value in front.headers.get(path, {}).items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(length)
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                if self.path.startswith("/report"):
                    front.reports.put(json.loads(data or b"null"))

            def do_OPTIONS(self):
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Headers", "*")
                self.end_headers()

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = self._bind(port, Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    @staticmethod
    def _bind(port, handler, patience=90):
        # The front-end port is fixed at build time; wait while another run (a demo or a
        # benchmark) still holds it.
        deadline = time.monotonic() + patience
        while True:
            try:
                return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.5)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()

    def wait_for_requests(self, path, count, timeout):
        """True once `count` GET requests for `path` (its query aside) have come, False if fewer
        came within `timeout` seconds."""
        def seen():
            return sum(1 for r in self.requests if r.split("?")[0] == path)
        with self.arrived:
            return self.arrived.wait_for(lambda: seen() >= count, timeout)

    def report(self, timeout=60):
        """The next report a page sent, or fails the test after `timeout` seconds; at once if an
        application under test died of a crash or a sanitizer's report, with what it wrote."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return self.reports.get(timeout=min(1.0, max(0.0, deadline - time.monotonic())))
            except queue.Empty:
                for app in list(_running):
                    if app.died():
                        raise AssertionError("the application died before the page reported: "
                                             + app.stderr[-4000:]) from None
                if time.monotonic() >= deadline:
                    raise AssertionError("the page sent no report") from None


def own_diagnostics(stderr):
    """The application's own lines on stderr, without the engine's environmental warnings."""
    return [line for line in stderr.splitlines()
            if line.strip() and "a11y" not in line and "accessibility" not in line]


# A page's way to tell the test what it saw.
REPORT_JS = """
function report(value) {
  return fetch('/report', {method: 'POST', body: JSON.stringify(value)});
}
"""


# The applications started and not yet stopped by a test, whose death ends a wait for a report.
_running = weakref.WeakSet()
_CRASH_SIGNALS = {-signal.SIGSEGV, -signal.SIGABRT, -signal.SIGBUS, -signal.SIGILL, -signal.SIGFPE}
_SANITIZER_MARKS = ("runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer")


class Application:
    """One run of an executable on a display, with a private home folder.

    Standard error is read as it is written, so a test can wait for a line to appear instead
    of guessing how long the process needs to write it."""

    def __init__(self, display, executable=None, args=(), env_home=None):
        self.display = display
        self.executable = executable or APP
        self.args = list(args)
        self.home, self.env = env_home if env_home else desktop.fresh_home()
        self.owns_home = env_home is None
        self.process = None
        self.stdout = ""
        self._stderr_lines = []
        self._stderr_changed = threading.Condition()
        self._readers = []

    @property
    def stderr(self):
        with self._stderr_changed:
            return "".join(self._stderr_lines)

    def start(self):
        env = dict(os.environ, DISPLAY=self.display, **self.env)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen([self.executable, *self.args], env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self._readers = [threading.Thread(target=self._read_stderr, daemon=True),
                         threading.Thread(target=self._read_stdout, daemon=True)]
        for reader in self._readers:
            reader.start()
        _running.add(self)
        return self

    def died(self):
        """Whether the process ended by a crash signal or after a sanitizer's report."""
        code = self.process.poll()
        if code is None:
            return False
        return code in _CRASH_SIGNALS or any(mark in self.stderr for mark in _SANITIZER_MARKS)

    def _read_stderr(self):
        for line in self.process.stderr:
            with self._stderr_changed:
                self._stderr_lines.append(line)
                self._stderr_changed.notify_all()

    def _read_stdout(self):
        self.stdout = self.process.stdout.read()

    def wait_for_stderr(self, text, timeout=30):
        """Waits until a line holding `text` has been written; fails the test after `timeout`."""
        deadline = time.monotonic() + timeout
        with self._stderr_changed:
            while not any(text in line for line in self._stderr_lines):
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise AssertionError(f"no line with {text!r} on stderr: {self._stderr_lines}")
                self._stderr_changed.wait(remaining)

    def _collect(self):
        for reader in self._readers:
            reader.join()
        self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()

    def wait(self, timeout=60):
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self._collect()
            raise AssertionError(f"process did not end; stderr: {self.stderr}") from None
        self._collect()
        return self.process.returncode

    def stop(self):
        """Kills the process if it still runs; keeps what it wrote."""
        _running.discard(self)
        if self.process and self.process.returncode is None:
            self.process.kill()
            self._collect()

    def cleanup(self):
        self.stop()
        if self.owns_home:
            desktop.remove_home(self.home)


class DisplayTestCase(unittest.TestCase):
    """Gives each test class its own Xvfb and a probe of its windows."""

    @classmethod
    def setUpClass(cls):
        cls.xvfb = desktop.VirtualDisplay().__enter__()
        cls.probe = desktop.Probe(PROBE, cls.xvfb.display)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.__exit__(None, None, None)

    def launch(self, **kwargs):
        app = Application(self.xvfb.display, **kwargs).start()
        self.addCleanup(app.cleanup)
        return app

    def wait_until(self, condition, timeout=30, message="condition not met"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        self.fail(message)
