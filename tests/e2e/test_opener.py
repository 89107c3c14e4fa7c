"""The external opener on a private desktop: a recording default handler installed through the
private home's XDG configuration, and a stand-in file manager on a private session bus."""
import json
import os
import unittest

import harness
from harness import REPORT_JS, DisplayTestCase, FrontEnd
from opener_desktop import FileManager, RecordingHandler, SessionBus

PAGE_HEAD = f"""<!doctype html><script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
async function settle(promise) {{
  try {{ return {{ok: await promise}}; }} catch (e) {{ return {{err: e}}; }}
}}
// Whether the page's own click went on (false when a handler prevented its default action).
function click(id, init) {{
  return document.getElementById(id).dispatchEvent(
      new MouseEvent('click', {{bubbles: true, cancelable: true, button: 0, ...init}}));
}}
</script>"""


def page(body, links=""):
    return f"""{PAGE_HEAD}{links}<script>
addEventListener('load', async () => {{ try {{ {body} }} catch (e) {{ report({{crash: String(e)}}); }} }});
</script>"""


class Opener(DisplayTestCase):
    def private_desktop(self, bus=None):
        home, env = harness.desktop.fresh_home()
        self.addCleanup(harness.desktop.remove_home, home)
        handler = RecordingHandler(home, env)
        if bus:
            env.update(bus.env)
        return home, env, handler

    def run_app(self, home, env):
        return self.launch(env_home=(home, env))

    def test_addresses_in_scope_open_with_the_default_handler(self):
        home, env, handler = self.private_desktop()
        marker = os.path.join(home, "ran")
        tricky = f"https://example.com/?q=$(touch {marker})&b=`touch {marker}`;touch {marker}|\"x' y"
        body = f"""
          const open = (url, more) => settle(shell.invoke('plugin:opener|open_url', {{url, ...more}}));
          report({{
            https: await open('https://example.com/path?x=1'),
            mail: await open('mailto:someone@example.com'),
            tricky: await open({json.dumps(tricky)}),
            withProgram: await open('https://example.com/', {{with: 'firefox'}}),
            capitals: await open('HTTPS://example.com/'),
            file: await open('file:///etc/passwd'),
          }});"""
        with FrontEnd({"/": page(body)}) as front:
            self.run_app(home, env)
            result = front.report()
        for name in ["https", "mail", "tricky"]:
            self.assertEqual(result[name], {"ok": None}, name)
        self.assertEqual(result["withProgram"],
                         {"err": "Not allowed to open url https://example.com/ with firefox"})
        self.assertEqual(result["capitals"], {"err": "Not allowed to open url HTTPS://example.com/"})
        self.assertEqual(result["file"], {"err": "Not allowed to open url file:///etc/passwd"})
        calls = handler.wait_for_calls(3)
        self.assertCountEqual(calls, [["https://example.com/path?x=1"],
                                      ["mailto:someone@example.com"], [tricky]])
        self.assertFalse(os.path.exists(marker), "a shell ran parts of the address")

    def test_link_clicks(self):
        home, env, handler = self.private_desktop()
        links = """<a id="blank" href="https://example.com/blank" target="_blank">new tab</a>
          <a id="mail" href="mailto:team@example.com" target="_blank">mail</a>
          <a id="ctrl" href="http://example.com/ctrl">ctrl</a>
          <a id="script" href="javascript:window.scriptLinkRan = true" target="_blank">script</a>
          <a id="plain" href="/second">plain</a>"""
        body = """
          const prevented = [click('blank'), click('mail'), click('ctrl', {ctrlKey: true})]
              .filter((went_on) => !went_on).length;
          const scriptLinkLeftToTheWebView = click('script');
          // Navigating away would cut the calls above short: wait until all are answered.
          for (const deadline = Date.now() + 30000; shell.callbacks.size && Date.now() < deadline;)
            await new Promise((resolve) => setTimeout(resolve, 20));
          await report({prevented, scriptLinkLeftToTheWebView, pending: shell.callbacks.size});
          click('plain');"""
        second = f"""{PAGE_HEAD}<script>
          addEventListener('load', () => report({{navigated: location.pathname}}));</script>"""
        with FrontEnd({"/": page(body, links), "/second": second}) as front:
            self.run_app(home, env)
            self.assertEqual(front.report(),
                             {"prevented": 3, "scriptLinkLeftToTheWebView": True, "pending": 0})
            self.assertEqual(front.report(), {"navigated": "/second"})
        calls = handler.wait_for_calls(3)
        self.assertCountEqual(calls, [["https://example.com/blank"], ["mailto:team@example.com"],
                                      ["http://example.com/ctrl"]])
        self.assertEqual(len(handler.calls()), 3)

    def make_files(self, home):
        folders = [os.path.join(home, "docs"), os.path.join(home, "pics")]
        files = [os.path.join(folders[0], "a.txt"), os.path.join(folders[0], "b.txt"),
                 os.path.join(folders[1], "c.png")]
        for folder in folders:
            os.makedirs(folder)
        for path in files:
            open(path, "w").close()
        return folders, files

    def test_reveal_through_the_file_manager_service(self):
        bus = SessionBus()
        self.addCleanup(bus.close)
        home, env, handler = self.private_desktop(bus)
        folders, (a, b, c) = self.make_files(home)
        manager = FileManager(bus, home, hold=True)
        self.addCleanup(manager.close)
        reveal = "(paths) => settle(shell.invoke('plugin:opener|reveal_item_in_dir', {paths}))"
        body = f"""
          const reveal = {reveal};
          // The service holds this call: a greeting made meanwhile is answered regardless.
          let pendingDone = false;
          const pending = reveal([{json.dumps(a)}]).then((r) => {{ pendingDone = true; return r; }});
          const greeting = await settle(shell.invoke('greet', {{name: 'Mira'}}));
          await report({{greeting, revealStillPending: !pendingDone}});
          const first = await pending;
          report({{
            first,
            sameFolder: await reveal([{json.dumps(a)}, {json.dumps(b)}]),
            twoFolders: await reveal([{json.dumps(a)}, {json.dumps(c)}]),
            missing: await reveal([{json.dumps(os.path.join(home, "missing"))}]),
            root: await reveal(['/']),
            empty: await reveal([]),
          }});"""
        with FrontEnd({"/": page(body)}) as front:
            self.run_app(home, env)
            self.assertEqual(front.report(), {
                "greeting": {"ok": "Hello, Mira! You've been greeted from C++!"},
                "revealStillPending": True})
            # From now on the service answers every call at once.
            manager.release()
            result = front.report()
        for name in ["first", "sameFolder", "twoFolders", "empty"]:
            self.assertEqual(result[name], {"ok": None}, name)
        self.assertEqual(result["missing"], {"err": "No such file or directory (os error 2)"})
        self.assertEqual(result["root"], {"err": "Path doesn't have a parent: /"})
        uri = lambda path: "file://" + path
        shown = [call["uris"] for call in manager.calls()]
        self.assertEqual(shown[:3], [[uri(a)], [uri(a), uri(b)], [uri(a)]])
        self.assertEqual(shown[3:], [[uri(c)]])
        self.assertEqual(handler.calls(), [], "no folder was opened instead")

    def test_reveal_without_a_file_manager_opens_the_folder(self):
        home, env, handler = self.private_desktop()
        folders, (a, _, c) = self.make_files(home)
        body = f"""report(await settle(shell.invoke('plugin:opener|reveal_item_in_dir',
                                                 {{paths: [{json.dumps(a)}, {json.dumps(c)}]}})));"""
        with FrontEnd({"/": page(body)}) as front:
            self.run_app(home, env)
            self.assertEqual(front.report(), {"ok": None})
        # The desktop hands local folders to the handler as paths.
        calls = handler.wait_for_calls(2)
        self.assertCountEqual(calls, [[folders[0]], [folders[1]]])


if __name__ == "__main__":
    unittest.main()
