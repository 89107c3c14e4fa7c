"""The permission set seen from pages in the real web view: the local front end against a page
of another origin, and the drag-region handler's two calls."""
import unittest

from harness import FRONTEND, FRONTEND_PORT, REPORT_JS, DisplayTestCase, FrontEnd

OTHER_PORT = FRONTEND_PORT + 1

LISTED = ["plugin:window|title", "plugin:window|inner_size", "plugin:app|version",
          "plugin:path|join", "plugin:event|listen", "plugin:opener|open_url",
          "plugin:menu|new", "plugin:webview|webview_size", "plugin:resources|close"]

CALLS = f"""
const shell = window.__SHELL_INTERNALS__;
async function outcome(command) {{
  try {{ await shell.invoke(command, {{}}); return 'resolved'; }} catch (e) {{ return String(e); }}
}}
async function outcomes(commands) {{
  const result = {{}};
  for (const command of commands) result[command] = await outcome(command);
  return result;
}}
const listed = {LISTED!r};
"""

FRONT_PAGE = f"""<!doctype html><script>{REPORT_JS}{CALLS}
const rejections = [];
addEventListener('unhandledrejection', (event) => rejections.push(String(event.reason)));
addEventListener('load', async () => {{
  const local = await outcomes(listed.concat(['plugin:window|start_dragging',
                                              'plugin:opener|open_path', 'greet']));
  const region = document.getElementById('region');
  region.dispatchEvent(new MouseEvent('mousedown', {{button: 0, detail: 1, bubbles: true}}));
  region.dispatchEvent(new MouseEvent('mousedown', {{button: 0, detail: 2, bubbles: true}}));
  // The drag is refused as an unhandled rejection, within a bound; the double click's toggle
  // is admitted and answers. A later call's answer comes after both of theirs.
  for (const deadline = Date.now() + 20000; rejections.length < 1 && Date.now() < deadline;)
    await new Promise((resolve) => setTimeout(resolve, 20));
  await shell.invoke('plugin:window|title');
  await report({{local, rejections}});
  location.href = 'http://127.0.0.1:{OTHER_PORT}/';
}});
</script><div id="region" data-shell-drag-region>drag me</div>"""

OTHER_ORIGIN_PAGE = f"""<!doctype html><script>{REPORT_JS}{CALLS}
addEventListener('load', async () => {{
  const remote = await outcomes(listed);
  let greeting;
  try {{ greeting = await shell.invoke('greet', {{name: 'Remote'}}); }} catch (e) {{ greeting = String(e); }}
  fetch('{FRONTEND}report', {{method: 'POST', body: JSON.stringify({{remote, greeting}})}});
}});
</script>"""


class Permissions(DisplayTestCase):
    def test_local_front_end_against_another_origin(self):
        with FrontEnd({"/": FRONT_PAGE}) as front, \
                FrontEnd({"/": OTHER_ORIGIN_PAGE}, port=OTHER_PORT):
            self.launch()
            local = front.report()
            for command in LISTED:
                self.assertNotIn("not allowed by ACL", local["local"][command], command)
            self.assertEqual(local["local"]["plugin:window|start_dragging"],
                             "Command plugin:window|start_dragging not allowed by ACL")
            self.assertEqual(local["local"]["plugin:opener|open_path"],
                             "Command plugin:opener|open_path not allowed by ACL")
            self.assertNotIn("not allowed by ACL", local["local"]["greet"])
            # The drag region: a drag is refused, a double click is admitted and handled.
            self.assertEqual(local["rejections"], [
                "Command plugin:window|start_dragging not allowed by ACL",
            ])

            remote = front.report()
            for command in LISTED:
                self.assertEqual(remote["remote"][command], f"Command {command} not allowed by ACL")
            self.assertEqual(remote["greeting"], "Hello, Remote! You've been greeted from C++!")


if __name__ == "__main__":
    unittest.main()
