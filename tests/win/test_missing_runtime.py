"""velmora-app.exe under wine and Xvfb, where no WebView2 runtime exists: the task dialog with its
texts, read back from the dialog's own controls, then status 101 and the diagnostic."""
import fcntl
import os
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import desktop  # noqa: E402

APP = os.environ["VELMORA_APP"]
PROBE = os.environ["VELMORA_DIALOG_PROBE"]
PREFIX = os.environ["VELMORA_WINE_GUI_PREFIX"]
WINE_RUN = os.path.join(ROOT, "tests", "win", "wine_run.sh")

DIAGNOSTIC = ("Failed to setup app: runtime error: "
              "Could not find the webview runtime, make sure it is installed\n")
DOWNLOAD = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"


class MissingRuntime(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = desktop.VirtualDisplay().__enter__()
        cls.env = dict(os.environ, DISPLAY=cls.xvfb.display)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.__exit__(None, None, None)

    def wine(self, *args, timeout=60):
        # The application's own start has made the prefix and its server ready: the probe joins
        # them. wine's output goes to files, never to a pipe its services could inherit.
        env = dict(self.env, WINEPREFIX=os.path.realpath(PREFIX), WINEDEBUG="-all")
        # Never while wine_run.sh (re)starts the prefix's server: it holds this lock meanwhile.
        with open(os.path.realpath(PREFIX) + ".lock", "a") as lock, \
                tempfile.TemporaryFile() as out:
            fcntl.flock(lock, fcntl.LOCK_EX)
            status = subprocess.run(["wine", *args], stdout=out, stderr=subprocess.DEVNULL,
                                    stdin=subprocess.DEVNULL, env=env,
                                    timeout=timeout).returncode
            fcntl.flock(lock, fcntl.LOCK_UN)
            out.seek(0)
            return status, out.read().decode("utf-8", "replace")

    def start_app(self):
        stderr = tempfile.TemporaryFile()
        self.addCleanup(stderr.close)
        # Arguments are ignored. The wine server starts afresh on this test's display.
        app = subprocess.Popen([WINE_RUN, PREFIX, APP, "--anything", "at all"],
                               stdout=subprocess.DEVNULL, stderr=stderr,
                               env=dict(self.env, VELMORA_WINE_RESTART="1"))
        self.addCleanup(lambda: app.poll() is None and app.kill())
        return app, stderr

    def dialog_texts(self, app, timeout=120, stderr=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if app.poll() is not None:
                said = ""
                if stderr:
                    stderr.seek(0)
                    said = stderr.read().decode("utf-8", "replace")
                self.fail(f"the application ended with {app.returncode} before showing its "
                          f"dialog: {said!r}")
            status, out = self.wine(PROBE, "texts")
            if status == 0:
                return out
            time.sleep(0.2)
        self.fail("no dialog appeared")

    def finish(self, app, stderr):
        self.assertEqual(app.wait(timeout=60), 101)
        stderr.seek(0)
        self.assertEqual(stderr.read().decode("utf-8", "replace"), DIAGNOSTIC)

    def test_dialog_texts_then_ok_ends_with_101(self):
        app, stderr = self.start_app()
        texts = self.dialog_texts(app, stderr=stderr)
        self.assertIn("Could not find the WebView2 Runtime.", texts)
        self.assertIn("Make sure it is installed or download it from "
                      f'<A HREF="{DOWNLOAD}">{DOWNLOAD}</A>', texts)
        self.assertIn("You may have it installed on another user account, but it is not "
                      "available for this one.", texts)
        self.assertIn("Button\tOK", texts)
        # The dialog has one button.
        self.assertEqual(sum(line.startswith("Button\t") for line in texts.splitlines()), 1,
                         texts)
        self.assertEqual(self.wine(PROBE, "press", "OK")[0], 0)
        self.finish(app, stderr)

    def test_escape_and_the_close_button_end_the_dialog_like_ok(self):
        for key in ("escape", "close"):
            with self.subTest(key):
                app, stderr = self.start_app()
                self.dialog_texts(app, stderr=stderr)
                self.assertEqual(self.wine(PROBE, key)[0], 0)
                self.finish(app, stderr)

    def test_a_second_launch_hands_over_to_the_running_process_and_ends(self):
        app, stderr = self.start_app()
        self.dialog_texts(app, stderr=stderr)
        # The same profile: the second process finds the first's mutex, asks its window to
        # come forward and ends at once with 0, before any window or dialog of its own.
        self.assertEqual(self.wine(APP)[0], 0)
        self.assertIsNone(app.poll(), "the first process still runs")
        self.assertEqual(self.wine(PROBE, "press", "OK")[0], 0)
        self.finish(app, stderr)


if __name__ == "__main__":
    unittest.main()
