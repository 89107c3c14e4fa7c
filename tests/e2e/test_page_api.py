"""The page API in the real web view: a page calls the app, path, window and webview modules
through window.__SHELL__, and the answers are compared with the manifest, the private home and
what the X server says about the window and the screen."""
import os
import subprocess
import unittest

from harness import REPORT_JS, DisplayTestCase, FrontEnd

PAGE = f"""<!doctype html><html><head><title>page api</title><script>{REPORT_JS}
addEventListener('load', async () => {{
  const api = window.__SHELL__;
  const settle = async (promise) => {{
    try {{ return {{ok: await promise}}; }} catch (e) {{ return {{err: String(e)}}; }}
  }};
  try {{
    const win = api.window.getCurrentWindow();
    const size = await win.innerSize();
    const monitors = await api.window.availableMonitors();
    report({{
      modules: Object.keys(api),
      frozen: Object.isFrozen(api.window),
      isShell: api.core.isShell(),
      app: [await api.app.getName(), await api.app.getVersion(), await api.app.getIdentifier(),
            await api.app.getShellVersion()],
      paths: {{
        home: await api.path.homeDir(),
        appData: await api.path.appDataDir(),
        config: await api.path.resolveDirectory(api.path.BaseDirectory.AppConfig, 'settings.json'),
        join: await api.path.join('/a', 'b', '../c.txt'),
        basename: await api.path.basename('/a/c.txt', '.txt'),
        extname: await api.path.extname('/a/c.txt'),
        isAbsolute: await api.path.isAbsolute('a/b'),
        unknown: await settle(api.path.resolveDirectory('Nowhere')),
      }},
      title: await win.title(),
      size: [size.type, size.width, size.height],
      scale: await win.scaleFactor(),
      maximized: await win.isMaximized(),
      visible: await win.isVisible(),
      monitors: monitors.map((m) => [m.size.width, m.size.height, m.position.x, m.position.y, m.scaleFactor]),
      webviews: (await api.webview.getAllWebviews()).map((w) => w.label),
      webviewSize: [(await api.webview.getCurrentWebview().size()).width],
      windows: (await api.window.getAllWindows()).map((w) => w.label),
      refused: await settle(win.setTitle('changed')),
    }});
  }} catch (e) {{ report({{crash: String(e)}}); }}
}});
</script></head><body>page api</body></html>"""


class PageApi(DisplayTestCase):
    def x_geometry(self, title):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        run = lambda *args: subprocess.run(["xdotool", *args], env=env, check=True,
                                           capture_output=True, text=True, timeout=30).stdout
        window = run("search", "--onlyvisible", "--name", f"^{title}$").split()[0]
        values = dict(line.split("=", 1) for line in run("getwindowgeometry", "--shell", window).split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def test_the_page_api_answers_from_the_manifest_the_home_and_the_x_server(self):
        with FrontEnd({"/": PAGE}) as front:
            app = self.launch()
            seen = front.report()
            self.assertNotIn("crash", seen)
            self.assertEqual(seen["modules"], [
                "app", "core", "dpi", "event", "image", "menu", "mocks", "path", "tray",
                "webview", "webviewWindow", "window", "opener"])
            self.assertTrue(seen["frozen"])
            self.assertTrue(seen["isShell"])
            self.assertEqual(seen["app"], ["velmora-app", "0.1.0", "com.brenk.velmora-app", "0.1.0"])

            paths = seen["paths"]
            self.assertEqual(paths["home"], app.home)
            self.assertEqual(paths["appData"],
                             os.path.join(app.env["XDG_DATA_HOME"], "com.brenk.velmora-app"))
            self.assertEqual(paths["config"], os.path.join(
                app.env["XDG_CONFIG_HOME"], "com.brenk.velmora-app", "settings.json"))
            self.assertEqual([paths["join"], paths["basename"], paths["extname"], paths["isAbsolute"]],
                             ["/a/c.txt", "c", ".txt", False])
            self.assertEqual(paths["unknown"], {"err": "unknown base directory `Nowhere`"})

            self.assertEqual(seen["title"], "velmora-app")
            width, height = self.x_geometry("velmora-app")
            self.assertEqual(seen["size"], ["Physical", width, height])
            self.assertEqual(seen["webviewSize"], [width])
            self.assertEqual(seen["scale"], 1)
            self.assertFalse(seen["maximized"])
            self.assertTrue(seen["visible"])
            # The Xvfb screen: one monitor of 1280x1024 at the origin.
            self.assertEqual(seen["monitors"], [[1280, 1024, 0, 0, 1]])
            self.assertEqual(seen["webviews"], ["main"])
            self.assertEqual(seen["windows"], ["main"])
            # Setters are outside the permission set: refused, not run.
            self.assertIn("err", seen["refused"])
            self.assertIn("not allowed", seen["refused"]["err"])


if __name__ == "__main__":
    unittest.main()
