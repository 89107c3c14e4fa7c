"""velmora-app-dev, the shell for front-end work, against a front end on loopback: developer
tools, the page's console on stderr, the trace of bridge calls, and a dev server's live reload
over a websocket; the test build of the same page shows none of it."""
import base64
import hashlib
import os
import re
import socket
import threading
import unittest

from harness import REPORT_JS, DisplayTestCase, FrontEnd, desktop

DEV_APP = os.environ.get("VELMORA_DEV_APP", "")

CALLS_PAGE = f"""<!doctype html><script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
async function settle(promise) {{
  try {{ return {{ok: await promise}}; }} catch (e) {{ return {{err: String(e)}}; }}
}}
// The page's height once `test` holds for it, or null after `limit` ms. The inspector opens
// docked below the page, so the page's viewport shrinks while it is open.
function heightWhen(test, limit) {{
  return new Promise((resolve) => {{
    const done = (value) => {{
      clearTimeout(timer);
      removeEventListener('resize', check);
      resolve(value);
    }};
    const check = () => {{ if (test(innerHeight)) done(innerHeight); }};
    const timer = setTimeout(() => done(null), limit);
    addEventListener('resize', check);
    check();
  }});
}}
const toggleDevtools = () => settle(shell.invoke('plugin:webview|internal_toggle_devtools'));
addEventListener('load', async () => {{
  console.log('console line from the page');
  const greeting = await settle(shell.invoke('greet', {{name: 'Ada'}}));
  const refused = await settle(shell.invoke('plugin:window|close'));
  const full = innerHeight;
  const opening = heightWhen((height) => height < full, 20000);
  const devtools = await toggleDevtools();
  let inspector = null;
  if ('ok' in devtools) {{
    const open = await opening;
    const closing = heightWhen((height) => height === full, 20000);
    const again = await toggleDevtools();
    inspector = {{full, open, again, closed: await closing}};
  }}
  report({{greeting, refused, devtools, inspector}});
}});
</script>calls"""

# A call's line, answered or refused, ends with the time the bridge spent on it.
TRACE_LINE = re.compile(r'^(?P<call>\[trace\] "[^"]*" from \S+: (?:ok|refused "[^"]*"|failed .*?))'
                        r' in \d+\.\d\d ms$')


class WebSocketServer:
    """A dev server's live-reload socket on loopback: accepts one page and sends it text."""

    GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.connected = threading.Event()
        self.client = None
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        client, _ = self.listener.accept()
        request = b""
        while b"\r\n\r\n" not in request:
            request += client.recv(4096)
        key = re.search(rb"Sec-WebSocket-Key: *(\S+)", request, re.I).group(1).decode()
        accept = base64.b64encode(hashlib.sha1((key + self.GUID).encode()).digest()).decode()
        client.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                        "Connection: Upgrade\r\nSec-WebSocket-Accept: " + accept +
                        "\r\n\r\n").encode())
        self.client = client
        self.connected.set()

    def send(self, text):
        data = text.encode()
        assert len(data) < 126
        self.client.sendall(bytes([0x81, len(data)]) + data)  # one unmasked text frame

    def close(self):
        for sock in (self.client, self.listener):
            if sock:
                sock.close()


class DevelopmentBuild(DisplayTestCase):
    def start(self, executable, trace):
        home, env = desktop.fresh_home()
        self.addCleanup(desktop.remove_home, home)
        env["VELMORA_TRACE"] = trace
        return self.launch(executable=executable, env_home=(home, env))

    def test_the_dev_shell_traces_calls_shows_the_console_and_opens_devtools(self):
        with FrontEnd({"/": CALLS_PAGE}) as front:
            app = self.start(DEV_APP, "payloads")
            result = front.report()
            self.assertEqual(result["greeting"],
                             {"ok": "Hello, Ada! You've been greeted from C++!"})
            self.assertIn("not allowed by ACL", result["refused"]["err"])
            self.assertEqual(result["devtools"], {"ok": None})
            # The first toggle docks the inspector below the page, the second takes it away.
            inspector = result["inspector"]
            self.assertIsNotNone(inspector["open"], f"the inspector did not open: {inspector}")
            self.assertLess(inspector["open"], inspector["full"] - 100, inspector)
            self.assertEqual(inspector["again"], {"ok": None})
            self.assertEqual(inspector["closed"], inspector["full"],
                             f"the second toggle left the inspector open: {inspector}")
            app.wait_for_stderr("console line from the page")
            app.wait_for_stderr('[trace] "greet"')
            self.assertTrue(self.probe.close("velmora-app"))
            app.wait()
        traced = []
        for line in app.stderr.splitlines():
            if line.startswith("[trace]   "):
                traced.append(line)
            elif line.startswith("[trace]"):
                call = TRACE_LINE.match(line)
                self.assertIsNotNone(call, f"a call's line without its time: {line}")
                traced.append(call["call"])
        origin = "http://127.0.0.1:" + str(front.server.server_address[1])
        toggle = [f'[trace] "plugin:webview|internal_toggle_devtools" from {origin}: ok',
                  "[trace]   arguments {}",
                  "[trace]   reply null"]
        # Every line is one the test writes out in full, in the page's order, so none carries
        # the invoke key, which the page never learns.
        self.assertEqual(traced, [
            f'[trace] "greet" from {origin}: ok',
            '[trace]   arguments {"name":"Ada"}',
            '[trace]   reply "Hello, Ada! You\'ve been greeted from C++!"',
            f'[trace] "plugin:window|close" from {origin}: '
            'refused "Command plugin:window|close not allowed by ACL"',
            *toggle,
            *toggle,
        ])

    def test_the_test_build_has_no_trace_and_keeps_the_console_to_itself(self):
        with FrontEnd({"/": CALLS_PAGE}) as front:
            app = self.start(None, "payloads")
            result = front.report()
            self.assertIn("ok", result["greeting"])
            self.assertEqual(result["devtools"],
                             {"err": "developer tools are turned off for the web view main"})
            self.assertIsNone(result["inspector"])
            self.assertTrue(self.probe.close("velmora-app"))
            self.assertEqual(app.wait(), 0)
        self.assertNotIn("[trace]", app.stderr)
        self.assertNotIn("console line from the page", app.stderr + app.stdout)

    def test_a_dev_server_reloads_the_page_over_a_websocket(self):
        live = WebSocketServer()
        self.addCleanup(live.close)
        page = f"""<!doctype html><script>{REPORT_JS}
const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
sessionStorage.setItem('loads', loads);
const socket = new WebSocket('ws://127.0.0.1:{live.port}/live');
socket.onmessage = (message) => {{ if (message.data === 'reload') location.reload(); }};
report({{loads}});
</script>live"""
        with FrontEnd({"/": page}) as front:
            self.start(DEV_APP, "")
            self.assertEqual(front.report(), {"loads": 1})
            self.assertTrue(live.connected.wait(30))
            live.send("reload")
            # The reloaded page opens a socket of its own, which this server leaves unanswered.
            self.assertEqual(front.report(), {"loads": 2})


if __name__ == "__main__":
    unittest.main()
