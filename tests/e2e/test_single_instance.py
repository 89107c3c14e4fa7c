"""Two launches on one profile: the second hands over to the first and ends, and what the page
stored survives both."""
import unittest

from harness import REPORT_JS, DisplayTestCase, FrontEnd, desktop
from opener_desktop import SessionBus

# Each load writes a key and a cookie named after how many times the page has been served, and
# reports what it found stored before.
PAGE = f"""<!doctype html><html><head><script>{REPORT_JS}
addEventListener('load', async () => {{
  const n = await (await fetch('/count')).text();
  const before = {{storage: Object.assign({{}}, localStorage), cookies: document.cookie}};
  localStorage.setItem('key-' + n, n);
  document.cookie = `c${{n}}=${{n}}; max-age=3600; path=/`;
  report({{n, before}});
}});
</script></head><body>single instance</body></html>"""


class Pages(dict):
    """The page, and at /count how many times it has been asked for."""

    def __init__(self):
        super().__init__({"/": PAGE})
        self.count = 0

    def get(self, path, default=None):
        if path == "/count":
            self.count += 1
            return str(self.count)
        return super().get(path, default)


class SingleInstance(DisplayTestCase):
    def test_a_second_launch_hands_over_to_the_first_and_no_data_is_lost(self):
        bus = SessionBus()
        self.addCleanup(bus.close)
        home, env = desktop.fresh_home()
        self.addCleanup(desktop.remove_home, home)
        env.update(bus.env)
        with FrontEnd(Pages()) as front:
            first = self.launch(env_home=(home, env))
            self.assertEqual(front.report(), {"n": "1", "before": {"storage": {}, "cookies": ""}})

            # The first window has no focus; the second launch brings it to the front. Without a
            # window manager, GTK then gives it the keyboard focus itself.
            self.probe.unfocus()
            self.assertIsNone(self.probe.focused())
            second = self.launch(env_home=(home, env))
            self.assertEqual(second.wait(60), 0, second.stderr)
            self.assertIsNone(first.process.poll(), "the first process still runs")
            self.assertEqual(front.requests.count("/"), 1, "the second launch loaded no page")
            self.wait_until(lambda: self.probe.focused() == "velmora-app", timeout=10,
                            message="the first window was not brought to the front")

            self.assertTrue(self.probe.close("velmora-app"))
            self.assertEqual(first.wait(60), 0)
            self.launch(env_home=(home, env))
            self.assertEqual(front.report()["before"],
                             {"storage": {"key-1": "1"}, "cookies": "c1=1"})


if __name__ == "__main__":
    unittest.main()
