"""Images and menus from the page in the real application: an image made from the page's own PNG
comes back pixel for pixel; a menu the page builds becomes the window's menu bar, its keyboard
shortcut and a popup picked with real X input reach the page's actions; a menu the page pops up
from a real right-click stays up when the button is let go."""
import os
import subprocess
import time
import unittest

from harness import REPORT_JS, DisplayTestCase, FrontEnd

# How long the user holds the right button down, from the press to the release.
HOLD_SECONDS = 1.0

PAGE = f"""<!doctype html><html><head><title>menus</title><script>{REPORT_JS}
const api = window.__SHELL__;
const settle = async (promise) => {{
  try {{ return {{ok: await promise}}; }} catch (e) {{ return {{err: String(e)}}; }}
}};

// A 3 x 2 picture with transparency, drawn and encoded by the engine itself.
async function imageRoundTrip() {{
  const canvas = document.createElement('canvas');
  canvas.width = 3; canvas.height = 2;
  const context = canvas.getContext('2d');
  const drawn = context.createImageData(3, 2);
  drawn.data.set([255, 0, 0, 255,  0, 255, 0, 255,  0, 0, 255, 255,
                  10, 20, 30, 255,  250, 240, 230, 255,  0, 0, 0, 0]);
  context.putImageData(drawn, 0, 0);
  const png = await new Promise((done) => canvas.toBlob(done, 'image/png'));
  const image = await api.image.Image.fromBytes(await png.arrayBuffer());
  const pixels = await image.rgba();
  const size = await image.size();
  await image.close();
  return {{
    size: [size.width, size.height],
    same: Array.from(pixels).join() === Array.from(drawn.data).join(),
    closedTwice: await settle(image.close()),
    afterClose: await settle(image.size()),
  }};
}}

async function popupMenu() {{
  const menu = await api.menu.Menu.new({{
    items: [{{ id: 'popup-item', text: 'From the popup', action: (id) => report({{activated: id}}) }}],
  }});
  await menu.popup(new api.dpi.LogicalPosition(40, 40));
  report({{popped: true}});
}}

addEventListener('load', async () => {{
  try {{
    const image = await imageRoundTrip();
    const wrap = await api.menu.CheckMenuItem.new({{ id: 'wrap', text: 'Wrap', checked: false }});
    const file = await api.menu.Submenu.new({{
      text: 'File',
      items: [
        {{ id: 'greet', text: 'Greet', accelerator: 'CmdOrCtrl+Shift+K',
           action: (id) => {{ report({{activated: id}}); popupMenu(); }} }},
        wrap,
        {{ item: 'Separator' }},
        {{ item: 'Quit' }},
      ],
    }});
    const menu = await api.menu.Menu.new({{ items: [file] }});
    const previous = await menu.setAsWindowMenu();
    report({{ready: true, image, previous, items: (await file.items()).map((i) => i.kind)}});
  }} catch (e) {{ report({{crash: String(e)}}); }}
}});
</script></head><body>menus</body></html>"""

# The page answers a right-click with its own menu, as an editor or a file list would.
CONTEXT_PAGE = f"""<!doctype html><html><head><title>context menu</title><script>{REPORT_JS}
const api = window.__SHELL__;
addEventListener('load', async () => {{
  try {{
    const pick = (id) => report({{activated: id}});
    const menu = await api.menu.Menu.new({{ items: [
      {{ id: 'rename', text: 'Rename', action: pick }},
      {{ id: 'remove', text: 'Remove', action: pick }},
    ] }});
    addEventListener('contextmenu', (event) => {{
      event.preventDefault();
      menu.popup().then(() => report({{popped: true}}), (e) => report({{crash: String(e)}}));
    }});
    // A left click that reaches the page means the menu was no longer there to take it.
    addEventListener('mousedown', (event) => {{
      if (event.button === 0) report({{pageClicked: [event.clientX, event.clientY]}});
    }});
    report({{ready: true}});
  }} catch (e) {{ report({{crash: String(e)}}); }}
}});
</script></head><body style="margin:0;height:100vh">context menu</body></html>"""


class Menus(DisplayTestCase):
    def xdotool(self, *args):
        env = dict(os.environ, DISPLAY=self.xvfb.display)
        return subprocess.run(["xdotool", *map(str, args)], env=env, check=True,
                              capture_output=True, text=True, timeout=30).stdout

    def next_report(self, front):
        report = front.report()
        self.assertNotIn("crash", report)
        return report

    def test_images_round_trip_and_menus_reach_the_page(self):
        with FrontEnd({"/": PAGE}) as front:
            self.launch()
            ready = self.next_report(front)
            self.assertTrue(ready.get("ready"), ready)

            image = ready["image"]
            self.assertEqual(image["size"], [3, 2])
            self.assertTrue(image["same"], "the pixels came back changed")
            self.assertRegex(image["closedTwice"].get("err", ""), r"^resource id \d+ not found$")
            self.assertIn("err", image["afterClose"])

            self.assertIsNone(ready["previous"])
            self.assertEqual(ready["items"], ["MenuItem", "Check", "Predefined", "Predefined"])

            self.assertIsNotNone(self.probe.wait_for_window("velmora-app"))
            window = self.xdotool("search", "--onlyvisible", "--name", "^velmora-app$").split()[0]
            self.xdotool("windowfocus", "--sync", window)
            # The menu bar's shortcut, as a user presses it.
            self.xdotool("key", "--clearmodifiers", "ctrl+shift+k")
            self.assertEqual(self.next_report(front), {"activated": "greet"})

            # The action pops a menu up; the keyboard picks its only item.
            self.assertEqual(self.next_report(front), {"popped": True})
            self.xdotool("key", "Down", "Return")
            self.assertEqual(self.next_report(front), {"activated": "popup-item"})

    def test_a_menu_opened_by_a_right_click_stays_up_when_the_button_is_let_go(self):
        with FrontEnd({"/": CONTEXT_PAGE}) as front:
            self.launch()
            self.assertEqual(self.next_report(front), {"ready": True})
            self.assertIsNotNone(self.probe.wait_for_window("velmora-app"))
            window = self.xdotool("search", "--onlyvisible", "--name", "^velmora-app$").split()[0]
            self.xdotool("windowfocus", "--sync", window)
            self.assertEqual(self.probe.popups(), [])

            # The user presses the right button and holds it until the page's menu shows, and for
            # a second in all: GTK takes a release within half a second of the press for the end
            # of the click that opened the menu, and only a later one would close it. The hold is
            # the input under test, not a wait for the application.
            self.xdotool("mousemove", "--window", window, 120, 90)
            pressed = time.monotonic()
            self.xdotool("mousedown", "3")
            self.assertEqual(self.next_report(front), {"popped": True})
            self.wait_until(self.probe.popups, timeout=10, message="the menu was never mapped")
            time.sleep(max(0.0, HOLD_SECONDS - (time.monotonic() - pressed)))
            self.xdotool("mouseup", "3")
            # Once the application has answered a ping, it has handled the release.
            self.probe.ping("velmora-app")

            # Its second item is still there to be clicked, and the click is the menu's, not the
            # page's.
            menus = self.probe.popups()
            self.assertEqual(len(menus), 1, "the menu went away when the button was let go")
            x, y, width, height = menus[0]
            self.xdotool("mousemove", x + width // 2, y + height * 3 // 4, "click", "1")
            self.assertEqual(self.next_report(front), {"activated": "remove"})
            self.wait_until(lambda: not self.probe.popups(), timeout=10,
                            message="the menu stayed up after its item was picked")


if __name__ == "__main__":
    unittest.main()
