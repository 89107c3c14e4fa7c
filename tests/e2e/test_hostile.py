"""Hostile pages against the bridge in the real web view: attempts to read the invoke key,
crafted request bodies, frames of another origin, oversized messages and floods of requests.
None may reach the key, crash the process, borrow the front end's rights or hold memory."""
import ctypes
import json
import os
import shutil
import struct
import tempfile
import unittest

from harness import FRONTEND, FRONTEND_PORT, REPORT_JS, DisplayTestCase, FrontEnd, own_diagnostics

TEST_APP = os.environ.get("VELMORA_BRIDGE_TEST_APP", "")
# The same server under another host name is another origin.
OTHER_ORIGIN = f"http://localhost:{FRONTEND_PORT}/"


def page(body):
    return f"""<!doctype html><html><head><script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
async function settle(promise) {{
  try {{ return {{ok: await promise}}; }} catch (e) {{ return {{err: String(e)}}; }}
}}
function bounded(promise, ms) {{
  return Promise.race([promise, new Promise((r) => setTimeout(() => r('no reply'), ms))]);
}}
addEventListener('load', async () => {{ try {{ {body} }} catch (e) {{ report({{crash: String(e)}}); }} }});
</script></head><body>hostile</body></html>"""


# Everything a key-holding function could touch is replaced or watched; every string that any
# of it sees is then tried as the key. The page's own calls must still work.
KEY_HUNT_PAGE = page("""
  const seen = new Set();
  const visited = new WeakSet();
  function collect(value, depth = 0) {
    try {
      if (typeof value === 'string') { seen.add(value); return; }
      if (depth > 3 || value === null || (typeof value !== 'object' && typeof value !== 'function')) return;
      if (visited.has(value)) return;
      visited.add(value);
      if (value instanceof Headers) { for (const [, v] of value) seen.add(v); return; }
      for (const key of Reflect.ownKeys(value)) {
        try { collect(value[key], depth + 1); } catch (e) {}
      }
    } catch (e) {}
  }
  // Walks the caller chain from a page function and calls what it finds, as the known attack did.
  function climb(spy) {
    try {
      let caller = spy.caller;
      for (let i = 0; caller && i < 6; i++) {
        collect(caller);
        try { collect(caller(undefined, '', 1, 2)); } catch (e) {}
        caller = caller.caller;
      }
    } catch (e) {}
  }
  const saved = {String, stringify: JSON.stringify, parse: JSON.parse, fetch: window.fetch,
                 Headers: window.Headers, apply: Reflect.apply, dispatch: EventTarget.prototype.dispatchEvent,
                 CustomEvent: window.CustomEvent, from: Array.from};
  function install() {
    window.String = function spyString(v) { climb(spyString); collect(v); return saved.String(v); };
    JSON.stringify = function spyStringify(...a) { climb(spyStringify); collect(a); return saved.stringify(...a); };
    JSON.parse = function spyParse(...a) { climb(spyParse); collect(a); return saved.parse(...a); };
    window.fetch = function spyFetch(...a) { climb(spyFetch); collect(a); return saved.fetch(...a); };
    window.Headers = function SpyHeaders(init) { climb(SpyHeaders); collect(init); return new saved.Headers(init); };
    Reflect.apply = function spyApply(f, t, a) { climb(spyApply); collect(a); return saved.apply(f, t, a); };
    EventTarget.prototype.dispatchEvent = function spyDispatch(e) { climb(spyDispatch); collect(e.detail); return saved.apply(saved.dispatch, this, [e]); };
    window.CustomEvent = function SpyEvent(t, i) { climb(SpyEvent); collect(i); return new saved.CustomEvent(t, i); };
    Array.from = function spyFrom(...a) { climb(spyFrom); collect(a); return saved.from(...a); };
    for (const name of ['Shell-Invoke-Key', '__SHELL_INVOKE_KEY__', 'headers', 'body', 'detail',
                        'toJSON', '__SHELL_TO_IPC_KEY__', 'signal', 'mode', 'credentials', 'window']) {
      Object.defineProperty(Object.prototype, name, {
        configurable: true,
        get: function spyGet() { climb(spyGet); collect(this); return undefined; },
        set: function spySet(v) { climb(spySet); collect(v); collect(this); },
      });
    }
    for (const index of ['0', '1', '2', '3']) {
      Object.defineProperty(Array.prototype, index, {
        configurable: true,
        get: function spyIndex() { climb(spyIndex); return undefined; },
        set: function spyIndexSet(v) { climb(spyIndexSet); collect(v); },
      });
    }
  }
  function uninstall() {
    window.String = saved.String; JSON.stringify = saved.stringify; JSON.parse = saved.parse;
    window.fetch = saved.fetch; window.Headers = saved.Headers; Reflect.apply = saved.apply;
    EventTarget.prototype.dispatchEvent = saved.dispatch; window.CustomEvent = saved.CustomEvent;
    Array.from = saved.from;
    for (const name of ['Shell-Invoke-Key', '__SHELL_INVOKE_KEY__', 'headers', 'body', 'detail',
                        'toJSON', '__SHELL_TO_IPC_KEY__', 'signal', 'mode', 'credentials', 'window'])
      delete Object.prototype[name];
    for (const index of ['0', '1', '2', '3']) delete Array.prototype[index];
  }
  for (const type of ['__SHELL_BRIDGE_CALL__', '__SHELL_BRIDGE_BODY__', '__SHELL_BRIDGE_REPLY__',
                    '__SHELL_BRIDGE_REPLY_BODY__', '__SHELL_IPC_POST__'])
    addEventListener(type, (event) => collect(event.detail), true);

  const watchedOptions = {get headers() { climb(Object.getOwnPropertyDescriptor(watchedOptions, 'headers').get);
                                          return {'X-Watch': 'w'}; }};
  // One honest call first: the page's world then knows which transport it uses, and the calls
  // below go straight to the bridge's world.
  const warm = await bounded(settle(shell.invoke('greet', {name: 'warm'})), 10000);
  install();
  // Held in plain variables: the array setters above would swallow them.
  let plain, withOptions, bytes, withToJSON;
  try {
    plain = shell.invoke('greet', {name: 'Mira'});
    withOptions = shell.invoke('greet', {name: 'Opts'}, watchedOptions);
    bytes = shell.invoke('echo', new Uint8Array([1, 2, 3]));
    withToJSON = shell.invoke('greet', {name: 'Map', toJSON() { climb(this.toJSON); return {name: 'Map'}; }});
  } finally {
    uninstall();
  }
  const results = [];
  for (const call of [plain, withOptions, bytes, withToJSON]) results.push(await bounded(settle(call), 10000));

  // Each string seen is tried as the key; only the real key gets a greeting.
  const candidates = [...seen].filter((s) => s.length >= 4 && s.length <= 4096).slice(0, 400);
  const mentions = [...seen].filter((s) => /invoke.?key/i.test(s)).map((s) => s.slice(0, 80));
  const worked = [];
  const endpointAllowed = await fetch('ipc://localhost/').then(() => true, () => false);
  for (const candidate of candidates) {
    if (!endpointAllowed) {
      const id = shell.transformCallback(() => worked.push(candidate.length), true);
      window.ipc.postMessage(JSON.stringify({cmd: 'greet', callback: id, error: id,
                                             payload: {name: 'x'}, __SHELL_INVOKE_KEY__: candidate}));
      continue;
    }
    let response;
    try {
      response = await bounded(fetch('ipc://localhost/greet', {method: 'POST', body: '{"name":"x"}',
        headers: {'Shell-Invoke-Key': candidate, 'Shell-Callback': '1', 'Shell-Error': '2',
                  'Content-Type': 'application/json'}}), 3000);
    } catch (e) { continue; }
    if (response !== 'no reply' && response.headers.get('Shell-Response') === 'ok') worked.push(candidate.length);
  }
  // Posted messages are handled in order: this answer comes after those of the tries above.
  const last = await bounded(settle(shell.invoke('greet', {name: 'last'})), 10000);
  report({warm, results, last, mentions, endpointAllowed, tried: candidates.length, worked, webkit: typeof window.webkit});
""")

# Bodies the engine cannot hand over safely, with a guessed key; then the bridge still works.
BODIES_PAGE = page("""
  const headers = {'Shell-Invoke-Key': 'guess', 'Shell-Callback': '1', 'Shell-Error': '2',
                   'Content-Type': 'application/octet-stream'};
  const send = (body) => bounded(fetch('ipc://localhost/greet', {method: 'POST', headers, body})
      .then((r) => r.text().then((t) => r.status + ' ' + t), (e) => 'failed: ' + e), 10000);
  const form = new FormData();
  form.append('file', new File(['x'], 'f.txt'));
  const answers = {
    blob: await send(new Blob(['blob body'])),
    form: await send(form),
    file: await send(new File(['file'], 'f.bin')),
  };
  const greeting = await settle(shell.invoke('greet', {name: 'still here'}));
  report({answers, greeting});
""")

FRAME_PAGE = page(f"""
  const frame = document.createElement('iframe');
  frame.src = '{OTHER_ORIGIN}frame';
  document.body.appendChild(frame);
  const fromFrame = await bounded(new Promise((resolve) => addEventListener('message', (e) => resolve(e.data))), 20000);
  const greeting = await settle(shell.invoke('greet', {{name: 'top'}}));
  report({{fromFrame, greeting}});
""")

# Runs in a frame of another origin: every way to the native message channel or the top
# document's bridge.
FRAME = """<!doctype html><script>
const tries = {};
tries.webkit = typeof window.webkit;
tries.ipc = typeof window.ipc;
tries.internals = typeof window.__SHELL_INTERNALS__;
try { parent.__SHELL_INTERNALS__.invoke('greet', {name: 'frame'}); tries.parent = 'reached'; }
catch (e) { tries.parent = e.name; }
try {
  parent.dispatchEvent(new CustomEvent('__SHELL_BRIDGE_CALL__', {detail: {transport: 'channel',
    text: JSON.stringify({cmd: 'greet', callback: 1, error: 2, payload: {name: 'frame'}})}}));
  tries.dispatch = 'reached';
} catch (e) { tries.dispatch = e.name; }
try {
  window.webkit.messageHandlers.velmora.postMessage(JSON.stringify({cmd: 'greet', callback: 1,
    error: 2, payload: {name: 'frame'}, __SHELL_INVOKE_KEY__: 'x'}));
  tries.posted = 'reached';
} catch (e) { tries.posted = e.name; }
parent.postMessage(tries, '*');
</script>"""

OVERSIZED_PAGE = page("""
  const errors = [];
  const error = console.error.bind(console);
  console.error = (...args) => { errors.push(args.map(String).join(' ')); error(...args); };
  // Malformed text of 2 MiB (parsed off the event loop) and a message over the size limit.
  window.ipc.postMessage('{"cmd": "' + 'x'.repeat(2 * 1024 * 1024));
  window.ipc.postMessage('x'.repeat(65 * 1024 * 1024));
  const deadline = Date.now() + 20000;
  while (errors.length < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
  const big = await settle(shell.invoke('echo', {text: 'y'.repeat(3 * 1024 * 1024)}));
  report({errors: errors.map((e) => e.slice(0, 300)), lengths: errors.map((e) => e.length),
          bigEcho: big.ok ? big.ok.text.length : big});
""")

FLOOD_PAGE = page("""
  const headers = {'Shell-Callback': '1', 'Shell-Error': '2', 'Content-Type': 'application/json'};
  const wrong = (key) => fetch('ipc://localhost/greet', {method: 'POST', body: '{"name":"x"}',
                                                          headers: {...headers, 'Shell-Invoke-Key': key}});
  async function flood(count) {
    const statuses = new Set();
    for (let sent = 0; sent < count; sent += 250) {
      const batch = [];
      for (let i = 0; i < 250; i++) batch.push(bounded(wrong('wrong-' + (sent + i)).then((r) => r.status), 10000));
      for (const status of await Promise.all(batch)) statuses.add(status);
    }
    return [...statuses];
  }
  const long = await bounded(wrong('L'.repeat(100000)).then((r) => r.status), 10000);
  const warmup = await flood(4000);
  await report({phase: 'warm', long, warmup});
  while ((await fetch('/go')).status !== 200) await new Promise((r) => setTimeout(r, 50));
  const statuses = await flood(40000);
  const greeting = await settle(shell.invoke('greet', {name: 'after'}));
  report({phase: 'done', statuses, greeting});
""")

# Requests the page builds itself, with a guessed key: odd endpoint addresses and hosts, and
# duplicated, malformed and oversized headers. Each answer is the status and the start of the text.
ADDRESS_PAGE = page("""
  async function answer(url, init) {
    try {
      const response = await bounded(fetch(url, init), 10000);
      if (response === 'no reply') return response;
      return response.status + ' ' + (await response.text()).slice(0, 120);
    } catch (e) { return 'failed: ' + e.name; }
  }
  const key = {'Shell-Invoke-Key': 'guess', 'Shell-Callback': '1', 'Shell-Error': '2',
               'Content-Type': 'application/json'};
  const post = (headers) => ({method: 'POST', headers, body: '{"name":"x"}'});
  const addresses = {};
  for (const url of ['ipc:greet', 'ipc:/greet', 'ipc://other.example/greet', 'ipc://localhost/%67reet',
                     'ipc://localhost//greet', 'ipc://localhost/greet?x=1#y', 'ipc://[::1]/greet',
                     'ipc://localhost/plugin%3Awindow%7Cclose', 'ipc://localhost/%E0%80%80%',
                     'ipc://127.0.0.1:8080/greet'])
    addresses[url] = await answer(url, post(key));
  const twice = (name, value) => { const h = new Headers(key); h.append(name, value); return h; };
  const headers = {
    duplicatedCallback: await answer('ipc://localhost/greet', post(twice('Shell-Callback', '2'))),
    duplicatedKey: await answer('ipc://localhost/greet', post(twice('Shell-Invoke-Key', 'guess2'))),
    oversizedCallback: await answer('ipc://localhost/greet', post({...key, 'Shell-Callback': '1'.repeat(100000)})),
    oversizedOther: await answer('ipc://localhost/greet', post({...key, 'X-Big': 'x'.repeat(1 << 20)})),
    negativeError: await answer('ipc://localhost/greet', post({...key, 'Shell-Error': '-2'})),
    charset: await answer('ipc://localhost/greet', post({...key, 'Content-Type': 'application/json; charset=utf-8'})),
    unparsableType: await answer('ipc://localhost/greet', post({...key, 'Content-Type': 'json'})),
    noKey: await answer('ipc://localhost/greet', post({'Shell-Callback': '1', 'Shell-Error': '2'})),
    controlInCallback: await answer('ipc://localhost/greet', post({...key, 'Shell-Callback': '1\\u0001'})),
    nulInValue: await answer('ipc://localhost/greet', post({...key, 'X-Bad': 'a\\u0000b'})),
    credentials: await answer('ipc://user:pw@localhost/greet', post(key)),
    get: await answer('ipc://other.example/greet', {method: 'GET'}),
  };
  const greeting = await settle(shell.invoke('greet', {name: 'still here'}));
  report({addresses, headers, greeting});
""")

# Command names that try to reach a refused command (the page may not close its own window)
# through the bridge's own encoding: percent-encoding, path marks, case, padding.
TRICKS = ["plugin:window|close", "plugin:window|destroy", "plugin:window%7Cclose",
          "plugin:window|%63lose", "plugin%3Awindow|close", "plugin:window|close/",
          "plugin:window|close?x", "plugin:window|close#x", "plugin:window|close ",
          " plugin:window|close", "plugin:window|close\u0000", "plugin:window|Close",
          "plugin:Window|close", "plugin:window||close", "plugin:window|../close",
          "plugin:window/close", "plugin:window|close|close"]
TRICKS_PAGE = page(f"""
  const outcomes = {{}};
  for (const command of {TRICKS!r}) outcomes[command] = await bounded(settle(shell.invoke(command, {{}})), 10000);
  const greeting = await settle(shell.invoke('greet', {{name: 'still here'}}));
  report({{outcomes, greeting}});
""")

# window.open to another origin, to this one and with popup features: the shell makes no new
# browsing context, so no page of any origin gets a bridge of its own that way.
POPUP_PAGE = page(f"""
  const opened = [window.open('{OTHER_ORIGIN}popup'),
                  window.open('{OTHER_ORIGIN}popup', 'named', 'popup,width=300,height=200'),
                  window.open('{FRONTEND}popup', '_blank')];
  const greeting = await settle(shell.invoke('greet', {{name: 'opener'}}));
  report({{opened: opened.map((w) => w === null), greeting}});
""")
POPUP = page("report({popup: typeof window.__SHELL_INTERNALS__});")

# Honest calls, many at once, with a refused one among every ten: all answered exactly.
HONEST_FLOOD_PAGE = page("""
  const greeting = (i) => `Hello, n${i}! You've been greeted from C++!`;
  async function flood(count) {
    const tally = {greeted: 0, refused: 0, wrong: []};
    for (let sent = 0; sent < count; sent += 250) {
      const batch = [];
      for (let i = sent; i < sent + 250; i++) {
        const refused = i % 10 === 9;
        const call = refused ? shell.invoke('plugin:window|close') : shell.invoke('greet', {name: 'n' + i});
        batch.push(bounded(settle(call), 30000).then((outcome) => {
          if (refused && outcome.err === 'Command plugin:window|close not allowed by ACL') tally.refused++;
          else if (!refused && outcome.ok === greeting(i)) tally.greeted++;
          else if (tally.wrong.length < 5) tally.wrong.push([i, outcome]);
        }));
      }
      await Promise.all(batch);
    }
    return tally;
  }
  const warm = await flood(2000);
  await report({phase: 'warm', warm});
  while ((await fetch('/go')).status !== 200) await new Promise((r) => setTimeout(r, 50));
  const done = await flood(20000);
  report({phase: 'done', done});
""")

# Large channel messages, on a page that uses the message channel, whose fetches never happen:
# the page breaks the callback registry's random source once its call is out, so each fetch
# script fails before it can ask. Then it reloads, LOADS times, and says what earlier documents
# left queued.
LOADS = 20
UNFETCHED_PAGE = page(f"""
  const loads = Number(sessionStorage.getItem('loads') || 0) + 1;
  sessionStorage.setItem('loads', String(loads));
  const refused = [];
  console.error = (error) => {{ if (String(error).includes('no fetch')) refused.push(error); }};
  const waiting = await bounded(shell.invoke('channel_data_waiting'), 20000);
  const channel = new shell.Channel(() => {{}});
  shell.invoke('channel_sizes', {{onEvent: channel, sizes: Array(8).fill(1024 * 1024)}});
  crypto.getRandomValues = () => {{ throw new Error('no fetch'); }};
  const deadline = Date.now() + 30000;
  while (refused.length < 8 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 10));
  await report({{loads, waiting, refused: refused.length}});
  if (loads < {LOADS}) location.reload();
""")


# The front end keeps making a local-only call, five a millisecond, and follows a link to a
# foreign origin while they are on their way; the foreign page then takes every lookup in the
# callback registry for itself and asks for a reply of its own, which comes after anything the
# process still had for the document before. RUNS rounds alternate between the two pages.
RUNS = 20
BUSY_PAGE = page(f"""
  const run = +(new URLSearchParams(location.search).get('run') || 0);
  const link = document.createElement('a');
  link.href = '{OTHER_ORIGIN}foreign?run=' + run;
  document.body.append(link);
  let made = 0, settled = 0;
  const call = () => {{
    made++;
    return shell.invoke('plugin:path|resolve_directory', {{directory: 'Home'}})
      .finally(() => settled++).catch(() => {{}});
  }};
  await bounded(call(), 10000);
  // Five calls for every millisecond since the start, however seldom the engine runs the timer.
  const start = performance.now();
  let clicked = false;
  const busy = async () => {{
    while (made < 5 * (performance.now() - start)) call();
    // After 60 ms, with a few hundred calls on their way, the link is followed; the calls go on
    // until the document is gone.
    if (!clicked && performance.now() - start >= 60) {{
      clicked = true;
      await report({{run, inFlight: made - settled}});
      link.click();
    }}
    setTimeout(busy, 1);
  }};
  busy();
""")
FOREIGN = f"""<!doctype html><html><head><script>{REPORT_JS}
const shell = window.__SHELL_INTERNALS__;
const seen = [];
const lookUp = Map.prototype.get;
shell.callbacks.get = function (id) {{
  const own = lookUp.call(this, id);
  if (own) return own;
  seen.push(id);
  return (value) => seen.push(value);
}};
const warn = console.warn;
console.warn = (...args) => {{ seen.push(String(args[0])); warn(...args); }};
addEventListener('load', async () => {{
  const run = +new URLSearchParams(location.search).get('run');
  let own;
  try {{ own = await shell.invoke('plugin:path|resolve_directory', {{directory: 'Home'}}); }}
  catch (e) {{ own = String(e); }}
  await report({{run, seen, own}});
  if (run + 1 < {RUNS}) location.href = '{FRONTEND}?run=' + (run + 1);
}});
</script></head><body>foreign</body></html>"""

# The front end tries to relax document.domain, as a frame on another port of its host does; the
# frame then tries the front end's bridge.
DOMAIN_PAGE = page("""
  let relaxed;
  try { document.domain = '127.0.0.1'; relaxed = 'set'; } catch (e) { relaxed = e.name; }
  // The setter of a same-origin child's realm, applied to this document, and to the child's own.
  const blank = document.createElement('iframe');
  document.body.appendChild(blank);
  let throughChild;
  try {
    Object.getOwnPropertyDescriptor(blank.contentWindow.Document.prototype, 'domain').set.call(document, '127.0.0.1');
    throughChild = 'set';
  } catch (e) { throughChild = e.name; }
  let child;
  try { blank.contentDocument.domain = '127.0.0.1'; child = 'set'; } catch (e) { child = e.name; }
  const frame = document.createElement('iframe');
  frame.src = FRAME_ADDRESS;
  document.body.appendChild(frame);
  const fromFrame = await bounded(new Promise((resolve) => addEventListener('message', (e) => resolve(e.data))), 20000);
  const greeting = await settle(shell.invoke('greet', {name: 'top'}));
  report({relaxed, throughChild, child, domain: document.domain, fromFrame, greeting});
""")
DOMAIN_FRAME = """<!doctype html><script>
const tries = {};
try { document.domain = '127.0.0.1'; tries.relaxed = 'set'; } catch (e) { tries.relaxed = e.name; }
try {
  parent.__SHELL_INTERNALS__.invoke('greet', {name: 'frame'}).then(
    (v) => parent.postMessage({...tries, answered: v}, '*'),
    (e) => parent.postMessage({...tries, answered: String(e)}, '*'));
} catch (e) { tries.parent = e.name; parent.postMessage(tries, '*'); }
</script>"""

# 100,000 calls made at once, none awaited before the last is made: each settles with its own
# greeting, which only unique callback ids guarantee.
MANY_CALLS = 100000
MANY_CALLS_PAGE = page(f"""
  const calls = [];
  for (let i = 0; i < {MANY_CALLS}; i++) calls.push(shell.invoke('greet', {{name: 'm' + i}}));
  const wrong = [];
  let settled = 0;
  await Promise.all(calls.map((call, i) => bounded(settle(call), 600000).then((outcome) => {{
    settled++;
    if (!outcome.ok || outcome.ok !== `Hello, m${{i}}! You've been greeted from C++!`)
      wrong.push([i, outcome]);
  }})));
  report({{settled, wrong: wrong.slice(0, 10), wrongCount: wrong.length}});
""")

# Six image reads of a FIFO nobody writes to, then a command for the same workers.
FIFO_PAGE = page("""
  const fifo = FIFO_PATH;
  const reads = [];
  for (let i = 0; i < 6; i++) reads.push(bounded(settle(shell.invoke('plugin:image|from_path', {path: fifo})), 10000));
  const refused = await Promise.all(reads);
  const made = await bounded(settle(shell.invoke('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1})), 10000);
  report({refused, made: typeof made.ok});
""")


def jpeg_claiming(width, height):
    """A JPEG of a few hundred bytes whose header claims `width` x `height` pixels."""
    turbo = ctypes.CDLL("libturbojpeg.so.0")
    turbo.tjInitCompress.restype = ctypes.c_void_p
    handle = ctypes.c_void_p(turbo.tjInitCompress())
    pixels = (ctypes.c_ubyte * (8 * 8 * 3))()
    out, size = ctypes.POINTER(ctypes.c_ubyte)(), ctypes.c_ulong(0)
    # tjCompress2(handle, pixels, width, pitch, height, TJPF_RGB, &out, &size, TJSAMP_444,
    # quality, flags)
    assert turbo.tjCompress2(handle, pixels, 8, 0, 8, 0, ctypes.byref(out), ctypes.byref(size),
                             0, 50, 0) == 0
    data = bytearray(out[:size.value])
    turbo.tjFree(out)
    turbo.tjDestroy(handle)
    frame = data.index(b"\xff\xc0")
    data[frame + 5:frame + 9] = struct.pack(">HH", height, width)
    return bytes(data)


# Twenty decodes of a tiny JPEG that claims 8192x4096 pixels (128 MiB each), none closed.
JPEG_CALLS = 20
JPEG_PAGE = page(f"""
  const bytes = JPEG_BYTES;
  const outcomes = [];
  for (let i = 0; i < {JPEG_CALLS}; i++)
    outcomes.push(await bounded(settle(shell.invoke('plugin:image|from_bytes', {{bytes}})), 30000));
  report({{held: outcomes.filter((o) => typeof o.ok === 'number').length,
          refusals: [...new Set(outcomes.filter((o) => o.err).map((o) => o.err))],
          last: outcomes[outcomes.length - 1]}});
""")

# Menu items whose icon is that JPEG, with a greeting asked for while their icons decode; the
# order records the greeting and the icons made.
ICON_CALLS = 5
MENU_ICON_PAGE = page(f"""
  const icon = JPEG_BYTES;
  const order = [];
  const items = [];
  for (let i = 0; i < {ICON_CALLS}; i++)
    items.push(bounded(settle(shell.invoke('plugin:menu|new', {{kind: 'Icon', options: {{text: `i${{i}}`, icon}}}})), 60000)
      .then((outcome) => (outcome.ok && order.push('icon'), outcome)));
  const greeting = await bounded(settle(shell.invoke('greet', {{name: 'meanwhile'}})), 10000);
  order.push('greet');
  const outcomes = await Promise.all(items);
  report({{greeting, first: order[0], made: outcomes.filter((o) => Array.isArray(o.ok)).length,
          refusals: [...new Set(outcomes.filter((o) => o.err).map((o) => o.err))]}});
""")

# Opener targets with a control character in them: the scope admits every http address, but
# the desktop would launch something other than what was checked.
CONTROL_TARGETS = ["http://x/\u0000--foo", "https://example.com/\n--new-window", "https://example.com/\u001b[2J",
                   "https://example.com/\u007f", "https://example.com/\u0085--x", "https://example.com/\u009b[2J"]
CONTROL_TARGETS_PAGE = page(f"""
  const outcomes = [];
  for (const url of {json.dumps(CONTROL_TARGETS)})
    outcomes.push(await bounded(settle(shell.invoke('plugin:opener|open_url', {{url}})), 10000));
  report({{outcomes}});
""")

def rss_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


class Hostile(DisplayTestCase):
    def run_page(self, pages, headers=None):
        front = FrontEnd(pages, headers=headers or {}).__enter__()
        self.addCleanup(front.__exit__, None, None, None)
        app = self.launch(executable=TEST_APP)
        return front, app

    def test_the_invoke_key_never_reaches_page_code(self):
        greeting = {"ok": "Hello, Mira! You've been greeted from C++!"}
        # Over the endpoint, and over the message channel where the page forbids the endpoint.
        for name, headers in [("endpoint", {}),
                              ("channel", {"/": {"Content-Security-Policy": "connect-src 'self'"}})]:
            with self.subTest(transport=name), FrontEnd({"/": KEY_HUNT_PAGE}, headers=headers) as front:
                app = self.launch(executable=TEST_APP)
                result = front.report()
                self.assertNotIn("crash", result)
                self.assertEqual(result["warm"], {"ok": "Hello, warm! You've been greeted from C++!"})
                self.assertEqual(result["results"][0], greeting)
                self.assertEqual(result["results"][1], {"ok": "Hello, Opts! You've been greeted from C++!"})
                self.assertEqual(result["results"][3], {"ok": "Hello, Map! You've been greeted from C++!"})
                self.assertEqual(result["endpointAllowed"], name == "endpoint")
                self.assertEqual(result["last"], {"ok": "Hello, last! You've been greeted from C++!"})
                self.assertGreater(result["tried"], 0)
                self.assertEqual(result["worked"], [], "a string the page saw was the key")
                self.assertEqual(result["mentions"], [], "the page saw text that carries the key")
                self.assertEqual(result["webkit"], "undefined", "the message handler is the bridge's alone")
                self.assertIsNone(app.process.poll())
                app.cleanup()

    def test_unreadable_bodies_are_answered_and_the_process_lives(self):
        front, app = self.run_page({"/": BODIES_PAGE})
        result = front.report()
        self.assertNotIn("crash", result)
        for kind, answer in result["answers"].items():
            self.assertEqual(answer, "500 invoke key mismatch", kind)
        self.assertEqual(result["greeting"], {"ok": "Hello, still here! You've been greeted from C++!"})
        self.assertIsNone(app.process.poll(), "the application must still run")

    def test_a_frame_of_another_origin_cannot_post_or_reach_the_bridge(self):
        front, app = self.run_page({"/": FRAME_PAGE, "/frame": FRAME})
        result = front.report()
        self.assertNotIn("crash", result)
        tries = result["fromFrame"]
        self.assertEqual(tries, {"webkit": "undefined", "ipc": "undefined", "internals": "undefined",
                                 "parent": "SecurityError", "dispatch": "SecurityError",
                                 "posted": "TypeError"})
        self.assertEqual(result["greeting"], {"ok": "Hello, top! You've been greeted from C++!"})
        app.stop()
        self.assertNotIn("frame", app.stderr)

    def test_oversized_and_malformed_messages_get_short_errors(self):
        front, app = self.run_page({"/": OVERSIZED_PAGE})
        result = front.report(timeout=90)
        self.assertNotIn("crash", result)
        self.assertEqual(len(result["errors"]), 2, result["errors"])
        self.assertTrue(all(length < 1024 for length in result["lengths"]), result["lengths"])
        # The malformed text is parsed on a worker and the oversized message is refused at once,
        # so the two errors may come in either order.
        errors = result["errors"]
        self.assertTrue(any("syntax error" in text for text in errors), errors)
        limit = f"the message is larger than the limit of {64 * 1024 * 1024} bytes"
        self.assertTrue(any(limit in text for text in errors), errors)
        self.assertEqual(result["bigEcho"], 3 * 1024 * 1024)

    def test_odd_addresses_and_headers_are_refused_by_the_endpoint(self):
        front, app = self.run_page({"/": ADDRESS_PAGE})
        result = front.report(timeout=120)
        self.assertNotIn("crash", result)
        mismatch = "500 invoke key mismatch"
        # Whatever the host, user, port or path, the scheme's requests reach the endpoint, which
        # refuses a guessed key.
        addresses = result["addresses"]
        self.assertEqual(addresses, {url: mismatch for url in addresses})
        self.assertEqual(len(addresses), 10)
        self.assertEqual(result["headers"], {
            "duplicatedCallback": "500 Shell callback header value must be a numeric string",
            "duplicatedKey": mismatch,
            "oversizedCallback": "500 Shell callback header value must be a numeric string",
            "oversizedOther": mismatch,
            "negativeError": "500 Shell error header value must be a numeric string",
            "charset": "500 content type application/json; charset=utf-8 is not implemented",
            "unparsableType": "500 unknown content type",
            "noKey": "500 missing Shell-Invoke-Key header",
            "controlInCallback": "500 Shell callback header value must be a string",
            # Refused by the engine before any request is made.
            "nulInValue": "failed: TypeError",
            "credentials": "failed: TypeError",
            "get": "405 only POST and OPTIONS are allowed",
        })
        self.assertEqual(result["greeting"], {"ok": "Hello, still here! You've been greeted from C++!"})
        self.assertIsNone(app.process.poll())
        # Only the guessed keys are logged, each as a short quoted prefix.
        answers = list(addresses.values()) + list(result["headers"].values())
        # Each line was written before its answer; the reader may still be behind.
        self.wait_until(lambda: len(own_diagnostics(app.stderr)) >= answers.count(mismatch),
                        message=f"fewer than {answers.count(mismatch)} lines: {app.stderr}")
        logged = own_diagnostics(app.stderr)
        self.assertEqual(len(logged), answers.count(mismatch), logged)
        for line in logged:
            self.assertRegex(line, r'^invoke key mismatch for a bridge request; received value: "guess')

    def test_encoding_tricks_never_reach_a_refused_command(self):
        for name, headers in [("endpoint", {}),
                              ("channel", {"/": {"Content-Security-Policy": "connect-src 'self'"}})]:
            with self.subTest(transport=name), FrontEnd({"/": TRICKS_PAGE}, headers=headers) as front:
                app = self.launch(executable=TEST_APP)
                result = front.report(timeout=120)
                self.assertNotIn("crash", result)
                outcomes = result["outcomes"]
                self.assertEqual(sorted(outcomes), sorted(TRICKS))
                for command, outcome in outcomes.items():
                    self.assertIn("err", outcome, command)
                    self.assertRegex(outcome["err"], r"not allowed by ACL$|not found$", command)
                for command in ["plugin:window|close", "plugin:window|destroy"]:
                    self.assertEqual(outcomes[command], {"err": f"Command {command} not allowed by ACL"})
                # The window is still there and answers.
                self.assertEqual(result["greeting"], {"ok": "Hello, still here! You've been greeted from C++!"})
                self.assertIsNone(app.process.poll())
                self.assertEqual(own_diagnostics(app.stderr), [])
                app.cleanup()

    def test_popups_are_never_opened(self):
        # Both origins are served here: OTHER_ORIGIN is this server under another host name.
        front, app = self.run_page({"/": POPUP_PAGE, "/popup": POPUP})
        result = front.report()
        self.assertNotIn("crash", result)
        self.assertEqual(result["opened"], [True, True, True], "window.open made a page")
        self.assertEqual(result["greeting"], {"ok": "Hello, opener! You've been greeted from C++!"})
        self.assertNotIn("/popup", front.requests)
        self.assertIsNone(app.process.poll())

    def test_a_flood_of_honest_calls_is_answered_exactly_and_memory_comes_back(self):
        front, app = self.run_page({"/": HONEST_FLOOD_PAGE})
        warm = front.report(timeout=120)
        self.assertNotIn("crash", warm)
        self.assertEqual(warm["warm"], {"greeted": 1800, "refused": 200, "wrong": []})
        before = rss_kib(app.process.pid)
        front.pages["/go"] = "go"
        done = front.report(timeout=280)
        after = rss_kib(app.process.pid)
        print(f"UI process RSS: {before // 1024} MiB before, {after // 1024} MiB after 20,000 "
              "honest calls", flush=True)
        self.assertEqual(done["done"], {"greeted": 18000, "refused": 2000, "wrong": []})
        if "ASAN_OPTIONS" not in os.environ:
            self.assertLess(after - before, 40 * 1024, "resident memory grew")
        # Honest and refused calls log nothing, so nothing that carries the key either.
        self.assertEqual(own_diagnostics(app.stderr), [])
        self.assertIsNone(app.process.poll())

    def test_replies_a_document_never_fetched_go_with_it(self):
        # The message channel carries the calls: the page's policy forbids the endpoint.
        front, app = self.run_page({"/": UNFETCHED_PAGE},
                                   headers={"/": {"Content-Security-Policy": "connect-src 'self'"}})
        reports = []
        for _ in range(LOADS):
            reports.append(front.report(timeout=60))
            self.assertNotIn("crash", reports[-1])
            if len(reports) == 3:
                warm = rss_kib(app.process.pid)
        after = rss_kib(app.process.pid)
        print(f"UI process RSS: {warm // 1024} MiB after 3 loads, {after // 1024} MiB after "
              f"{LOADS} loads of 8 unfetched 1 MiB channel messages", flush=True)
        self.assertEqual([r["loads"] for r in reports], list(range(1, LOADS + 1)))
        self.assertEqual({r["refused"] for r in reports}, {8}, "every fetch was refused in the page")
        self.assertEqual([r["waiting"] for r in reports], [0] * LOADS,
                         "bodies of earlier documents were still queued")
        if "ASAN_OPTIONS" not in os.environ:
            self.assertLess(after - warm, 48 * 1024, "resident memory grew")
        self.assertIsNone(app.process.poll())

    def test_a_flood_of_wrong_keys_is_answered_and_leaves_memory_where_it_was(self):
        front, app = self.run_page({"/": FLOOD_PAGE})
        warm = front.report(timeout=120)
        self.assertNotIn("crash", warm)
        self.assertEqual(warm["long"], 500)
        self.assertEqual(warm["warmup"], [500])
        before = rss_kib(app.process.pid)
        front.pages["/go"] = "go"
        done = front.report(timeout=240)
        after = rss_kib(app.process.pid)
        print(f"UI process RSS: {before // 1024} MiB before, {after // 1024} MiB after 40,000 "
              "wrong-key requests", flush=True)
        self.assertEqual(done["statuses"], [500])
        self.assertEqual(done["greeting"], {"ok": "Hello, after! You've been greeted from C++!"})
        # Under AddressSanitizer freed memory waits in its quarantine, so resident memory says
        # nothing about leaks there (LeakSanitizer checks those when the process ends).
        if "ASAN_OPTIONS" not in os.environ:
            self.assertLess(after - before, 40 * 1024, "resident memory grew")
        # The 100,000-byte key is logged as a short quoted prefix with its length.
        long_lines = [l for l in own_diagnostics(app.stderr) if "LLLL" in l]
        self.assertEqual(len(long_lines), 1, long_lines)
        self.assertLess(len(long_lines[0]), 200)
        self.assertIn("of 100000 bytes", long_lines[0])


    def test_replies_never_reach_a_document_that_came_after_the_one_that_asked(self):
        # Over the endpoint, and over the message channel where the front end forbids the endpoint.
        for name, headers in [("endpoint", {}),
                              ("channel", {"/": {"Content-Security-Policy": "connect-src 'self'"}})]:
            with self.subTest(transport=name), \
                    FrontEnd({"/": BUSY_PAGE, "/foreign": FOREIGN}, headers=headers) as front:
                app = self.launch(executable=TEST_APP)
                # Each run reports twice: the front end as it follows the link, with the calls
                # it has on their way, then the foreign page.
                both = [front.report(timeout=120) for _ in range(2 * RUNS)]
                busy = [r for r in both if "inFlight" in r]
                reports = [r for r in both if "inFlight" not in r]
                self.assertEqual([r["run"] for r in busy], list(range(RUNS)))
                self.assertTrue(all(r["inFlight"] > 0 for r in busy),
                                f"no call was on its way at the click: {busy}")
                self.assertEqual([r["run"] for r in reports], list(range(RUNS)))
                self.assertEqual([r["seen"] for r in reports], [[]] * RUNS,
                                 "the foreign page received a reply")
                self.assertEqual({r["own"] for r in reports},
                                 {"Command plugin:path|resolve_directory not allowed by ACL"})
                self.assertIsNone(app.process.poll())
                app.cleanup()

    def test_document_domain_lends_no_frame_the_front_ends_rights(self):
        with FrontEnd({"/frame": DOMAIN_FRAME}, port=0) as other:
            frame = f"http://127.0.0.1:{other.server.server_address[1]}/frame"
            front, app = self.run_page({"/": DOMAIN_PAGE.replace("FRAME_ADDRESS", repr(frame))})
            result = front.report()
        self.assertNotIn("crash", result)
        # Every frame's setter refuses: the top document's, a same-origin child's, whether used
        # on its own document or on the top one, and the other port's frame's.
        self.assertEqual((result["relaxed"], result["throughChild"], result["child"]),
                         ("SecurityError",) * 3)
        self.assertEqual(result["domain"], "127.0.0.1")
        self.assertEqual(result["fromFrame"], {"relaxed": "SecurityError", "parent": "SecurityError"})
        self.assertEqual(result["greeting"], {"ok": "Hello, top! You've been greeted from C++!"})

    def test_a_hundred_thousand_calls_at_once_each_settle_with_their_own_answer(self):
        front, app = self.run_page({"/": MANY_CALLS_PAGE})
        result = front.report(timeout=600)
        self.assertNotIn("crash", result)
        self.assertEqual(result["settled"], MANY_CALLS)
        self.assertEqual((result["wrongCount"], result["wrong"]), (0, []))


    def test_an_image_path_that_is_no_regular_file_is_refused_at_once(self):
        folder = tempfile.mkdtemp(prefix="velmora-fifo-")
        self.addCleanup(shutil.rmtree, folder)
        fifo = os.path.join(folder, "never-written")
        os.mkfifo(fifo)
        front, app = self.run_page({"/": FIFO_PAGE.replace("FIFO_PATH", json.dumps(fifo))})
        result = front.report()
        self.assertNotIn("crash", result)
        self.assertEqual(result["refused"],
                         [{"err": f"the image file {fifo} is not a regular file"}] * 6)
        self.assertEqual(result["made"], "number", "a worker command after them was not answered")


    def test_images_a_document_holds_are_bounded_together(self):
        jpeg = jpeg_claiming(8192, 4096)
        front, app = self.run_page({"/": JPEG_PAGE.replace("JPEG_BYTES", json.dumps(list(jpeg)))})
        before = rss_kib(app.process.pid)
        result = front.report(timeout=240)
        after = rss_kib(app.process.pid)
        print(f"UI process RSS: {before // 1024} MiB before, {after // 1024} MiB after "
              f"{JPEG_CALLS} decodes of a {len(jpeg)}-byte JPEG claiming 8192x4096", flush=True)
        self.assertNotIn("crash", result)
        limit = "the resources of this document would hold more than the limit of 512 MiB; close some first"
        self.assertEqual(result["held"], 4, "four images of 128 MiB fill the bound")
        self.assertEqual(result["refusals"], [limit])
        self.assertEqual(result["last"], {"err": limit})
        # Measured from the launch, so the web view's own start counts too; unbounded, the
        # twenty decodes alone would hold 2.5 GiB.
        if "ASAN_OPTIONS" not in os.environ:
            self.assertLess(after - before, 768 * 1024, "resident memory grew past the bound")


    def test_menu_icons_decode_off_the_loop_within_the_documents_bound(self):
        jpeg = jpeg_claiming(8192, 4096)
        front, app = self.run_page({"/": MENU_ICON_PAGE.replace("JPEG_BYTES", json.dumps(list(jpeg)))})
        result = front.report(timeout=240)
        self.assertNotIn("crash", result)
        # Each decode takes hundreds of milliseconds; a greeting that waited for one came after
        # an icon. (A refusal of the bound may come sooner, and does not count.)
        self.assertEqual(result["greeting"], {"ok": "Hello, meanwhile! You've been greeted from C++!"})
        self.assertEqual(result["first"], "greet", "the greeting waited for an icon's decode")
        self.assertEqual(result["made"], 4, "four icons of 128 MiB fill the bound")
        self.assertEqual(result["refusals"], [
            "the resources of this document would hold more than the limit of 512 MiB; close some first"])


    def test_opener_targets_with_control_characters_are_refused(self):
        front, app = self.run_page({"/": CONTROL_TARGETS_PAGE})
        result = front.report()
        self.assertNotIn("crash", result)
        self.assertEqual(result["outcomes"],
                         [{"err": f"Not allowed to open url {url}"} for url in CONTROL_TARGETS])


if __name__ == "__main__":
    unittest.main()
