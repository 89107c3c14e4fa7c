#!/usr/bin/env python3
"""The soak: a long mixed load against the real application, with resident memory sampled
throughout. Not part of the test suite; `make soak` runs it (a few minutes).

One bridge_test_app runs in a private Xvfb. Its page makes CALLS calls in chunks of CHUNK, each
chunk in a new document that alternates between the two transports: the bridge endpoint, and
the message channel (the page's content security policy forbids the endpoint there). The calls
mix greetings, raw byte echoes, large JSON replies (queued for a fetch on the message channel),
native event bursts, page-channel messages (one of them large) and refused calls, 200 in flight
at a time. Every call must settle, with exactly the expected answer; every event and channel
message must arrive.

Then, three rounds on each transport: 10,000 calls that are never awaited, and a reload at once;
the reloaded page's own call must be answered.

Resident memory (VmRSS) of the application (the UI process) and of its web process is sampled
every second, at every chunk's end and once the UI process has settled after each round. The run
fails when a reply is lost or wrong, when the UI process ends the load more than 5% above its
level after warm-up (the first two chunks), or grows more than 5% from the first round of
unawaited calls on each transport to the last.

Usage: soak.py <bridge_test_app> [--port P] [--calls N]
"""
import argparse
import http.server
import json
import os
import queue
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tools"))
import desktop  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from processes import rss_kib, web_process  # noqa: E402

CHUNK = 10000
WARM_CHUNKS = 2
UNAWAITED = 10000
# Rounds of unawaited calls on each transport: growth that goes on from round to round is a leak.
UNAWAITED_ROUNDS = 3
GROWTH_LIMIT = 0.05
REPORT_TIMEOUT_S = 600

COMMON = """
const shell = window.__SHELL_INTERNALS__;
const post = (path, value) => fetch(path, {method: 'POST', body: JSON.stringify(value)});
const params = new URLSearchParams(location.search);
function bounded(promise, ms) {
  return Promise.race([promise.then((ok) => ({ok}), (err) => ({err})),
                       new Promise((r) => setTimeout(() => r({lost: true}), ms))]);
}
function until(condition, ms) {
  const deadline = Date.now() + ms;
  return new Promise((resolve) => {
    const poll = () => (condition() || Date.now() > deadline) ? resolve(condition()) : setTimeout(poll, 5);
    poll();
  });
}
"""

LOAD_PAGE = """<!doctype html><html><head><script>""" + COMMON + """
const chunk = Number(params.get('chunk'));
const size = Number(params.get('size'));
const greeting = (i) => `Hello, n${i}! You've been greeted from C++!`;
let events = 0;
let expectedEvents = 0;
let messages = 0;
let expectedMessages = 0;

// One call of kind i % 8, and the check of its answer.
function call(i) {
  switch (i % 8) {
    case 0: case 1: case 2:
      return [shell.invoke('greet', {name: 'n' + i}), (r) => r === greeting(i)];
    case 3: {
      const bytes = new Uint8Array(2048).fill(i & 255);
      // Raw bytes come back as an ArrayBuffer, or as an array of numbers once the page uses
      // the message channel.
      const echoed = (r) => r instanceof ArrayBuffer ? Array.from(new Uint8Array(r)) : r;
      return [shell.invoke('echo', bytes),
              (r) => echoed(r).length === 2048 && echoed(r)[2047] === (i & 255)];
    }
    case 4:
      return [shell.invoke('sized', {size: 16384}), (r) => Array.isArray(r) && r[0].length === 16380];
    case 5:
      expectedEvents += 2;
      return [shell.invoke('emit_burst', {event: 'soak', count: 2, payload: {i}}), (r) => r === null];
    case 6: {
      expectedMessages += 2;
      const channel = new shell.Channel((m) => { if (typeof m === 'string') messages++; });
      return [shell.invoke('channel_sizes', {onEvent: channel, sizes: [16, 9000]}), (r) => r === null];
    }
    default:
      return [shell.invoke('plugin:window|close'),
              null, (e) => e === 'Command plugin:window|close not allowed by ACL'];
  }
}

addEventListener('load', async () => {
  const began = Date.now();
  await shell.invoke('plugin:event|listen', {event: 'soak', target: {kind: 'Any'},
    handler: shell.transformCallback(() => events++)});
  const tally = {ok: 0, lost: 0, wrong: 0, examples: []};
  for (let sent = 0; sent < size; sent += 200) {
    const batch = [];
    for (let i = sent; i < Math.min(sent + 200, size); i++) {
      const [promise, check, checkError] = call(i);
      batch.push(bounded(promise, 60000).then((outcome) => {
        const right = outcome.lost ? false
          : 'ok' in outcome ? check !== null && check(outcome.ok)
          : checkError !== undefined && checkError(outcome.err);
        if (outcome.lost) tally.lost++;
        else if (right) tally.ok++;
        else tally.wrong++;
        if (!right && tally.examples.length < 5) tally.examples.push([i, String(outcome.err || outcome.ok || 'lost').slice(0, 80)]);
      }));
    }
    await Promise.all(batch);
  }
  await until(() => events >= expectedEvents && messages >= expectedMessages, 30000);
  await post('/report', {chunk, ...tally, events, expectedEvents, messages, expectedMessages,
                         ms: Date.now() - began});
  const next = await (await fetch('/next?chunk=' + chunk)).text();
  location.href = next;
});
</script></head><body>soak</body></html>"""

# Calls never awaited, then a reload at once; the reloaded document says it works.
UNAWAITED_PAGE = """<!doctype html><html><head><script>""" + COMMON + """
addEventListener('load', async () => {
  const key = 'unawaited:' + location.pathname + location.search;
  if (!sessionStorage.getItem(key)) {
    sessionStorage.setItem(key, 'sent');
    // The first call settles the transport; the rest are never awaited.
    await shell.invoke('greet', {name: 'first'});
    for (let i = 0; i < %d; i++) shell.invoke(i %% 2 ? 'greet' : 'sized', i %% 2 ? {name: 'u' + i} : {size: 16384});
    location.reload();
    return;
  }
  const after = await bounded(shell.invoke('greet', {name: 'after'}), 60000);
  const round = Number(params.get('round'));
  await post('/report', {unawaited: location.pathname, round, after});
  location.href = await (await fetch('/next?unawaited=' + round)).text();
});
</script></head><body>unawaited</body></html>""" % UNAWAITED

CHANNEL_ONLY = {"Content-Security-Policy": "connect-src 'self'"}


class FrontEnd:
    """Serves the soak's pages and hands each document the address of the next."""

    def __init__(self, port, chunks):
        self.reports = queue.Queue()
        self.chunks = chunks
        front = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def send(self, body, headers=None):
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
                for name, value in (headers or {}).items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                path, _, query = self.path.partition("?")
                if path == "/":
                    # The application opens the front end's root: on to the first chunk.
                    self.send_response(302)
                    self.send_header("Location", f"/endpoint?chunk=0&size={front.chunks[0]}")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                elif path == "/endpoint":
                    self.send(LOAD_PAGE)
                elif path == "/channel":
                    self.send(LOAD_PAGE, CHANNEL_ONLY)
                elif path == "/unawaited-endpoint":
                    self.send(UNAWAITED_PAGE)
                elif path == "/unawaited-channel":
                    self.send(UNAWAITED_PAGE, CHANNEL_ONLY)
                elif path == "/next":
                    self.send(front.next_address(query))
                else:
                    self.send_error(404)

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                data = self.rfile.read(length)
                self.send_response(204)
                self.end_headers()
                front.reports.put(json.loads(data))

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def next_address(self, query):
        if query.startswith("chunk="):
            chunk = int(query.split("=")[1]) + 1
            if chunk < len(self.chunks):
                transport = "endpoint" if chunk % 2 == 0 else "channel"
                return f"/{transport}?chunk={chunk}&size={self.chunks[chunk]}"
            return self.unawaited_address(0)
        if query.startswith("unawaited="):
            return self.unawaited_address(int(query.split("=")[1]) + 1)
        return "about:blank"

    @staticmethod
    def unawaited_address(round_):
        if round_ >= UNAWAITED_ROUNDS * 2:
            return "about:blank"
        transport = "endpoint" if round_ % 2 == 0 else "channel"
        return f"/unawaited-{transport}?round={round_}"

    def report(self):
        try:
            return self.reports.get(timeout=REPORT_TIMEOUT_S)
        except queue.Empty:
            raise SystemExit("the page sent no report") from None


class Sampler:
    """Samples both processes' resident memory every second."""

    def __init__(self, app_pid):
        self.app_pid = app_pid
        self.samples = []  # (seconds, ui KiB, web KiB)
        self.began = time.monotonic()
        self.stopped = threading.Event()
        threading.Thread(target=self.run, daemon=True).start()

    def sample(self):
        web = web_process(self.app_pid)
        sample = (time.monotonic() - self.began, rss_kib(self.app_pid), rss_kib(web) if web else 0)
        self.samples.append(sample)
        return sample

    def run(self):
        while not self.stopped.wait(1.0):
            self.sample()


def settled(sampler, patience=30):
    """Samples until two samples a second apart differ by less than 1 MiB (or for `patience`
    seconds): replies of the gone document may still be on their way."""
    _, ui, web = sampler.sample()
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        time.sleep(1)
        _, again, web = sampler.sample()
        if abs(again - ui) < 1024:
            return again, web
        ui = again
    return ui, web


def mib(kib):
    return f"{kib / 1024:7.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("app")
    parser.add_argument("--port", type=int, default=47800)
    parser.add_argument("--calls", type=int, default=100000)
    options = parser.parse_args()

    chunks = [CHUNK] * (options.calls // CHUNK) + ([options.calls % CHUNK] if options.calls % CHUNK else [])
    front = FrontEnd(options.port, chunks)
    failures = []
    with desktop.VirtualDisplay() as xvfb:
        home, env = desktop.fresh_home()
        app = subprocess.Popen([options.app], env=dict(os.environ, DISPLAY=xvfb.display, **env),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        stderr_lines = []
        threading.Thread(target=lambda: stderr_lines.extend(app.stderr), daemon=True).start()
        sampler = Sampler(app.pid)
        try:
            print(f"soak: {options.calls:,} mixed calls in chunks of {CHUNK:,}, then "
                  f"{UNAWAITED:,} unawaited calls and a reload on each transport", flush=True)
            print(f"{'chunk':>5} {'transport':>9} {'calls':>7} {'ok':>7} {'lost':>5} {'wrong':>5} "
                  f"{'events':>7} {'chmsgs':>7} {'s':>6} {'UI MiB':>7} {'web MiB':>7}", flush=True)
            totals = {"ok": 0, "lost": 0, "wrong": 0}
            chunk_rss = []
            for index, size in enumerate(chunks):
                result = front.report()
                _, ui, web = sampler.sample()
                chunk_rss.append(ui)
                for key in totals:
                    totals[key] += result[key]
                transport = "endpoint" if index % 2 == 0 else "channel"
                print(f"{index:>5} {transport:>9} {size:>7} {result['ok']:>7} {result['lost']:>5} "
                      f"{result['wrong']:>5} {result['events']:>7} {result['messages']:>7} "
                      f"{result['ms'] / 1000:>6.1f} {mib(ui)} {mib(web)}", flush=True)
                if result["lost"] or result["wrong"]:
                    failures.append(f"chunk {index}: {result['lost']} lost, {result['wrong']} "
                                    f"wrong, e.g. {result['examples']}")
                if result["events"] != result["expectedEvents"] or \
                        result["messages"] != result["expectedMessages"]:
                    failures.append(f"chunk {index}: {result['events']}/{result['expectedEvents']} "
                                    f"events, {result['messages']}/{result['expectedMessages']} "
                                    "channel messages")
            warm = chunk_rss[min(WARM_CHUNKS, len(chunk_rss)) - 1]
            peak_after_warm = max(chunk_rss[WARM_CHUNKS - 1:] or [warm])
            end = chunk_rss[-1]
            print(f"\nUI process: {mib(warm)} MiB after warm-up, {mib(end)} MiB at the end "
                  f"({(end - warm) / warm:+.1%}), peak after warm-up {mib(peak_after_warm)} MiB")
            if end > warm * (1 + GROWTH_LIMIT):
                failures.append(f"UI process grew {(end - warm) / warm:+.1%} after warm-up")

            print(f"\n{UNAWAITED:,} unawaited calls and a reload, {UNAWAITED_ROUNDS} rounds on "
                  "each transport; memory once the UI process has settled:")
            rounds = []
            for _ in range(UNAWAITED_ROUNDS * 2):
                result = front.report()
                ui, web = settled(sampler)
                rounds.append(ui)
                ok = result["after"].get("ok") == "Hello, after! You've been greeted from C++!"
                print(f"  round {result['round'] // 2 + 1} "
                      f"{result['unawaited'][len('/unawaited-'):]:>8}: the reloaded page's call "
                      f"{'answered' if ok else 'FAILED'}; UI {mib(ui)} MiB, web {mib(web)} MiB",
                      flush=True)
                if not ok:
                    failures.append(f"after unawaited calls: {result['after']}")
            first, last = rounds[1], rounds[-1]
            print(f"UI process: {(first - end) / end:+.1%} after the first round on each transport "
                  f"against the end of the load, {(last - first) / first:+.1%} over the "
                  "rounds after it")
            if last > first * (1 + GROWTH_LIMIT):
                failures.append(f"UI process grew {(last - first) / first:+.1%} over the rounds "
                                "of unawaited calls")
            print(f"\ncalls: {totals['ok']:,} answered right, {totals['lost']:,} lost, "
                  f"{totals['wrong']:,} wrong")
            print("\nmemory curve (seconds, UI MiB, web MiB), every 10th sample:")
            for seconds, ui, web in sampler.samples[::10]:
                print(f"{seconds:7.0f} {mib(ui)} {mib(web)}")
            if app.poll() is not None:
                failures.append(f"the application ended with status {app.returncode}")
            own = [line for line in stderr_lines if "a11y" not in line and "accessibility" not in line]
            if own:
                failures.append(f"the application wrote to stderr: {own[:3]}")
        finally:
            sampler.stopped.set()
            app.kill()
            app.wait()
            front.server.shutdown()
            desktop.remove_home(home)
    if failures:
        print("\nSOAK FAILED:\n  " + "\n  ".join(failures))
        return 1
    print("\nsoak passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
