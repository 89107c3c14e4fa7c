#!/usr/bin/env python3
"""Serves the demo front end on loopback and runs velmora-app on it.

With a display, the application runs until its window is closed. Without one, it runs under
Xvfb: the script waits for the page, saves a screenshot under build/ and closes the window.

The front end is served on the port compiled into the executable, read from its build tree's
CMake cache; --port names another.
"""
import argparse
import functools
import http.server
import json
import os
import re
import subprocess
import sys
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import desktop  # noqa: E402

DEFAULT_PORT = 47800  # the local preset's front-end address


def compiled_port(build):
    """The loopback port in the build tree's front-end address, or None."""
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
            text = cache.read()
    except OSError:
        return None
    found = re.search(r"^VELMORA_FRONTEND_URL:STRING=http://127\.0\.0\.1:(\d+)/$", text, re.M)
    return int(found.group(1)) if found else None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    painted = threading.Event()  # the page has painted its first answers
    panels = {}  # what the page said of each of its panels when it had painted

    def log_message(self, *args):
        pass

    def end_headers(self):
        # The engine would otherwise keep the site's files between runs, and edits to the site
        # would not show.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_GET(self):
        # Always the whole file: a "not modified" answer would let the engine keep its copy.
        del self.headers["If-Modified-Since"]
        super().do_GET()

    def do_POST(self):
        if self.path != "/painted":
            self.send_error(404)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        self.send_response(204)
        self.end_headers()
        try:
            QuietHandler.panels = json.loads(body or b"{}")
        except ValueError:
            QuietHandler.panels = {}
        QuietHandler.painted.set()


def serve(port):
    handler = functools.partial(QuietHandler, directory=os.path.join(ROOT, "demo", "site"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_headless(app, build):
    probe_tool = os.path.join(build, "tools", "x11_probe")
    # A screen the size of the main window: the screenshot is the window and nothing else.
    with desktop.VirtualDisplay(width=800, height=600) as display:
        env = dict(os.environ, DISPLAY=display.display)
        app_process = subprocess.Popen([app], env=env)
        probe = desktop.Probe(probe_tool, display.display)
        window = probe.wait_for_window("velmora-app", timeout=60)
        if window is None:
            app_process.kill()
            print("velmora-app did not show its window", file=sys.stderr)
            return 1
        shot = os.path.join(ROOT, "build", "demo-screenshot.png")
        if not QuietHandler.painted.wait(60):
            print("the page never said it had painted; the screenshot may show it mid-paint",
                  file=sys.stderr)
        if not probe.screenshot(shot):
            print("the screenshot could not be taken", file=sys.stderr)
        print(f"velmora-app is showing the demo front end ({window[1]}x{window[2]}).")
        failed = sorted(name for name, state in QuietHandler.panels.items() if state != "ok")
        if QuietHandler.panels:
            print(f"{len(QuietHandler.panels) - len(failed)} of {len(QuietHandler.panels)} panels "
                  f"answered" + (f"; failed: {', '.join(failed)}" if failed else "."))
        print(f"Screenshot saved to {shot}")
        probe.close("velmora-app")
        try:
            status = app_process.wait(30)
        except subprocess.TimeoutExpired:
            app_process.kill()
            status = app_process.wait()
        print(f"Window closed; velmora-app exited with status {status}.")
        return status


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("app", help="the velmora-app executable of a build tree")
    parser.add_argument("--port", type=int,
                        help="the loopback port the executable was built for "
                             "(default: the one in its build tree, else 47800)")
    options = parser.parse_args()
    app = os.path.abspath(options.app)
    build = os.path.dirname(os.path.dirname(app))
    port = options.port or compiled_port(build) or DEFAULT_PORT
    server = serve(port)
    print(f"Demo front end on http://127.0.0.1:{port}/")
    try:
        if os.environ.get("DISPLAY"):
            return subprocess.call([app])
        return run_headless(app, build)
    finally:
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
