#!/usr/bin/env python3
"""Bridge benchmark: page-to-native round trips and echo throughput of the app's two bridge
transports against their bare floors.

Eight programs run side by side in one private Xvfb: the bridge test app on a page that uses its
endpoint, a second instance on a page whose content security policy blocks the endpoint (so the
page falls back to the message channel), and floor_scheme six times: once on a page that
fetches from its "floor" scheme, which echoes POST bodies with nothing else in the way (the
endpoint's floor), once on a page that posts to its "floor" message handler, answered by one
evaluated script (the message channel's floor), and four times on pages whose calls go through
a script world of its own, by an event each way (small calls only): to the same echo (the
two-world floor: what any design pays that keeps the invoke key out of the page's world), to the
same echo with the endpoint's request headers (the header floor), and to a message handler of
that world, answered by one script evaluated there (the two-world message floor) or through the
engine's reply channel, as the bridge answers (the two-world reply floor). With
--baseline-app, a second build of the bridge test app runs both transports in the same rounds,
for a before-and-after comparison on one machine load. Each page waits for work from the server
that served it, measures in the web view itself (performance.now() is precise because the pages
are cross-origin isolated) and posts its figure back. The script hands out one measurement at a
time, so only one program is busy at any moment, and it rotates the order from round to round:
all see the same machine load. Every round starts the programs afresh, because one instance of a
program can run faster or slower than the next for the whole of its life. The goals are judged
on ratios of medians from the same run.

Usage: bridge_roundtrip.py <bridge_test_app> <floor_scheme> [--rounds N]
                           [--baseline-app <bridge_test_app>] [--json <file>]
"""

import http.server
import json
import os
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from world_floor import CROSS_WORLDS_JS  # noqa: E402
from startup import (Bench, Xvfb, dump_stacks, fresh_environment, log_tail,  # noqa: E402
                     on_sigterm, program_args, stop_program)

HOST = "127.0.0.1"
# The port compiled into the app under test (VELMORA_FRONTEND_PORT, as for the end-to-end tests).
PORT = int(os.environ.get("VELMORA_FRONTEND_PORT", "47800"))
# The app loads "/", the address compiled into it; the floors load the pages named here.
FLOOR_URLS = {"floor": f"http://{HOST}:{PORT}/floor",
              "postfloor": f"http://{HOST}:{PORT}/postfloor",
              "worldfloor": f"http://{HOST}:{PORT}/worldfloor",
              "headerfloor": f"http://{HOST}:{PORT}/headerfloor",
              "worldpostfloor": f"http://{HOST}:{PORT}/worldpostfloor",
              "worldreplyfloor": f"http://{HOST}:{PORT}/worldreplyfloor"}

READY_TIMEOUT_S = 60.0
TASK_TIMEOUT_S = 90.0
TASK_POLL_S = 10.0
BIND_RETRY_S = 60.0

IN_FLIGHT = 64

# The work of one measurement; each round measures every figure once in every program.
PARAMS = {
    "sequentialCalls": 1000,
    "inFlightCalls": 3000,
    "inFlight": IN_FLIGHT,
    "warmupCalls": 50,
    "rawBytes": 8 * 1024 * 1024,
    "jsonBytes": 1024 * 1024,
    "echoRepeats": 3,
    "downloadBytes": 1024 * 1024,
    "downloadRepeats": 8,
    "stepTimeoutMs": 60_000,
}

# Each app run is compared with the floor of its transport.
FLOOR_OF = {"endpoint": "floor", "postmessage": "postfloor",
            "old endpoint": "floor", "old postmessage": "postfloor"}

# (figure key, title, runs that measure it, least ratio app/floor)
FIGURES = [
    ("sequential", "round trips, sequential (calls/s)",
     ("endpoint", "postmessage", "floor", "postfloor", "worldfloor", "headerfloor",
      "worldpostfloor", "worldreplyfloor"), 0.9),
    ("inFlight", f"round trips, {IN_FLIGHT} in flight (calls/s)",
     ("endpoint", "postmessage", "floor", "postfloor", "worldfloor", "headerfloor",
      "worldpostfloor", "worldreplyfloor"), 0.9),
    ("raw", "echo 8 MiB raw (MiB/s)", ("endpoint", "floor"), 0.95),
    ("json", "echo 1 MiB JSON (MiB/s)", ("endpoint", "postmessage", "floor", "postfloor"), 0.85),
    # Not the bridge's: how fast each bare transport brings a large reply to a small request.
    # Page channels fetch their large messages over the endpoint (the channel-data queue), and
    # the events benchmark judges them against evaluated scripts: this is the ceiling of that.
    ("download", "1 MiB reply to a small call (MiB/s)", ("floor", "postfloor"), None),
]
# Latency of one call, from the round-trip figures: (figure, percentile, most ratio app/floor).
LATENCIES = [("sequential", "p50", None), ("sequential", "p99", 1.2),
             ("inFlight", "p50", None), ("inFlight", "p99", 1.2)]
RUNS = ("endpoint", "postmessage", "floor", "postfloor", "worldfloor", "headerfloor",
        "worldpostfloor", "worldreplyfloor")
# Floors that each add one more of the app's costs to a plain floor: the floor, its name, the
# plain floor and its name, and the app runs judged against it.
ATTRIBUTING_FLOORS = [
    ("headerfloor", "header floor", "worldfloor", "two-world floor", ("endpoint", "old endpoint")),
    ("worldpostfloor", "two-world message floor", "postfloor", "message floor",
     ("postmessage", "old postmessage")),
    ("worldreplyfloor", "two-world reply floor", "postfloor", "message floor",
     ("postmessage", "old postmessage")),
]
BASELINE_RUNS = ("old endpoint", "old postmessage")

PAGE_SCRIPT = r"""
const MODE = __MODE__;
const INSTANCE = __INSTANCE__;
const P = __PARAMS__;
const GREETING = "Hello, Mira! You've been greeted from C++!";
const MIB = 1024 * 1024;

function report(value) {
  return fetch('/report?mode=' + MODE, {method: 'POST',
                                         body: JSON.stringify({instance: INSTANCE, ...value})});
}
const warnings = [];
const warn = console.warn.bind(console);
console.warn = (...args) => { warnings.push(args.map(String).join(' ')); warn(...args); };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
function bounded(what, promise) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(what + ' timed out')), P.stepTimeoutMs);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Calls per second of `call`, `count` times, with `width` calls in flight at any moment, and
// the 50th and 99th percentiles of one call's time in milliseconds.
async function rate(what, call, count, width) {
  let started = 0;
  const times = [];
  async function lane() {
    while (started < count) {
      started++;
      const start = performance.now();
      await call();
      times.push(performance.now() - start);
    }
  }
  const begin = performance.now();
  await bounded(what, Promise.all(Array.from({length: width}, lane)));
  const value = count / ((performance.now() - begin) / 1000);
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(times.length * q))];
  return {value, p50: at(0.5), p99: at(0.99)};
}

// MiB/s of echoing `size` bytes a few times in a row.
async function throughput(what, echo, size, repeats = P.echoRepeats) {
  const begin = performance.now();
  for (let i = 0; i < repeats; i++) await bounded(what, echo());
  return {value: (size * repeats / MIB) / ((performance.now() - begin) / 1000)};
}

function rawBody() {
  const bytes = new Uint8Array(P.rawBytes);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7 + (i >> 11)) & 255;
  return bytes;
}

function checkRaw(sent, reply, full) {
  if (!(reply instanceof ArrayBuffer)) throw new Error('raw echo: not an ArrayBuffer');
  if (reply.byteLength !== sent.length)
    throw new Error('raw echo: ' + reply.byteLength + ' bytes back');
  if (!full) return;
  const got = new Uint8Array(reply);
  for (let i = 0; i < got.length; i++)
    if (got[i] !== sent[i]) throw new Error('raw echo: byte ' + i + ' differs');
}

// An object of records whose JSON text is about `size` bytes.
function jsonBody(size) {
  const records = [];
  let length = 14;
  for (let i = 0; length < size; i++) {
    const record = {id: i, name: 'record ' + i, tags: ['alpha', 'beta'], score: i * 0.25,
                    active: i % 3 === 0, note: null};
    records.push(record);
    length += JSON.stringify(record).length + 1;
  }
  return {records};
}

function checkJson(sent, reply, full) {
  if (!reply || !Array.isArray(reply.records) || reply.records.length !== sent.records.length)
    throw new Error('JSON echo: wrong reply');
  if (!full) return;
  // Member order may change on the way (the native side keeps members sorted by name).
  const canonical = (record) => JSON.stringify(record, Object.keys(record).sort());
  for (let i = 0; i < sent.records.length; i++)
    if (canonical(reply.records[i]) !== canonical(sent.records[i]))
      throw new Error('JSON echo: record ' + i + ' differs');
}

function floorPost(path, type, body) {
  return fetch('floor://localhost/' + path,
               {method: 'POST', headers: {'Content-Type': type}, body});
}

// The message channel's floor: JSON text posted to the floor's handler, whose answer is the
// same text evaluated as the argument of window.__floorReply. The identifier pairs the answer
// with its call when many are in flight.
__CROSS_WORLDS__
const posted = new Map();
let nextPost = 1;
window.__floorReply = (message) => {
  const resolve = posted.get(message.id);
  posted.delete(message.id);
  resolve(message.body);
};
function askFloor(handler, fields) {
  return new Promise((resolve) => {
    const id = nextPost++;
    posted.set(id, resolve);
    window.webkit.messageHandlers[handler].postMessage(JSON.stringify({id, ...fields}));
  });
}
const floorMessage = (body) => askFloor('floor', {body});
const floorSized = (size) => askFloor('floorsized', {size});
function checkDownload(reply) {
  if (typeof reply !== 'string' || reply.length !== P.downloadBytes - 2)
    throw new Error('download: wrong reply');
}

// The floors whose calls go through floor_scheme's own world, and the event each call takes.
const WORLD_CALLS = {worldfloor: '__FLOOR_CALL__', headerfloor: '__FLOOR_HEADER_CALL__',
                     worldpostfloor: '__FLOOR_POST__', worldreplyfloor: '__FLOOR_REPLY_POST__'};

// The calls each page measures, and a first check of each.
async function prepare() {
  const calls = {};
  if (MODE === 'postfloor') {
    calls.greet = async () => {
      const reply = await floorMessage({name: 'Mira'});
      if (reply.name !== 'Mira') throw new Error('floor echo: wrong reply');
    };
    const json = jsonBody(P.jsonBytes);
    calls.json = async (full) => checkJson(json, await floorMessage(json), full);
    calls.download = async () => checkDownload(await floorSized(P.downloadBytes));
  } else if (MODE in WORLD_CALLS) {
    // A floor reached through a script world of its own (see floor_scheme).
    calls.greet = async () => {
      const reply = await crossWorlds({name: 'Mira'}, WORLD_CALLS[MODE]);
      if (reply.name !== 'Mira') throw new Error(MODE + ' echo: wrong reply');
    };
  } else if (MODE === 'floor') {
    calls.greet = async () => {
      const reply = await (await floorPost('greet', 'application/json',
                                           JSON.stringify({name: 'Mira'}))).json();
      if (reply.name !== 'Mira') throw new Error('floor echo: wrong reply');
    };
    const raw = rawBody();
    calls.raw = async (full) => checkRaw(
        raw, await (await floorPost('echo', 'application/octet-stream', raw)).arrayBuffer(), full);
    const json = jsonBody(P.jsonBytes);
    calls.json = async (full) => checkJson(
        json, await (await floorPost('echo', 'application/json', JSON.stringify(json))).json(),
        full);
    calls.download = async () => checkDownload(
        await (await fetch('floor://localhost/sized/' + P.downloadBytes)).json());
  } else {
    const shell = window.__SHELL_INTERNALS__;
    if (!shell) throw new Error('no bridge in this page');
    calls.greet = async () => {
      const reply = await shell.invoke('greet', {name: 'Mira'});
      if (reply !== GREETING) throw new Error('greet: wrong reply ' + JSON.stringify(reply));
    };
    if (MODE.endsWith('endpoint')) {
      const raw = rawBody();
      calls.raw = async (full) => checkRaw(raw, await shell.invoke('echo', raw), full);
    }
    const json = jsonBody(P.jsonBytes);
    calls.json = async (full) => checkJson(json, await shell.invoke('echo', json), full);
  }
  // The first call shows which transport the rest of the document uses.
  await bounded('first call', calls.greet());
  const ready = {isolated: self.crossOriginIsolated === true, warningsAfterFirst: warnings.length};
  if (calls.raw) await bounded('raw echo check', calls.raw(true));
  if (calls.json) await bounded('JSON echo check', calls.json(true));
  if (calls.download) await bounded('download check', calls.download());
  return {calls, ready};
}

async function measure(calls, kind) {
  if (kind === 'status') return {warnings: warnings.length};
  if (kind === 'sequential' || kind === 'inFlight') {
    await rate('warm-up', calls.greet, P.warmupCalls, 1);
    return kind === 'sequential'
        ? rate('sequential calls', calls.greet, P.sequentialCalls, 1)
        : rate('calls in flight', calls.greet, P.inFlightCalls, P.inFlight);
  }
  if (kind === 'raw') return throughput('raw echo', () => calls.raw(false), P.rawBytes);
  if (kind === 'json') return throughput('JSON echo', () => calls.json(false), P.jsonBytes);
  if (kind === 'download') {
    return throughput('download', calls.download, P.downloadBytes, P.downloadRepeats);
  }
  throw new Error('unknown measurement ' + kind);
}

const failure = (e) => String(e) + (e && e.stack ? '\n' + e.stack : '');

addEventListener('load', async () => {
  // Let the engine finish its own start-up work first.
  await sleep(300);
  let calls;
  try {
    const prepared = await prepare();
    calls = prepared.calls;
    await report({kind: 'ready', value: prepared.ready});
  } catch (e) {
    report({kind: 'ready', failure: failure(e)});
    return;
  }
  while (true) {
    let task;
    try {
      task = await (await fetch('/task?instance=' + INSTANCE, {cache: 'no-store'})).json();
    } catch (e) {
      return;  // the server has gone
    }
    if (task.kind === 'wait') continue;
    try {
      await report({kind: task.kind, value: await measure(calls, task.kind)});
    } catch (e) {
      await report({kind: task.kind, failure: failure(e)});
    }
  }
});
"""


def page(mode, instance):
    script = (PAGE_SCRIPT.replace("__MODE__", json.dumps(mode))
              .replace("__INSTANCE__", str(instance))
              .replace("__PARAMS__", json.dumps(PARAMS))
              .replace("__CROSS_WORLDS__", CROSS_WORLDS_JS))
    return (f"<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
            f"<title>bridge bench: {mode}</title><script>{script}</script></head>"
            f"<body>bridge bench: {mode}</body></html>").encode()


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A page that goes away mid-request is normal here; its program is being stopped.
        pass


class FrontEnd:
    """Serves the pages, hands each page its next task and collects its reports. "/" is what
    the app loads, so it serves the page of whichever app instance starts next. Every page
    served is numbered and asks for tasks by its number, so a request still pending from a
    program that has been stopped can never take a task meant for its successor."""

    def __init__(self):
        self.app_mode = RUNS[0]
        self._lock = threading.Lock()
        self._served = 0
        self._tasks = {}
        self._reports = {mode: queue.Queue() for mode in RUNS + BASELINE_RUNS}
        self.server = None

    def _new_page(self, mode):
        with self._lock:
            self._served += 1
            self._tasks[self._served] = queue.Queue()
            return page(mode, self._served)

    def _task_queue(self, instance):
        with self._lock:
            return self._tasks.get(instance)

    def give(self, instance, kind):
        self._task_queue(instance).put(kind)

    def result(self, mode, timeout):
        """The next report of `mode`'s page, or None after `timeout` seconds."""
        try:
            return self._reports[mode].get(timeout=timeout)
        except queue.Empty:
            return None

    def start(self):
        front = self

        class Handler(http.server.BaseHTTPRequestHandler):
            # A stalled connection must not hold a server thread for ever.
            timeout = 30

            def _send(self, status, body=b"", headers=()):
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if body and self.command != "HEAD":
                    self.wfile.write(body)

            def _target(self):
                url = urllib.parse.urlsplit(self.path)
                query = urllib.parse.parse_qs(url.query)
                return url.path, query.get("mode", [""])[0], query.get("instance", [""])[0]

            def do_GET(self):
                path, _, instance = self._target()
                if path == "/task":
                    tasks = front._task_queue(int(instance)) if instance.isdigit() else None
                    if tasks is None:
                        self._send(404)
                        return
                    try:
                        kind = tasks.get(timeout=TASK_POLL_S)
                    except queue.Empty:
                        kind = "wait"
                    self._send(200, json.dumps({"kind": kind}).encode(),
                               [("Content-Type", "application/json")])
                    return
                mode = front.app_mode if path == "/" else \
                    {f"/{name}": name for name in FLOOR_URLS}.get(path)
                if mode is None:
                    self._send(404)
                    return
                headers = [("Content-Type", "text/html; charset=utf-8"),
                           # Cross-origin isolation gives performance.now() its full precision.
                           ("Cross-Origin-Opener-Policy", "same-origin"),
                           ("Cross-Origin-Embedder-Policy", "require-corp")]
                if mode.endswith("postmessage"):
                    # Forbids the ipc: scheme, so the page falls back to the message channel.
                    headers.append(("Content-Security-Policy", "connect-src 'self'"))
                self._send(200, front._new_page(mode), headers)

            do_HEAD = do_GET

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(min(length, 1 << 20))
                self._send(204)
                path, mode, _ = self._target()
                if path == "/report" and mode in front._reports:
                    try:
                        front._reports[mode].put(json.loads(data))
                    except ValueError:
                        front._reports[mode].put({"failure": "unreadable report"})

            def log_message(self, format, *args):
                pass

        deadline = time.monotonic() + BIND_RETRY_S
        while True:
            try:
                self.server = QuietServer((HOST, PORT), Handler)
                break
            except OSError as error:
                # Another benchmark or end-to-end test may hold the port for a while.
                if time.monotonic() > deadline:
                    raise Bench(f"cannot listen on {HOST}:{PORT}: {error}") from error
                time.sleep(1.0)
        threading.Thread(target=self.server.serve_forever, kwargs={"poll_interval": 0.2},
                         daemon=True).start()

    def stop(self):
        if self.server is not None:
            self.server.shutdown()
            self.server.server_close()
            self.server = None


class Program:
    """One running program whose page is driven by the front end."""

    def __init__(self, name, argv, front, display, work_dir):
        self.name = name
        self.front = front
        home = tempfile.mkdtemp(prefix=f"{name}-", dir=work_dir)
        env = fresh_environment(display, home)
        # No accessibility bus runs under Xvfb; keep GTK from looking for one.
        env["NO_AT_BRIDGE"] = "1"
        env["GTK_A11Y"] = "none"
        self.log_path = os.path.join(home, "output.log")
        self.instance = None  # the number of its page, known once the page is ready
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(argv, env=env, cwd=home, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=log, start_new_session=True)

    def wait_for(self, kind, timeout):
        """The value of the page's report on `kind`; raises Bench on failure or silence.
        Reports of pages this program no longer shows are dropped."""
        deadline = time.monotonic() + timeout
        while True:
            result = self.front.result(self.name, 0.2)
            if result is not None and self._is_ours(result):
                break
            if self.proc.poll() is not None:
                raise Bench(f"{self.name} exited with status {self.proc.returncode}"
                            + log_tail(self.log_path))
            if time.monotonic() > deadline:
                raise Bench(f"{self.name}: no {kind} report within {timeout:.0f} s"
                            + log_tail(self.log_path) + dump_stacks(self.proc.pid))
        if "failure" in result:
            raise Bench(f"{self.name}, {kind}: {result['failure']}" + log_tail(self.log_path))
        if result.get("kind") != kind:
            raise Bench(f"{self.name}: expected a {kind} report, got {result.get('kind')}")
        self.instance = result.get("instance")
        return result["value"]

    def _is_ours(self, result):
        if self.instance is None:
            return result.get("kind") == "ready"
        return result.get("instance") == self.instance

    def run(self, kind):
        self.front.give(self.instance, kind)
        return self.wait_for(kind, TASK_TIMEOUT_S)

    def stop(self):
        stop_program(self.proc)


def check_warnings(name, warnings, when):
    """The endpoint page must never warn; the blocked page warns once, when its first call
    switches it to the message channel. Anything else means the calls measured did not use
    the transport named."""
    expected = 1 if name.endswith("postmessage") else 0
    if warnings != expected:
        raise Bench(f"{name}: the page warned {warnings} time(s) {when}; expected {expected}")


def median(results, name, key, part="value"):
    values = [figure[part] for figure in results[name].get(key, [])]
    return statistics.median(values) if values else None


def attribution_line(results, key, title, name, called, plain, plain_called, apps):
    """A floor of ATTRIBUTING_FLOORS on figure `key`: its rate as a share of the plain floor (and
    of the scheme floor, for one that adds to the two-world floor), and each app run's rate and
    p99 against it."""
    own, under = median(results, name, key), median(results, plain, key)
    if not own or not under:
        return ""
    share = f"{own / under:.3f} of the {plain_called}"
    scheme = median(results, "floor", key)
    if plain == "worldfloor" and scheme:
        share += f" ({own / scheme:.3f} of the scheme floor)"
    own_p99 = median(results, name, key, "p99")
    against = [f"{app} {median(results, app, key) / own:.3f} (p99 at "
               f"{median(results, app, key, 'p99') / own_p99:.3f}x)"
               for app in apps if app in results and median(results, app, key)]
    return f"{title}: the {called} comes at {share}; against the {called}: " + ", ".join(against)


def report(results, runs):
    """The medians of every run, each app run's ratio against its transport's floor, and the
    goals. Rates are app/floor (higher is better), latencies app/floor (lower is better)."""
    apps = [name for name in runs if name in FLOOR_OF]
    ratio_heads = [f"{name.replace('postmessage', 'post')}/fl" for name in apps]
    print(f"{'':34}" + "".join(f"{name:>16}" for name in runs)
          + "".join(f"{head:>16}" for head in ratio_heads) + "   goal")

    def cell(value, form):
        return form.format(value) if value is not None else "-"

    verdicts = []

    def row(title, key, part, form, goal, higher_is_better):
        values = {name: median(results, name, key, part) for name in runs}
        ratios = {}
        for name in apps:
            floor = values.get(FLOOR_OF[name])
            if values[name] is not None and floor:
                ratios[name] = values[name] / floor
        goal_text = ""
        if goal is not None:
            judged = [name for name in ("endpoint", "postmessage") if name in ratios]
            met = all(ratios[name] >= goal if higher_is_better else ratios[name] <= goal
                      for name in judged)
            if judged:
                verdicts.append((title, met))
                goal_text = f"{'>=' if higher_is_better else '<='} {goal}x " + \
                    ("met" if met else "NOT met")
        print(f"{title:34}" + "".join(f"{cell(values[name], form):>16}" for name in runs)
              + "".join(f"{cell(ratios.get(name), '{:.3f}'):>16}" for name in apps)
              + f"   {goal_text}")

    for key, title, _, goal in FIGURES:
        form = "{:.0f}" if "calls" in title else "{:.1f}"
        row(title, key, "value", form, goal, True)
    for key, part, goal in LATENCIES:
        title = next(t for k, t, _, _ in FIGURES if k == key).split(" (")[0]
        row(f"  {part} ms, {title.split(', ')[1]}", key, part, "{:.3f}", goal, False)
    for key, title, _, _ in FIGURES[:2]:
        world, scheme_floor = (median(results, name, key) for name in ("worldfloor", "floor"))
        if not world or not scheme_floor:
            continue
        against = [f"{name} {median(results, name, key) / world:.3f}"
                   for name in ("endpoint", "old endpoint")
                   if name in results and median(results, name, key)]
        print(f"{title}: the two-world floor comes at {world / scheme_floor:.3f} of the scheme "
              f"floor; against the two-world floor: " + ", ".join(against))
    for key, title, _, _ in FIGURES[:2]:
        for name, called, plain, plain_called, apps in ATTRIBUTING_FLOORS:
            line = attribution_line(results, key, title, name, called, plain, plain_called, apps)
            if line:
                print(line)
    scheme, evaluated = (median(results, name, "download") for name in ("floor", "postfloor"))
    if scheme and evaluated:
        print(f"a 1 MiB reply over the bare scheme comes at {scheme / evaluated:.3f} of the "
              "speed of the same reply evaluated: the most that a body fetched over a custom "
              "scheme (a page channel's large message) can reach against an evaluated floor")
    print()
    print("medians over the rounds; ratios are app/floor of the same transport (the endpoint "
          "against the scheme floor, the message channel against the message floor)")
    print("goals: " + "; ".join(f"{title.strip()} {'met' if met else 'NOT met'}"
                                for title, met in verdicts))


def parse_args():
    def more(parser):
        parser.add_argument("--baseline-app", help="another build of bridge_test_app, measured "
                            "in the same rounds as 'old endpoint' and 'old postmessage'")
        parser.add_argument("--json", help="also write every round's figures to this file")
    args = program_args(__doc__.split("\n\n")[0],
                        "the bridge_test_app executable (loads its compiled-in URL)",
                        "the floor_scheme executable (loads the URL it is given)", 7, more)
    if args.baseline_app and not os.access(args.baseline_app, os.X_OK):
        raise SystemExit(f"not an executable: {args.baseline_app}")
    return args


def start_programs(args, runs, front, display, work_dir, programs, noted):
    """Starts the programs one after the other, each once the one before is ready, so each app
    instance gets its own page from "/"."""
    app = os.path.abspath(args.app)
    floor = os.path.abspath(args.floor)
    baseline = os.path.abspath(args.baseline_app) if args.baseline_app else None
    argv = {"endpoint": [app], "postmessage": [app],
            "old endpoint": [baseline], "old postmessage": [baseline],
            **{name: [floor, url] for name, url in FLOOR_URLS.items()}}
    for name in runs:
        front.app_mode = name
        program = Program(name, argv[name], front, display, work_dir)
        programs[name] = program
        ready = program.wait_for("ready", READY_TIMEOUT_S)
        if not ready["isolated"] and name not in noted:
            noted.add(name)
            print(f"  note: the {name} page is not cross-origin isolated; its timer is coarse",
                  file=sys.stderr)
        if name in FLOOR_OF:
            check_warnings(name, ready["warningsAfterFirst"], "after its first call")


def figure_runs(key, runs):
    """The runs that measure figure `key`: those named for it, and the baseline's like them."""
    named = next(names for k, _, names, _ in FIGURES if k == key)
    return tuple(name for name in runs
                 if name in named or (name.startswith("old ") and name[len("old "):] in named))


def measure_round(round_no, runs, programs, results):
    """Every figure once in every program, the order of the programs rotating by round."""
    line = []
    for key, _, _, _ in FIGURES:
        measured = figure_runs(key, runs)
        shift = round_no % len(measured)
        figures = {name: programs[name].run(key) for name in measured[shift:] + measured[:shift]}
        for name in measured:
            results[name].setdefault(key, []).append(figures[name])
        line.append(f"{key} " + "/".join(f"{figures[name]['value']:.0f}" for name in measured))
    for name in runs:
        if name in FLOOR_OF:
            check_warnings(name, programs[name].run("status")["warnings"], "in all")
    print(f"  round {round_no + 1}: " + ", ".join(line), flush=True)


def main():
    args = parse_args()
    signal.signal(signal.SIGTERM, on_sigterm)
    runs = RUNS + (BASELINE_RUNS if args.baseline_app else ())
    results = {name: {} for name in runs}
    programs = {}
    noted = set()

    work_dir = tempfile.mkdtemp(prefix="velmora-bridge-bench-")
    front = FrontEnd()
    xvfb = Xvfb(work_dir)
    try:
        front.start()
        xvfb.start()
        print(f"bridge benchmark: {args.rounds} rounds on display {xvfb.display}; figures per "
              f"round as {'/'.join(runs)}", flush=True)
        # Fresh programs every round, so that no single instance decides the comparison.
        for round_no in range(args.rounds):
            try:
                start_programs(args, runs, front, xvfb.display, work_dir, programs, noted)
                measure_round(round_no, runs, programs, results)
            finally:
                for program in programs.values():
                    program.stop()
                programs.clear()
        print()
        report(results, runs)
        if args.json:
            with open(args.json, "w") as out:
                json.dump(results, out, indent=1)
        return 0
    except Bench as error:
        print(f"bridge benchmark failed: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print("bridge benchmark interrupted", file=sys.stderr)
        return 130
    finally:
        for program in programs.values():
            program.stop()
        xvfb.stop()
        front.stop()
        shutil.rmtree(work_dir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
