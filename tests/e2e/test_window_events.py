"""The window as the page sees it, under Xvfb: real resizes, moves, focus changes, close
requests, signals, a live theme switch and files dragged in by a real XDND drag source."""
import os
import queue
import signal
import subprocess
import tempfile
import time
import unittest

from harness import REPORT_JS, DisplayTestCase, FrontEnd

TEST_APP = os.environ.get("VELMORA_BRIDGE_TEST_APP", "")
DRAG_SOURCE = os.environ.get("VELMORA_DRAG_SOURCE", "")

EVENTS = ["shell://resize", "shell://move", "shell://focus", "shell://blur",
          "shell://theme-changed", "shell://drag-enter", "shell://drag-over", "shell://drag-drop",
          "shell://drag-leave", "shell://scale-change"]


def page(events):
    return f"""<!doctype html><html><head><script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
let sequence = 0;
const pageDrops = [];
for (const type of ['dragenter', 'dragover', 'drop']) addEventListener(type, () => pageDrops.push(type));
addEventListener('load', async () => {{
  try {{
    for (const event of {events!r}) {{
      await shell.invoke('plugin:event|listen', {{event, target: {{kind: 'Any'}},
        handler: shell.transformCallback((e) =>
          report({{event: e.event, payload: e.payload, sequence: sequence++, pageDrops}}))}});
    }}
    report({{ready: true, state: await shell.invoke('window_state')}});
  }} catch (e) {{ report({{crash: String(e)}}); }}
}});
</script></head><body style="margin:0">window events</body></html>"""


class Events:
    """The page's reports, taken in any order: reports travel as separate requests."""

    def __init__(self, front):
        self.front, self.kept = front, []

    def expect(self, name, matches=lambda payload: True, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for report in self.kept:
                if report.get("event") == name and matches(report.get("payload")):
                    self.kept.remove(report)
                    return report
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"no {name} event; the page sent {self.kept}")
            try:
                self.kept.append(self.front.reports.get(timeout=remaining))
            except queue.Empty:
                pass

    def ready(self):
        report = self.front.report()
        if "crash" in report:
            raise AssertionError(report["crash"])
        assert report.get("ready"), report
        return report["state"]


class WindowEventsCase(DisplayTestCase):
    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        return subprocess.run(["xdotool", *map(str, args)], env=env, check=True,
                              capture_output=True, text=True, timeout=30).stdout

    def window_id(self, title):
        self.assertIsNotNone(self.probe.wait_for_window(title))
        return self.xdotool("search", "--name", f"^{title}$").split()[0]

    def start_drag_source(self, *paths):
        """A 200x200 window at the screen's right edge, clear of the application's window."""
        env = dict(os.environ, DISPLAY=self.xvfb.display, NO_AT_BRIDGE="1", GTK_A11Y="none",
                   DBUS_SESSION_BUS_ADDRESS="disabled:")
        source = subprocess.Popen([DRAG_SOURCE, "1060", "100", *paths], env=env)
        self.addCleanup(source.wait)
        self.addCleanup(source.terminate)
        return self.window_id("drag source")

    def start(self, front, events=EVENTS):
        front.pages["/"] = page(events)
        app = self.launch(executable=TEST_APP)
        seen = Events(front)
        state = seen.ready()
        return app, seen, state


class Geometry(WindowEventsCase):
    def test_a_real_resize_and_move_reach_the_page_in_physical_pixels(self):
        with FrontEnd({}) as front:
            _, events, state = self.start(front)
            self.assertEqual((state["width"], state["height"], state["scaleFactor"]), (800, 600, 1))
            window = self.window_id("velmora-app")
            self.xdotool("windowsize", window, 640, 480)
            events.expect("shell://resize", lambda p: p == {"width": 640, "height": 480})
            self.xdotool("windowmove", window, 200, 150)
            events.expect("shell://move", lambda p: p == {"x": 200, "y": 150})

    def test_focus_and_blur(self):
        with FrontEnd({}) as front, tempfile.NamedTemporaryFile() as file:
            other = self.start_drag_source(file.name)
            _, events, _ = self.start(front)
            window = self.window_id("velmora-app")
            self.xdotool("windowfocus", "--sync", window)
            events.expect("shell://focus")
            self.xdotool("windowfocus", "--sync", other)
            events.expect("shell://blur")



class FileDrags(WindowEventsCase):
    def drag_into_app(self, events, state, source_window):
        self.xdotool("mousemove", "--window", source_window, 100, 100, "mousedown", "1",
                     "mousemove", "--window", source_window, 120, 120)
        target = (state["x"] + 300, state["y"] + 200)
        self.xdotool("mousemove", *target)
        entered = events.expect("shell://drag-enter")
        self.xdotool("mousemove", target[0] + 10, target[1] + 5)
        moved = events.expect("shell://drag-over", lambda p: p["position"] == {"x": 310, "y": 205})
        return entered, moved

    def test_files_dragged_in_produce_enter_over_and_drop_with_their_paths(self):
        with FrontEnd({}) as front, tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "a file with spaces.txt")
            open(path, "w").close()
            source = self.start_drag_source(path)
            _, events, state = self.start(front)
            entered, _ = self.drag_into_app(events, state, source)
            self.assertEqual(entered["payload"], {"paths": [path], "position": {"x": 300, "y": 200}})
            self.xdotool("mouseup", "1")
            dropped = events.expect("shell://drag-drop")
            self.assertEqual(dropped["payload"], {"paths": [path], "position": {"x": 310, "y": 205}})
            # The shell takes file drops: the page's own drop handling never sees them.
            self.assertEqual(dropped["pageDrops"], [])
            self.assertFalse(any(r.get("event") == "shell://drag-leave" for r in events.kept))

    def test_a_drag_that_leaves_produces_leave(self):
        with FrontEnd({}) as front, tempfile.NamedTemporaryFile() as file:
            source = self.start_drag_source(file.name)
            _, events, state = self.start(front)
            self.drag_into_app(events, state, source)
            self.xdotool("mousemove", "--window", source, 100, 100)
            events.expect("shell://drag-leave")
            self.xdotool("mouseup", "1")


class Theme(WindowEventsCase):
    def test_a_theme_switch_while_running_reaches_the_page(self):
        with FrontEnd({}) as front, tempfile.TemporaryDirectory() as folder:
            config = os.path.join(folder, "xsettingsd.conf")
            with open(config, "w") as out:
                out.write('Net/ThemeName "Adwaita"\n')
            env = dict(os.environ, DISPLAY=self.xvfb.display)
            settings = subprocess.Popen(["xsettingsd", "-c", config], env=env,
                                        stderr=subprocess.PIPE, text=True)
            self.addCleanup(settings.stderr.close)
            self.addCleanup(settings.wait)
            self.addCleanup(settings.terminate)
            # The daemon owns the settings selection before the application starts.
            line = ""
            while "Took ownership of selection" not in line:
                line = settings.stderr.readline()
                self.assertTrue(line, "xsettingsd ended")

            _, events, state = self.start(front)
            self.assertEqual(state["theme"], "light")
            with open(config, "w") as out:
                out.write('Net/ThemeName "Adwaita-dark"\n')
            settings.send_signal(signal.SIGHUP)
            events.expect("shell://theme-changed", lambda p: p == "dark")
            with open(config, "w") as out:
                out.write('Net/ThemeName "Adwaita"\n')
            settings.send_signal(signal.SIGHUP)
            events.expect("shell://theme-changed", lambda p: p == "light")


class CloseRequests(WindowEventsCase):
    def test_a_listening_page_keeps_the_window_once_and_the_second_request_closes_it(self):
        for how in ("button", "signal"):
            with self.subTest(how=how), FrontEnd({}) as front:
                app, events, _ = self.start(front, events=["shell://close-requested"])
                request = (lambda: self.probe.close("velmora-app")) if how == "button" else (
                    lambda: app.process.send_signal(signal.SIGTERM))
                request()
                events.expect("shell://close-requested")
                # A window wrongly closed would be gone once the application has handled what
                # came after the request.
                self.probe.ping("velmora-app")
                self.assertIn("velmora-app", [title for title, _, _ in self.probe.windows()])
                self.assertIsNone(app.process.poll())
                request()
                self.assertEqual(app.wait(), 0, app.stderr)

    def test_a_new_document_leaves_the_listeners_of_the_old_one_behind(self):
        # The first document listens for the close request and reloads; the second does not
        # listen, so a close ends the process at once.
        reloading = f"""<!doctype html><script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
addEventListener('load', async () => {{
  if (sessionStorage.getItem('reloaded')) {{ report({{ready: true}}); return; }}
  await shell.invoke('plugin:event|listen', {{event: 'shell://close-requested',
    target: {{kind: 'Any'}}, handler: shell.transformCallback(() => report({{held: true}}))}});
  sessionStorage.setItem('reloaded', '1');
  location.reload();
}});
</script>reloading"""
        with FrontEnd({"/": reloading}) as front:
            app = self.launch(executable=TEST_APP)
            self.assertEqual(front.report(), {"ready": True})
            self.assertTrue(self.probe.close("velmora-app"))
            self.assertEqual(app.wait(), 0, app.stderr)

    def test_without_a_listener_a_close_or_sigterm_ends_the_process_with_0(self):
        for how in ("button", "signal"):
            with self.subTest(how=how), FrontEnd({}) as front:
                app, _, _ = self.start(front, events=["shell://resize"])
                if how == "button":
                    self.assertTrue(self.probe.close("velmora-app"))
                else:
                    app.process.send_signal(signal.SIGTERM)
                self.assertEqual(app.wait(), 0, app.stderr)


if __name__ == "__main__":
    unittest.main()
