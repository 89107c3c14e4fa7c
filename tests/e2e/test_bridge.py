"""The page bridge in the real web view: both transports, the endpoint's replies, raw bytes,
the invoke key and a reload while a command runs."""
import os
import unittest

from harness import REPORT_JS, DisplayTestCase, FrontEnd, own_diagnostics

TEST_APP = os.environ.get("VELMORA_BRIDGE_TEST_APP", "")


def page(body, head=""):
    return f"""<!doctype html><html><head>{head}<script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
async function settle(promise) {{
  try {{ return {{ok: await promise}}; }} catch (e) {{ return {{err: e}}; }}
}}
function bytesOf(buffer) {{
  return buffer instanceof ArrayBuffer ? Array.from(new Uint8Array(buffer)) : 'not an ArrayBuffer';
}}
// JSON of over 1 MiB, its members not in name order: echoed back as the page wrote it.
async function largeEcho() {{
  const large = {{zeta: 'caf\\u00e9 \\u{{1F600}}', list: Array.from({{length: 40000}},
                  (_, i) => ({{n: i, s: 'item ' + i, f: i / 4}}))}};
  const sent = JSON.stringify(large);
  const echoed = await settle(shell.invoke('echo', large));
  return {{size: sent.length, same: echoed.ok ? JSON.stringify(echoed.ok) === sent : echoed}};
}}
// Over 64 KiB each way but under 1 MiB: the call and its reply each cross between the worlds
// in two events, and the native side parses the arguments as it does a small call's.
async function midEcho() {{
  const text = 'caf\\u00e9 ' + 'm'.repeat(70000) + ' \\u{{1F600}}';
  const echoed = await settle(shell.invoke('echo', {{text}}));
  return echoed.ok ? echoed.ok.text === text : echoed;
}}
const warnings = [];
const warn = console.warn.bind(console);
console.warn = (...args) => {{ warnings.push(args.map(String).join(' ')); warn(...args); }};
addEventListener('load', async () => {{ try {{ {body} }} catch (e) {{ report({{crash: String(e)}}); }} }});
</script></head><body>bridge test</body></html>"""


GREET_PAGE = page("""
  const greeting = await settle(shell.invoke('greet', {name: 'Mira'}));
  const results = {greeting};
  results.opener = await settle(shell.invoke('plugin:opener|open_path', {path: '/'}));
  results.capital = await settle(shell.invoke('Greet', {name: 'Mira'}));
  results.tray = await settle(shell.invoke('plugin:tray|new'));
  results.missing = await settle(shell.invoke('greet', {}));
  results.number = await settle(shell.invoke('greet', {name: 5}));
  results.bytes = await settle(shell.invoke('greet', new Uint8Array([1, 2])));
  results.echo = bytesOf((await settle(shell.invoke('echo', new Uint8Array([0, 1, 254, 255])))).ok);
  results.largeEcho = await largeEcho();
  results.midEcho = await midEcho();
  results.unknownData = await settle(shell.invoke('plugin:__SHELL_CHANNEL__|fetch', null,
                                                  {headers: {'Shell-Channel-Id': '4000000'}}));
  results.warnings = warnings;
  report(results);
""")

ENDPOINT_PAGE = page("""
  async function call(method, headers, body) {
    const init = {method, headers};
    if (body !== undefined) init.body = body;
    const response = await fetch('ipc://localhost/greet', init);
    return {status: response.status, text: await response.text(),
            type: response.headers.get('Content-Type')};
  }
  const key = {'Shell-Invoke-Key': 'not-the-key'};
  const ids = {'Shell-Callback': '1', 'Shell-Error': '2'};
  const json = {'Content-Type': 'application/json'};
  const cases = {
    get: await call('GET', {}),
    options: await call('OPTIONS', {}),
    noKey: await call('POST', {}),
    noCallback: await call('POST', {...key}),
    negativeCallback: await call('POST', {...key, 'Shell-Callback': '-7'}),
    plusCallbackNoError: await call('POST', {...key, 'Shell-Callback': '+7'}),
    overflowError: await call('POST', {...key, 'Shell-Callback': '7', 'Shell-Error': '4294967296'}),
    charset: await call('POST', {...key, ...ids, 'Content-Type': 'application/json; charset=utf-8'}, '{}'),
    badType: await call('POST', {...key, ...ids, 'Content-Type': 'no type'}, '{}'),
  };
  // A wrong key with every header right is refused, and nothing of the call runs.
  const wrongKey = await call('POST', {...key, ...ids, ...json}, '{"name":"x"}');
  window.ipc.postMessage(JSON.stringify({cmd: 'greet', callback: 1, error: 2, payload: {},
                                         __SHELL_INVOKE_KEY__: 'posted-wrong-key'}));
  report({cases, wrongKey});
""")

# Byte replies reach the page's world as messages the window posts to itself: the page's own
# message listeners never see them, and a frame's message dressed as one is no reply.
BYTE_REPLY_PAGE = page("""
  const seen = [];
  addEventListener('message', (event) => seen.push(event.source === window ? 'self' : 'other'));
  window.onmessage = () => seen.push('handler');
  const large = new Uint8Array(3 * 1024 * 1024).map((_, i) => (i * 7) & 255);
  const echoed = new Uint8Array((await settle(shell.invoke('echo', large))).ok);
  const largeSame = echoed.length === large.length && echoed.every((b, i) => b === large[i]);
  const frame = document.createElement('iframe');
  document.body.appendChild(frame);
  const echo = settle(shell.invoke('echo', new Uint8Array([1, 2, 3])));
  // Dressed as a reply to every call this page could have made so far.
  const forge = frame.contentWindow.Function('top', `
    for (let id = 0; id < 100; id++)
      top.postMessage(['__SHELL_BRIDGE_REPLY__', id, 0, new Uint8Array([9]).buffer], '*');`);
  forge(window);
  // The frame's messages are dispatched before the echo's own reply, which is posted later.
  const forged = bytesOf((await echo).ok);
  report({largeSame, sentIntact: large.length, forged, seen: [...new Set(seen)],
          seenCount: seen.length});
""")

# A front end whose policy forbids the ipc: scheme: the page falls back to the message channel.
BLOCKED_PAGE = page("""
  const results = {};
  results.greeting = await settle(shell.invoke('greet', {name: 'Mira'}));
  results.warningsAfterFirst = warnings.slice();
  results.refused = await settle(shell.invoke('plugin:window|start_dragging'));
  results.raw = (await settle(shell.invoke('echo', new Uint8Array([5, 6, 7])))).ok;
  const big = await settle(shell.invoke('sized', {size: 10241}));
  results.bigLength = big.ok ? JSON.stringify(big.ok).length : big;
  const exact = await settle(shell.invoke('sized', {size: 10240}));
  results.exactLength = exact.ok ? JSON.stringify(exact.ok).length : exact;
  results.largeEcho = await largeEcho();
  results.midEcho = await midEcho();
  results.warnings = warnings;
  report(results);
""")

HOSTILE_PAGE = page("""
  const headers = {'Shell-Invoke-Key': 'guess', 'Shell-Callback': '1', 'Shell-Error': '2',
                   'Content-Type': 'application/octet-stream'};
  const attempts = [];
  // What came back: the status and text of a response, or the failure; bounded so that a
  // request the engine never answers is reported rather than waited for.
  const quick = (p) => Promise.race([
    p.then(async (r) => r.status + ': ' + await r.text(), (e) => 'failed: ' + e),
    new Promise((r) => setTimeout(() => r('no reply'), 20000))]);
  attempts.push(await quick(fetch('ipc://localhost/greet',
                                  {method: 'POST', headers, body: new Blob(['blob body'])})));
  const form = new FormData();
  form.append('a', new Blob(['x']));
  attempts.push(await quick(fetch('ipc://localhost/greet', {method: 'POST', headers, body: form})));
  // A frame's own fetch has none of the page scripts.
  const frame = document.createElement('iframe');
  document.body.appendChild(frame);
  attempts.push(await quick(frame.contentWindow.fetch('ipc://localhost/greet',
                                  {method: 'POST', headers, body: new Blob(['frame'])})));
  attempts.push(await quick(new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open('POST', 'ipc://localhost/greet');
    for (const [name, value] of Object.entries(headers)) xhr.setRequestHeader(name, value);
    xhr.onload = () => resolve({status: xhr.status, text: async () => xhr.responseText});
    xhr.onerror = reject;
    xhr.send(new Blob(['xhr']));
  })));
  // Through the bridge itself, with the key: a Blob passed off as bytes goes out as JSON.
  const spoof = Object.setPrototypeOf(new Blob(['spoof']), ArrayBuffer.prototype);
  const spoofed = await settle(shell.invoke('echo', spoof));
  const greeting = await settle(shell.invoke('greet', {name: 'still here'}));
  report({attempts, spoofed, greeting});
""")

# The first document starts a command that is held until the reloaded document releases it, so
# its reply always arrives after the document that asked for it is gone. The page is served with
# the endpoint blocked: the call then goes out once, through the message channel, whose replies
# are scripts evaluated in the web view; the reloaded document must never run one of them.
RELOAD_PAGE = page("""
  async function until(condition) {
    for (const deadline = Date.now() + 30000; !(await condition());) {
      if (Date.now() > deadline) throw new Error('timed out');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }
  if (!sessionStorage.getItem('reloaded')) {
    sessionStorage.setItem('reloaded', '1');
    shell.invoke('held').then((v) => report({unexpected: v}));
    // The switch to the message channel is announced just before the call is posted.
    await until(() => warnings.length > 0);
    location.reload();
    return;
  }
  let released = 0;
  await until(async () => (released = await shell.invoke('release_held')) > 0);
  // The held reply was handed to the event loop before this call was made: once this one is
  // answered, the other has been delivered or dropped.
  const after = await settle(shell.invoke('greet', {name: 'after'}));
  const lost = (w) => w.startsWith("[SHELL] Couldn't find callback id ");
  report({released, after, lost: warnings.filter(lost)});
""")


# The endpoint is blocked, so calls go through the message channel. The page leaves for another
# and comes back with history.back(); shown again from the back-forward cache (or loaded anew
# when the engine did not keep it), it is answered as before.
RETURN_PAGE = page("""
  const bounded = (promise, ms) =>
    Promise.race([promise, new Promise((r) => setTimeout(() => r('no reply'), ms))]);
  addEventListener('pageshow', async (event) => {
    if (!event.persisted) return;
    report({persisted: true, greeting: await bounded(settle(shell.invoke('greet', {name: 'back'})), 10000)});
  });
  const first = await settle(shell.invoke('greet', {name: 'first'}));
  if (!sessionStorage.getItem('left')) {
    sessionStorage.setItem('left', '1');
    location.href = '/away';
    return;
  }
  report({persisted: false, greeting: await bounded(settle(shell.invoke('greet', {name: 'back'})), 10000)});
""")
AWAY_PAGE = "<!doctype html><script>addEventListener('load', () => setTimeout(() => history.back()))</script>"


class Bridge(DisplayTestCase):
    def run_page(self, html, headers=None):
        with FrontEnd({"/": html}, headers={"/": headers or {}}) as front:
            app = self.launch(executable=TEST_APP)
            result = front.report()
            self.assertNotIn("crash", result)
            return result, app

    def test_greet_and_routing_over_the_endpoint(self):
        result, _ = self.run_page(GREET_PAGE)
        self.assertEqual(result["greeting"], {"ok": "Hello, Mira! You've been greeted from C++!"})
        self.assertEqual(result["opener"],
                         {"err": "Command plugin:opener|open_path not allowed by ACL"})
        self.assertEqual(result["capital"], {"err": "Command Greet not found"})
        self.assertEqual(result["tray"], {"err": "plugin tray not found"})
        self.assertEqual(result["missing"], {
            "err": "invalid args `name` for command `greet`: command greet missing required key name"})
        self.assertEqual(result["number"], {
            "err": "invalid args `name` for command `greet`: invalid type: integer `5`, expected a string"})
        self.assertEqual(result["bytes"], {
            "err": "invalid args `name` for command `greet`: command greet expected a value for key "
                   "name but the IPC call used a bytes payload"})
        # Only the endpoint's response body can hand the page an ArrayBuffer.
        self.assertEqual(result["echo"], [0, 1, 254, 255])
        self.assertGreater(result["largeEcho"]["size"], 1024 * 1024)
        self.assertIs(result["largeEcho"]["same"], True)
        self.assertIs(result["midEcho"], True)
        self.assertEqual(result["unknownData"], {"err": "data not found"})
        self.assertEqual(result["warnings"], [])

    def test_byte_replies_stay_out_of_the_pages_message_events(self):
        result, _ = self.run_page(BYTE_REPLY_PAGE)
        self.assertIs(result["largeSame"], True)
        self.assertEqual(result["sentIntact"], 3 * 1024 * 1024, "the page keeps its own buffer")
        self.assertEqual(result["forged"], [1, 2, 3])
        # Only the frame's 100 messages, each to both of the page's listeners.
        self.assertEqual(result["seen"], ["other", "handler"])
        self.assertEqual(result["seenCount"], 200)

    def test_endpoint_failure_replies_and_the_invoke_key(self):
        result, app = self.run_page(ENDPOINT_PAGE)
        cases = result["cases"]
        # The page reads these replies at all only because they carry the access-control headers.
        plain = lambda status, text: {"status": status, "text": text, "type": "text/plain"}
        self.assertEqual(cases["get"], plain(405, "only POST and OPTIONS are allowed"))
        self.assertEqual(cases["options"], {"status": 200, "text": "", "type": None})
        self.assertEqual(cases["noKey"], plain(500, "missing Shell-Invoke-Key header"))
        self.assertEqual(cases["noCallback"], plain(500, "missing Shell-Callback header"))
        self.assertEqual(cases["negativeCallback"],
                         plain(500, "Shell callback header value must be a numeric string"))
        self.assertEqual(cases["plusCallbackNoError"], plain(500, "missing Shell-Error header"))
        self.assertEqual(cases["overflowError"],
                         plain(500, "Shell error header value must be a numeric string"))
        self.assertEqual(cases["charset"], plain(
            500, "content type application/json; charset=utf-8 is not implemented"))
        self.assertEqual(cases["badType"], plain(500, "unknown content type"))
        self.assertEqual(result["wrongKey"], plain(500, "invoke key mismatch"))

        # The posted message is read after the page has reported: wait for its line.
        app.wait_for_stderr("posted-wrong-key")
        app.wait_for_stderr("not-the-key")
        app.stop()
        lines = own_diagnostics(app.stderr)
        self.assertEqual(len([l for l in lines if "not-the-key" in l]), 1, lines)
        self.assertEqual(len([l for l in lines if "posted-wrong-key" in l]), 1, lines)
        self.assertEqual(len(lines), 2, lines)

    def test_blocked_endpoint_falls_back_to_the_message_channel(self):
        result, _ = self.run_page(
            BLOCKED_PAGE, headers={"Content-Security-Policy": "connect-src 'self'"})
        self.assertEqual(result["greeting"], {"ok": "Hello, Mira! You've been greeted from C++!"})
        first_warnings = result["warningsAfterFirst"]
        self.assertEqual(len(first_warnings), 1, first_warnings)
        self.assertTrue(first_warnings[0].startswith(
            "IPC custom protocol failed, Shell will now use the postMessage interface instead"))
        self.assertEqual(result["refused"],
                         {"err": "Command plugin:window|start_dragging not allowed by ACL"})
        # Raw bytes come back as a plain array once the endpoint is blocked.
        self.assertEqual(result["raw"], [5, 6, 7])
        self.assertEqual(result["bigLength"], 10241)
        self.assertEqual(result["exactLength"], 10240)
        self.assertGreater(result["largeEcho"]["size"], 1024 * 1024)
        self.assertIs(result["largeEcho"]["same"], True)
        self.assertIs(result["midEcho"], True)
        self.assertEqual(result["warnings"], first_warnings, "the switch happens once")

    def test_hostile_request_bodies_do_not_reach_the_engine_fault(self):
        result, app = self.run_page(HOSTILE_PAGE)
        self.assertEqual(result["greeting"], {"ok": "Hello, still here! You've been greeted from C++!"})
        # Each crafted request is refused for its wrong key, and the process lives on.
        self.assertEqual(result["attempts"], ["500: invoke key mismatch"] * 4)
        self.assertEqual(result["spoofed"], {"ok": {}})
        self.assertIsNone(app.process.poll(), "the application must still run")

    def test_a_document_shown_again_from_history_is_answered(self):
        blocked = {"Content-Security-Policy": "connect-src 'self'"}
        with FrontEnd({"/": RETURN_PAGE, "/away": AWAY_PAGE}, headers={"/": blocked}) as front:
            self.launch(executable=TEST_APP)
            result = front.report()
        print(f"shown again from the back-forward cache: {result['persisted']}", flush=True)
        self.assertEqual(result["greeting"], {"ok": "Hello, back! You've been greeted from C++!"})

    def test_a_reply_after_a_reload_reaches_no_document(self):
        result, _ = self.run_page(
            RELOAD_PAGE, headers={"Content-Security-Policy": "connect-src 'self'"})
        self.assertEqual(result["released"], 1, result)
        self.assertEqual(result["after"], {"ok": "Hello, after! You've been greeted from C++!"})
        self.assertEqual(result["lost"], [], "the reply reached the reloaded document")


if __name__ == "__main__":
    unittest.main()
