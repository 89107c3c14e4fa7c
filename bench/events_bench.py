#!/usr/bin/env python3
"""Events and page channels against their floor: a bare evaluate_javascript that calls a page
function with the same payload.

One bridge_test_app runs in a private Xvfb on a cross-origin-isolated page (so performance.now()
is precise). In each round the page measures, in an order that rotates:

  emit      native emissions (the emit_burst command) to one page listener
  channel   messages on a page channel (the channel_sizes command, sent from a worker)
  floor     the same number of scripts calling window.__floor (the evaluate_burst command)
  loop      one page-channel message awaited at a time, sent by a command on the event loop, as
            the floor's script is (channel_sizes_on_loop): the channel's own cost, without the
            two thread wake-ups of a command on a worker

for small payloads (events/s and messages/s; p50/p99 of one emission awaited at a time, from the
page's call to the listener) and for 1 MiB messages (MiB/s), each after an uncounted burst of the
same kind. Then 100 window size changes (xdotool), once back to back and once 10 ms apart, as the
steps of an interactive resize come, show how many shell://resize events reach the page, how
long after the last change the last one arrives, the last size, and the time between events.

With --baseline-app, a second build of bridge_test_app is measured in the same rounds; each
round then starts both apps afresh, one after the other, and the two take turns to go first.

Usage: events_bench.py <bridge_test_app> [--rounds N] [--port P] [--baseline-app <app>]
"""
import argparse
import http.server
import json
import os
import queue
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tools"))
import desktop  # noqa: E402

GOAL_RATIO = 0.8
TIMEOUT_S = 120

PAGE = """<!doctype html><html><head><script>
const shell = window.__SHELL_INTERNALS__;
const post = (path, value) => fetch(path, {method: 'POST', body: JSON.stringify(value)});
let floorHandler = () => {};
window.__floor = (payload) => floorHandler(payload);
let eventHandler = () => {};
const listening = shell.invoke('plugin:event|listen', {event: 'bench', target: {kind: 'Any'},
  handler: shell.transformCallback((e) => eventHandler(e.payload))});

// Calls `start`, resolves once `count` deliveries arrived through `setHandler`.
function burst(count, setHandler, start) {
  return new Promise((resolve, reject) => {
    let seen = 0;
    const began = performance.now();
    setHandler(() => { if (++seen === count) resolve(performance.now() - began); });
    start().catch(reject);
  });
}
const kinds = {
  emit: {
    handler: (h) => { eventHandler = h; },
    start: (count, payload) => shell.invoke('emit_burst', {event: 'bench', count, payload}),
  },
  floor: {
    handler: (h) => { floorHandler = h; },
    start: (count, payload) => shell.invoke('evaluate_burst', {count, payload}),
  },
  channel: {
    handler: (h) => { channelHandler = h; },
    start: (count, payload, bytes) => {
      const channel = new shell.Channel((m) => channelHandler(m));
      return shell.invoke('channel_sizes', {onEvent: channel, sizes: Array(count).fill(bytes)});
    },
  },
  loop: {
    handler: (h) => { channelHandler = h; },
    start: (count, payload, bytes) => {
      const channel = new shell.Channel((m) => channelHandler(m));
      return shell.invoke('channel_sizes_on_loop', {onEvent: channel, sizes: Array(count).fill(bytes)});
    },
  },
};
let channelHandler = () => {};

async function measure(task) {
  await listening;
  const kind = kinds[task.kind];
  const text = 'x'.repeat(task.bytes - 2);  // a JSON string of exactly task.bytes bytes
  // Uncounted first, so that every path is measured with its page code compiled.
  const warm = Math.min(task.count, 200);
  await burst(warm, kind.handler, () => kind.start(warm, text, task.bytes));
  const ms = await burst(task.count, kind.handler, () => kind.start(task.count, text, task.bytes));
  const result = {ms};
  if (task.latency) {
    const times = [];
    for (let i = 0; i < task.latency; i++) times.push(await burst(1, kind.handler, () => kind.start(1, text, task.bytes)));
    times.sort((a, b) => a - b);
    result.p50 = times[Math.floor(times.length * 0.5)];
    result.p99 = times[Math.floor(times.length * 0.99)];
  }
  return result;
}

let resizes = [];
addEventListener('load', async () => {
  await listening;
  await shell.invoke('plugin:event|listen', {event: 'shell://resize', target: {kind: 'Any'},
    handler: shell.transformCallback((e) => resizes.push([Date.now(), e.payload]))});
  for (;;) {
    const task = await (await fetch('/task')).json();
    if (task.kind === 'stop') return;
    if (task.kind === 'resizes') { await post('/result', resizes); resizes = []; continue; }
    try { await post('/result', await measure(task)); }
    catch (e) { await post('/result', {error: String(e)}); }
  }
});
</script></head><body>bench</body></html>"""


class Server:
    def __init__(self, port):
        self.tasks, self.results = queue.Queue(), queue.Queue()
        bench = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def reply(self, body, type_="application/json"):
                data = body.encode()
                self.send_response(200)
                self.send_header("Content-Type", type_)
                self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                if self.path == "/task":
                    self.reply(json.dumps(bench.tasks.get()))
                else:
                    self.reply(PAGE, "text/html")

            def do_POST(self):
                data = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                self.send_response(204)
                self.end_headers()
                bench.results.put(json.loads(data))

        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def run(self, task):
        self.tasks.put(task)
        result = self.results.get(timeout=TIMEOUT_S)
        if isinstance(result, dict) and "error" in result:
            raise RuntimeError(f"{task}: {result['error']}")
        return result


SMALL = {"count": 2000, "bytes": 64, "latency": 300}
LARGE = {"count": 8, "bytes": 1024 * 1024}
LOOP = {"kind": "loop", "count": 200, "bytes": 64, "latency": 300}


def measure_loop(server, figures):
    """The awaited message sent from the event loop; builds without that command skip it."""
    try:
        result = server.run(LOOP)
        figures.setdefault(("loop", "small"), []).append(result)
    except RuntimeError as error:
        if "not found" not in str(error):
            raise


def resize_burst(display, server, window, pause_s=0.0):
    """100 size changes of `window`, back to back or `pause_s` apart (as the steps of an
    interactive resize come), and what reached the page: the number of shell://resize events,
    how long after the last change the last one came, the last size, and the median time
    between two events."""
    args = []
    for i in range(100):
        if pause_s and i > 0:
            args += ["sleep", str(pause_s)]
        args += ["windowsize", window, str(600 + i), str(400 + i % 50)]
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xdotool", *args], env=env, check=True, timeout=60)
    last_change = time.time() * 1000
    # Take what arrived once no event came for two seconds (bounded by the task timeout).
    seen = []
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        batch = server.run({"kind": "resizes"})
        seen += batch
        if not batch and seen:
            break
        time.sleep(2)  # a benchmark's quiet period, not a test's wait
    last = max((t for t, _ in seen), default=last_change)
    final = seen[-1][1] if seen else None
    gaps = [b[0] - a[0] for a, b in zip(seen, seen[1:])]
    return len(seen), last - last_change, final, statistics.median(gaps) if gaps else None


RESIZE_PAUSE_S = 0.01


def measure_app(app, display, server, rounds_done, figures, resize):
    """Starts `app`, measures every kind once at each size, in an order that rotates with
    `rounds_done`, and stops it; with `resize`, the burst of size changes comes last."""
    home, env = desktop.fresh_home()
    process = subprocess.Popen([app], env=dict(os.environ, DISPLAY=display, **env),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        kinds = ["emit", "channel", "floor"]
        order = kinds[rounds_done % 3:] + kinds[:rounds_done % 3]
        for size, params in (("small", SMALL), ("large", LARGE)):
            for kind in order:
                result = server.run({"kind": kind, **params})
                figures.setdefault((kind, size), []).append(result)
        measure_loop(server, figures)
        outcome = None
        if resize:
            window = subprocess.run(["xdotool", "search", "--name", "^velmora-app$"],
                                    env=dict(os.environ, DISPLAY=display),
                                    capture_output=True, text=True, timeout=30).stdout.split()[0]
            outcome = (resize_burst(display, server, window),
                       resize_burst(display, server, window, RESIZE_PAUSE_S))
        # The page asks for no task after this one, so none meant for the next app is lost.
        server.tasks.put({"kind": "stop"})
        return outcome
    finally:
        process.terminate()
        process.wait(30)
        desktop.remove_home(home)


def print_table(name, figures):
    def median(kind, size, key):
        return statistics.median(r[key] for r in figures[(kind, size)] if key in r)

    print(f"{name:40} {'emit':>12} {'channel':>12} {'floor':>12} {'emit/floor':>11} "
          f"{'chan/floor':>11}")
    rate = {k: SMALL["count"] / median(k, "small", "ms") * 1000 for k in ("emit", "channel", "floor")}
    print(f"{'small payloads per second':40} {rate['emit']:12.0f} {rate['channel']:12.0f} "
          f"{rate['floor']:12.0f} {rate['emit'] / rate['floor']:11.2f} "
          f"{rate['channel'] / rate['floor']:11.2f}")
    for key in ("p50", "p99"):
        ms = {k: median(k, "small", key) for k in ("emit", "channel", "floor")}
        print(f"{'one awaited, ' + key + ' ms':40} {ms['emit']:12.2f} {ms['channel']:12.2f} "
              f"{ms['floor']:12.2f} {ms['floor'] / ms['emit']:11.2f} "
              f"{ms['floor'] / ms['channel']:11.2f}")
    if ("loop", "small") in figures:
        for key in ("p50", "p99"):
            loop, floor = median("loop", "small", key), median("floor", "small", key)
            print(f"{'one awaited from the loop, ' + key + ' ms':40} {'':12} {loop:12.2f} "
                  f"{floor:12.2f} {'':11} {floor / loop:11.2f}")
    mib = {k: LARGE["count"] / (median(k, "large", "ms") / 1000) for k in ("emit", "channel", "floor")}
    print(f"{'1 MiB messages, MiB/s':40} {mib['emit']:12.1f} {mib['channel']:12.1f} "
          f"{mib['floor']:12.1f} {mib['emit'] / mib['floor']:11.2f} "
          f"{mib['channel'] / mib['floor']:11.2f}")
    return rate, mib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--port", type=int, default=47800)
    parser.add_argument("--baseline-app", help="another build of bridge_test_app (say, of an "
                        "older commit), measured in the same rounds, each app started afresh "
                        "every round and the two taking turns to go first")
    options = parser.parse_args()

    server = Server(options.port)
    apps = {"app": options.app}
    if options.baseline_app:
        apps["baseline"] = options.baseline_app
    figures = {name: {} for name in apps}
    with desktop.VirtualDisplay() as xvfb:
        if options.baseline_app:
            for round_ in range(options.rounds):
                names = list(apps) if round_ % 2 == 0 else list(apps)[::-1]
                for name in names:
                    measure_app(apps[name], xvfb.display, server, round_, figures[name], False)
                print(f"  round {round_ + 1} done", flush=True)
            resizes = measure_app(options.app, xvfb.display, server, 0, {}, True)
        else:
            # One app for every round, as before.
            home, env = desktop.fresh_home()
            app = subprocess.Popen([options.app], env=dict(os.environ, DISPLAY=xvfb.display, **env),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                kinds = ["emit", "channel", "floor"]
                for round_ in range(options.rounds):
                    order = kinds[round_ % 3:] + kinds[:round_ % 3]
                    for size, params in (("small", SMALL), ("large", LARGE)):
                        for kind in order:
                            result = server.run({"kind": kind, **params})
                            figures["app"].setdefault((kind, size), []).append(result)
                    measure_loop(server, figures["app"])
                window = subprocess.run(["xdotool", "search", "--name", "^velmora-app$"],
                                        env=dict(os.environ, DISPLAY=xvfb.display),
                                        capture_output=True, text=True, timeout=30).stdout.split()[0]
                resizes = (resize_burst(xvfb.display, server, window),
                           resize_burst(xvfb.display, server, window, RESIZE_PAUSE_S))
                server.tasks.put({"kind": "stop"})
            finally:
                app.terminate()
                app.wait(30)
                desktop.remove_home(home)
    server.server.shutdown()

    rate, mib = print_table("figure" if len(apps) == 1 else "app", figures["app"])
    if options.baseline_app:
        print()
        print_table("baseline", figures["baseline"])
    for (count, lag, final, gap), how in zip(resizes, ("back to back", f"{RESIZE_PAUSE_S * 1000:.0f} ms apart")):
        print(f"100 size changes {how}: {count} shell://resize events; the last arrived "
              f"{lag:.0f} ms after the last change; final size {final}"
              + (f"; {gap:.0f} ms between events (median)" if gap is not None else ""))
    met = (rate["emit"] / rate["floor"] >= GOAL_RATIO and rate["channel"] / rate["floor"] >= GOAL_RATIO
           and mib["channel"] / mib["floor"] >= GOAL_RATIO)
    print(f"goal (events and small messages >= {GOAL_RATIO} of the floor, 1 MiB messages >= "
          f"{GOAL_RATIO}): {'met' if met else 'NOT met'}")


if __name__ == "__main__":
    main()
