"""The demo front end in the real application: every panel of the tour gets its answer from the
shell, the window panel follows a real resize and move as the X server reports them, the image
panel draws the shell's pixels, and the menu, opener and window buttons answer real clicks."""
import os
import queue
import subprocess
import time
import unittest

import harness
from harness import REPORT_JS, DisplayTestCase, FrontEnd
from opener_desktop import RecordingHandler

DEMO = os.path.join(harness.ROOT, "demo", "site")

# Added to the demo page by this test only: reports what the page shows each time it changes.
# Reports travel as separate requests, so each carries a sequence number.
WATCHER = REPORT_JS + """
(() => {
  let sequence = 0, last = '', timer = null;
  const centre = (selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
  };
  const snapshot = () => {
    const panels = {}, outputs = {};
    for (const s of document.querySelectorAll('[data-section]')) panels[s.dataset.section] = s.dataset.state || '';
    for (const o of document.querySelectorAll('output[id]')) outputs[o.id] = [o.dataset.state || '', o.textContent];
    const canvas = document.getElementById('image-drawn');
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {
      tour: document.documentElement.dataset.tour || '', panels, outputs,
      image: [canvas.width, canvas.height, Array.from(pixels)],
      spots: Object.fromEntries(
          ['#menu-panel', '#opener-link', '#opener-url', '#opener-reveal', '[data-action="maximize"]']
          .map((selector) => [selector, centre(selector)])),
    };
  };
  const send = () => {
    timer = null;
    const text = JSON.stringify(snapshot());
    if (text === last) return;
    last = text;
    report({sequence: sequence++, ...JSON.parse(text)});
  };
  new MutationObserver(() => { timer = timer || setTimeout(send, 50); })
      .observe(document.documentElement, {subtree: true, childList: true, characterData: true, attributes: true});
})();
"""


def demo_pages():
    pages = harness.site_pages(DEMO)
    page = pages["/index.html"].replace("</body>", f"<script>{WATCHER}</script></body>")
    pages["/"] = pages["/index.html"] = page
    return pages


def picture():
    """The pixels the page draws and hands to the shell as a PNG: a 16 x 16 colour ramp."""
    return [value for y in range(16) for x in range(16)
            for value in (x * 16, y * 16, 255 - (x + y) * 8, 255)]


class Page:
    """The latest of the page's snapshots."""

    def __init__(self, front):
        self.front, self.latest = front, None

    def wait(self, condition, what, timeout=60):
        deadline = time.monotonic() + timeout
        while not (self.latest and condition(self.latest)):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"the page never showed {what}; it shows {self.latest}")
            try:
                seen = self.front.reports.get(timeout=remaining)
            except queue.Empty:
                continue
            if self.latest is None or seen["sequence"] > self.latest["sequence"]:
                self.latest = seen
        return self.latest

    def painted(self):
        return self.wait(lambda s: s["tour"] == "painted", "the whole tour")

    def output(self, name):
        return self.latest["outputs"][name]


class DemoTour(DisplayTestCase):
    def setUp(self):
        self.home, self.env = harness.desktop.fresh_home()
        self.addCleanup(harness.desktop.remove_home, self.home)
        self.handler = RecordingHandler(self.home, self.env)

    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        return subprocess.run(["xdotool", *map(str, args)], env=env, check=True,
                              capture_output=True, text=True, timeout=30).stdout

    def start(self, front):
        self.launch(env_home=(self.home, self.env))
        page = Page(front)
        page.painted()
        self.assertIsNotNone(self.probe.wait_for_window("velmora-app"))
        return page, self.xdotool("search", "--onlyvisible", "--name", "^velmora-app$").split()[0]

    def x_geometry(self, window):
        shell = self.xdotool("getwindowgeometry", "--shell", window).split()
        values = {key: int(value) for key, value in (line.split("=", 1) for line in shell)}
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def click(self, window, spot, button=1):
        self.xdotool("mousemove", "--window", window, *spot, "click", button)

    def test_every_panel_answers_and_the_window_panel_follows_the_x_server(self):
        with FrontEnd(demo_pages()) as front:
            page, window = self.start(front)
            shown = page.latest
            self.assertEqual(set(shown["panels"].values()), {"ok"}, shown["panels"])
            for name, (state, text) in shown["outputs"].items():
                if name.startswith("path-dir-") and state != "ok":
                    # A folder this desktop lacks (no user folders here) is answered as such.
                    self.assertEqual([state, text], ["absent", "unknown path"], name)
                elif name != "window-action":  # filled in by the buttons only
                    self.assertEqual(state, "ok", f"{name}: {text}")
                self.assertNotEqual(text.strip(), "", name)

            text = lambda name: page.output(name)[1]
            self.assertEqual([text(f"app-{n}") for n in
                              ["name", "version", "identifier", "shell-version"]],
                             ["velmora-app", "0.1.0", "com.brenk.velmora-app", "0.1.0"])
            self.assertEqual(text("greet-result"), "Hello, Mira! You've been greeted from C++!")
            self.assertEqual(text("path-dir-Home"), self.home)
            self.assertEqual(text("path-dir-AppData"),
                             os.path.join(self.env["XDG_DATA_HOME"], "com.brenk.velmora-app"))
            self.assertEqual([text(f"path-{n}") for n in
                              ["join", "basename", "dirname", "extname", "normalize"]],
                             ["/srv/velmora/drafts/tour.final.md", "tour.final.md",
                              "/srv/velmora/drafts", ".md", "/srv/velmora/tour.md"])
            self.assertRegex(text("monitor-available"), r"^\S+ 1280×1024 at 0, 0 scale 1$")
            self.assertRegex(text("event-round-trip"), r"^ping #1 came back in \d+\.\d ms$")
            self.assertEqual([text("webview-label"), text("webview-labels"), text("webview-windows")],
                             ["main", "main", "main"])
            self.assertRegex(text("menu-answer"), r"^Ready: MenuItem, Check, Predefined, Submenu$")
            self.assertEqual(shown["image"], [16, 16, picture()])
            self.assertRegex(text("image-answer"), r"the shell decoded 16×16 pixels, 1024 bytes "
                                                   r"of RGBA, drawn here: every pixel as sent\.$")

            # A real resize and move: the panel shows what the X server says.
            self.xdotool("windowsize", window, 640, 480)
            self.xdotool("windowmove", window, 200, 150)
            x, y, width, height = self.x_geometry(window)
            self.assertEqual((width, height), (640, 480))
            # No window manager: the outer frame is the window itself.
            expected = {"window-inner-size": f"{width}×{height}",
                        "window-outer-size": f"{width}×{height}",
                        "window-inner-position": f"{x}, {y}",
                        "window-outer-position": f"{x}, {y}",
                        "webview-size": f"{width}×{height}",
                        "window-maximized": "no"}
            page.wait(lambda s: all(s["outputs"][name] == ["ok", value]
                                    for name, value in expected.items()),
                      f"the resized and moved window {expected}")
            self.xdotool("windowfocus", "--sync", window)
            page.wait(lambda s: s["outputs"]["window-focused"][1] == "yes", "the focused window")

    def test_clicks_reach_the_menu_the_opener_and_the_window_buttons(self):
        with FrontEnd(demo_pages()) as front:
            page, window = self.start(front)
            # Answers change the layout: each click goes where the element is now.
            click = lambda selector, button=1: self.click(window, page.latest["spots"][selector], button)

            click('[data-action="maximize"]')
            page.wait(lambda s: s["outputs"]["window-action"][0] == "refused", "a refusal")
            self.assertEqual(page.output("window-action")[1],
                             "Command plugin:window|maximize not allowed by ACL")
            self.assertEqual(page.latest["panels"]["window"], "ok")

            # The context menu at the pointer, shown as a second window of the application; the
            # keyboard picks its first item.
            shown = lambda: self.xdotool("search", "--onlyvisible", "--class", "velmora").split()
            self.assertEqual(len(shown()), 1)
            click("#menu-panel", button=3)
            self.wait_until(lambda: len(shown()) == 2, message="no context menu was shown")
            self.xdotool("key", "Down", "Return")
            page.wait(lambda s: s["outputs"]["menu-answer"][1] == "Picked “Say hello”",
                      "the picked menu item")

            click("#opener-link")
            page.wait(lambda s: s["outputs"]["opener-answer"][1].startswith("The link went"),
                      "the link's click")
            click("#opener-url")
            page.wait(lambda s: s["outputs"]["opener-answer"][1].startswith("Opened "), "openUrl")
            click("#opener-reveal")
            page.wait(lambda s: s["outputs"]["opener-answer"][1].startswith("Revealed "), "reveal")
            self.assertEqual(set(page.latest["panels"].values()), {"ok"})
        calls = self.handler.wait_for_calls(3)
        # Without a file manager service the folder holding the revealed one is opened.
        self.assertCountEqual(calls, [["https://example.com/velmora"],
                                      ["https://example.com/velmora/open-url"],
                                      [self.env["XDG_DATA_HOME"]]])


if __name__ == "__main__":
    unittest.main()
