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

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import desktop  # noqa: E402

PORT = 47800  # the loopback front-end address compiled into the local build


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    served = threading.Event()
    painted = threading.Event()  # the page has painted its first answer

    def log_message(self, *args):
        pass

    def do_GET(self):
        super().do_GET()
        if self.path.startswith("/app.js"):
            QuietHandler.served.set()

    def do_POST(self):
        if self.path != "/painted":
            self.send_error(404)
            return
        self.send_response(204)
        self.end_headers()
        QuietHandler.painted.set()


def serve():
    handler = functools.partial(QuietHandler, directory=os.path.join(ROOT, "demo", "site"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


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
        if not QuietHandler.painted.wait(60):
            print("the page never said it had painted; the screenshot may show it mid-paint",
                  file=sys.stderr)
        if not probe.screenshot(shot):
            print("the screenshot could not be taken", file=sys.stderr)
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
