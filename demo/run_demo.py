#!/usr/bin/env python3
"""Serves the demo front end on loopback and runs velmora-app on it.

With a display, the application runs until its window is closed. Without one, it runs under
Xvfb: the script waits for the page, saves a screenshot under build/ and closes the window.
"""
import functools
import http.server
import os
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import desktop  # noqa: E402

PORT = 47800  # the loopback front-end address compiled into the local build


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    served = threading.Event()

    def log_message(self, *args):
        pass

    def do_GET(self):
        super().do_GET()
        if self.path.startswith("/app.js"):
            QuietHandler.served.set()


def serve():
    handler = functools.partial(QuietHandler, directory=os.path.join(ROOT, "demo", "site"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def wait_for_settled_screen(probe, shot, timeout=20):
    """Takes screenshots until two in a row are identical: the page has painted and nothing
    changes any more. The last one stays in `shot`. False if the screen never settles."""
    deadline = time.monotonic() + timeout
    previous = None
    while time.monotonic() < deadline:
        if probe.screenshot(shot):
            with open(shot, "rb") as file:
                current = file.read()
            if current == previous:
                return True
            previous = current
        time.sleep(0.25)
    return False


def run_headless(app, build):
    probe_tool = os.path.join(build, "tools", "x11_probe")
    with desktop.VirtualDisplay() as display:
        env = dict(os.environ, DISPLAY=display.display)
        app_process = subprocess.Popen([app], env=env)
        probe = desktop.Probe(probe_tool, display.display)
        window = probe.wait_for_window("velmora-app", timeout=60)
        if window is None or not QuietHandler.served.wait(60):
            app_process.kill()
            print("velmora-app did not show its window", file=sys.stderr)
            return 1
        shot = os.path.join(ROOT, "build", "demo-screenshot.png")
        if not wait_for_settled_screen(probe, shot):
            print("the screen did not settle; the screenshot may show the page mid-paint",
                  file=sys.stderr)
        print(f"velmora-app is showing the demo front end ({window[1]}x{window[2]}).")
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
    app = os.path.abspath(sys.argv[1])
    build = os.path.dirname(os.path.dirname(app))
    server = serve()
    print(f"Demo front end on http://127.0.0.1:{PORT}/")
    try:
        if os.environ.get("DISPLAY"):
            return subprocess.call([app])
        return run_headless(app, build)
    finally:
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
