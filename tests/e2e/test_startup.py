"""The real executable under Xvfb: its window, its page, its data folder and its exit."""
import os
import subprocess
import unittest

import harness
from harness import REPORT_JS, DisplayTestCase, FrontEnd

COUNTER_PAGE = f"""<!doctype html><title>front end</title><script>{REPORT_JS}
addEventListener('load', () => {{
  const visits = Number(localStorage.getItem('visits') || 0) + 1;
  localStorage.setItem('visits', String(visits));
  report({{visits, width: innerWidth, height: innerHeight, href: location.href}});
}});
</script><p>front end</p>"""


class MainWindow(DisplayTestCase):
    def test_shows_the_front_end_in_an_800_by_600_window_titled_after_the_product(self):
        for args in ([], ["--flag", "value", "index.html", "-x"]):
            with self.subTest(args=args), FrontEnd({"/": COUNTER_PAGE}) as front:
                app = self.launch(args=args)
                seen = front.report()
                self.assertEqual(seen["href"], harness.FRONTEND)
                self.assertEqual((seen["width"], seen["height"]), (800, 600))
                self.assertEqual(seen["visits"], 1)
                self.assertEqual(self.probe.wait_for_window("velmora-app"),
                                 ("velmora-app", 800, 600))
                self.assertEqual(front.requests[0], "/")
                self.assertTrue(self.probe.close("velmora-app"))
                self.assertEqual(app.wait(), 0, app.stderr)
                self.assertEqual(harness.own_diagnostics(app.stderr), [])

    def test_second_start_reuses_the_data_folder_and_the_page_keeps_its_storage(self):
        with FrontEnd({"/": COUNTER_PAGE}) as front:
            first = self.launch()
            self.assertEqual(front.report()["visits"], 1)
            self.probe.wait_for_window("velmora-app")
            self.probe.close("velmora-app")
            self.assertEqual(first.wait(), 0)

            folder = os.path.join(first.env["XDG_DATA_HOME"], "com.brenk.velmora-app")
            self.assertTrue(os.path.isdir(folder))

            second = self.launch(env_home=(first.home, first.env))
            self.assertEqual(front.report()["visits"], 2)
            self.probe.wait_for_window("velmora-app")
            self.probe.close("velmora-app")
            self.assertEqual(second.wait(), 0)


class UnusableDataFolder(DisplayTestCase):
    def test_ends_with_the_webview_failure_and_status_101_before_any_page_loads(self):
        # A file where the folder, or one of its parents, should be: mkdir fails even as root.
        cases = {"file in its place": ("data", "com.brenk.velmora-app"),
                 "file in place of a parent": ("data",)}
        for name, parts in cases.items():
            with self.subTest(name), FrontEnd({"/": COUNTER_PAGE}) as front:
                home, env = harness.desktop.fresh_home()
                self.addCleanup(harness.desktop.remove_home, home)
                blocker = os.path.join(home, *parts)
                os.makedirs(os.path.dirname(blocker), exist_ok=True)
                with open(blocker, "w") as file:
                    file.write("not a folder")
                app = self.launch(env_home=(home, env))
                self.assertEqual(app.wait(), 101, app.stderr)
                self.assertEqual(
                    harness.own_diagnostics(app.stderr),
                    ["Failed to setup app: runtime error: failed to create webview: cannot create "
                     f"the data folder {os.path.join(home, 'data', 'com.brenk.velmora-app')}: "
                     "Not a directory"])
                self.assertEqual(front.requests, [], "no page may load without its data folder")


class NoDisplay(unittest.TestCase):
    def test_event_loop_failure_ends_with_its_diagnostic_and_status_101(self):
        home, env = harness.desktop.fresh_home()
        self.addCleanup(harness.desktop.remove_home, home)
        env = dict(os.environ, **env)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        done = subprocess.run([harness.APP], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 101)
        self.assertEqual(harness.own_diagnostics(done.stderr)[-1],
                         "error while running Shell application: failed to initialize GTK: "
                         "cannot open display")


class MissingRuntime(DisplayTestCase):
    def test_dialog_then_diagnostic_and_status_101(self):
        with FrontEnd({"/": COUNTER_PAGE}) as front:
            app = self.launch(executable=os.environ["VELMORA_MISSING_RUNTIME_APP"])
            status = app.wait()
            self.assertEqual(status, 101)
            self.assertEqual(
                app.stderr.strip().splitlines()[-1],
                "Failed to setup app: runtime error: Could not find the webview runtime, "
                "make sure it is installed")
            self.assertIn("dialog title: Error", app.stdout)
            self.assertIn("icon: dialog-error", app.stdout)
            self.assertIn("Could not find the WebKitGTK Runtime.", app.stdout)
            self.assertIn("You may have it installed on another user account, but it is not "
                          "available for this one.", app.stdout)
            self.assertIn("link: https://webkitgtk.org/", app.stdout)
            self.assertEqual(front.requests, [], "no page may load without a runtime")


if __name__ == "__main__":
    unittest.main()
