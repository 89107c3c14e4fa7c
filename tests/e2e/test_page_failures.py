"""When the page fails: its web process is killed while calls are in flight, again and again,
and the front end is not there yet when the application starts."""
import os
import signal
import subprocess
import sys
import time
import unittest

from harness import FRONTEND, REPORT_JS, ROOT, DisplayTestCase, FrontEnd

sys.path.insert(0, os.path.join(ROOT, "bench"))
from processes import rss_kib, web_process  # noqa: E402

TEST_APP = os.environ.get("VELMORA_BRIDGE_TEST_APP", "")

# Each document first releases what an earlier one left held, then greets, then leaves two calls
# held natively and reports once a later call has come back (calls are taken in order, so both
# are held by then). The endpoint is blocked: calls go through the
# message channel, whose replies are scripts run in whatever document the web view shows, so a
# reply that reached the reloaded document would show up there as a warning before the greeting.
PAGE = f"""<!doctype html><html><head><script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
const warnings = [];
const warn = console.warn.bind(console);
console.warn = (...args) => {{ warnings.push(args.map(String).join(' ')); warn(...args); }};
addEventListener('load', async () => {{
  try {{
    const released = await shell.invoke('release_held');
    const greeting = await shell.invoke('greet', {{name: 'again'}});
    const lost = warnings.filter((w) => w.startsWith("[SHELL] Couldn't find callback id "));
    shell.invoke('held');
    shell.invoke('held');
    await shell.invoke('greet', {{name: 'in order'}});
    report({{released, greeting, lost}});
  }} catch (e) {{ report({{crash: String(e)}}); }}
}});
</script></head><body>page failures</body></html>"""

BLOCKED = {"Content-Security-Policy": "connect-src 'self'"}

LATE_PAGE = f"""<!doctype html><html><head><script>{REPORT_JS}
addEventListener('load', () => report({{bridge: typeof window.__SHELL_INTERNALS__}}));
</script></head><body>late</body></html>"""


class PageFailures(DisplayTestCase):
    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        return subprocess.run(["xdotool", *map(str, args)], env=env, check=True,
                              capture_output=True, text=True, timeout=30).stdout

    def kill_web_process(self, app):
        found = []
        self.wait_until(lambda: found.append(web_process(app.process.pid)) or found[-1],
                        message="the application has no web process")
        os.kill(found[-1], signal.SIGKILL)

    def test_a_killed_web_process_is_reloaded_until_it_keeps_dying(self):
        with FrontEnd({"/": PAGE}, headers={"/": BLOCKED}) as front:
            app = self.launch(executable=TEST_APP)
            first = front.report()
            self.assertEqual(first["released"], 0)
            rss_before = rss_kib(app.process.pid)

            # How long a reload takes to reach the front end on this machine, from the kill.
            slowest_reload = 0.0
            for crash in range(1, 4):
                loads = front.requests.count("/")
                killed = time.monotonic()
                self.kill_web_process(app)
                self.assertTrue(front.wait_for_requests("/", loads + 1, timeout=60),
                                f"no reload after crash {crash}")
                slowest_reload = max(slowest_reload, time.monotonic() - killed)
                app.wait_for_stderr(f"web view main: the page's web process crashed; "
                                    f"2 calls in flight rejected; reloading the page")
                # The reloaded page answers, its predecessor's calls were rejected, and their
                # replies, released now, reach nobody.
                again = front.report()
                self.assertEqual(again, {"released": 2, "greeting":
                                         "Hello, again! You've been greeted from C++!",
                                         "lost": []}, f"after crash {crash}")
                self.assertEqual(app.stderr.count("reloading the page"), crash)
            # What the dead documents held is gone: the UI process is about its former size.
            # Under AddressSanitizer freed memory waits in its quarantine, so resident memory
            # says nothing there.
            rss_after = rss_kib(app.process.pid)
            if "ASAN_OPTIONS" not in os.environ:
                self.assertLess(rss_after, rss_before + 16 * 1024,
                                f"{rss_before} -> {rss_after} KiB")

            # A fourth crash within the minute: the window shows the failure and stops reloading.
            loads = front.requests.count("/")
            self.kill_web_process(app)
            app.wait_for_stderr("it keeps failing, so the window shows the failure and stops "
                                "reloading")
            # The window has handled everything up to the failure, and in twice the time the
            # slowest reload took to reach the front end, none comes.
            self.probe.ping("velmora-app")
            self.assertFalse(front.wait_for_requests("/", loads + 1,
                                                     timeout=max(2.0, 2 * slowest_reload)),
                             "the page was reloaded before Retry")
            # The failure's Retry button has the keyboard: Enter loads the page again.
            window = self.xdotool("search", "--onlyvisible", "--name", "^velmora-app$").split()[0]
            self.xdotool("mousemove", "--window", window, 20, 20)
            self.wait_until(lambda: self.press_enter() and front.requests.count("/") > loads,
                            message="Retry did not load the page")
            self.assertEqual(front.requests.count("/"), loads + 1)
            self.assertEqual(front.report()["released"], 2)

    def test_a_front_end_that_starts_late_is_picked_up_without_a_restart(self):
        app = self.launch()
        app.wait_for_stderr(f"web view main: could not load {FRONTEND}: ")
        # The window retries by itself, waiting longer each time up to a few seconds.
        with FrontEnd({"/": LATE_PAGE}) as front:
            self.assertEqual(front.report(), {"bridge": "object"})
        self.assertEqual(app.stderr.count("could not load"), 1, "reported once while retrying")
        self.assertIsNone(app.process.poll())

    def press_enter(self):
        self.xdotool("key", "Return")
        return True


if __name__ == "__main__":
    unittest.main()
