#!/usr/bin/env python3
"""Per-call costs of one bridge transport, measured in ways that machine load does not change
much: the UI process runs under callgrind, whose instruction counts are exact; with --web the
web process does too (callgrind follows the UI process into the programs it starts, and counts
only between the marks); or, with --plain, both processes run as they are and their CPU time
(from /proc) is read around the counted calls.

The page first makes uncounted calls (so every path is compiled), then asks the script to zero
callgrind's counters and note the CPU times, makes the counted calls one after the other, and
asks for a dump. The figures printed are per call; callgrind's profile of the counted calls is
kept in <FILE>.1 (with --web, <FILE>.<pid>.1 for each process) for callgrind_annotate. The
engine compiles the page's code in tiers as it runs more often, so the figures depend on the
number of uncounted calls (--warm, default 200).

With --in-flight N the counted calls are made N at a time (each of N loops starts its next
call when its last one is answered), as a busy page would; --plain then also prints the CPU time
of each thread, by name: with many calls in flight the machine's cores are all busy, so the rate
follows the CPU time per call of both processes together.

Usage: bridge_costs.py <program> <kind> [--calls N] [--warm N] [--in-flight N] [--out FILE]
                       [--web | --plain]
  <program>  bridge_test_app (kinds: endpoint, postmessage, json-endpoint, json-postmessage,
             raw-endpoint; and for events and page channels, where one call is a burst of
             --burst deliveries of a 64-byte JSON string, or one of a 1 MiB string for the
             -large kinds:
             emit, channel, evaluate (the floor of both: a bare script calling a page function),
             emit-large, channel-large, evaluate-large) or floor_scheme (kinds: floor, postfloor,
             json-floor, json-postfloor, raw-floor, and worldfloor: the floor's fetch made from a
             script world of its own, reached by an event each way; headerfloor: the same with
             the endpoint's request headers; worldpostfloor: the message floor's post made from
             that world; worldreplyfloor: the same, answered through the reply channel)
"""

import argparse
import glob
import http.server
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from processes import web_process  # noqa: E402
from startup import Xvfb, fresh_environment, stop_program  # noqa: E402
from world_floor import CROSS_WORLDS_JS  # noqa: E402

HOST = "127.0.0.1"
PORT = int(os.environ.get("VELMORA_FRONTEND_PORT", "47800"))
TIMEOUT_S = 600

PAGE = r"""<!DOCTYPE html><html><head><meta charset="utf-8"><script>
const KIND = __KIND__;
const CALLS = __CALLS__;
const mark = (what) => fetch('/mark?what=' + what, {method: 'POST'});
const posted = new Map();
let nextPost = 1;
window.__floorReply = (message) => { const r = posted.get(message.id); posted.delete(message.id); r(message.body); };
const floorMessage = (body) => new Promise((resolve) => {
  const id = nextPost++;
  posted.set(id, resolve);
  window.webkit.messageHandlers.floor.postMessage(JSON.stringify({id, body}));
});
const floorPost = async (type, body) =>
  (await fetch('floor://localhost/echo', {method: 'POST', headers: {'Content-Type': type}, body}));
function records(size) {
  const list = [];
  let length = 14;
  for (let i = 0; length < size; i++) {
    const r = {id: i, name: 'record ' + i, tags: ['alpha', 'beta'], score: i * 0.25,
               active: i % 3 === 0, note: null};
    list.push(r);
    length += JSON.stringify(r).length + 1;
  }
  return {records: list};
}
const json = records(1024 * 1024);
const raw = new Uint8Array(8 * 1024 * 1024).fill(7);
// Events and page channels: every delivery goes to `delivered`; a call ends with its last one.
let delivered = () => {};
window.__floor = (payload) => delivered(payload);
function burst(count, start) {
  return new Promise((resolve, reject) => {
    let seen = 0;
    delivered = () => { if (++seen === count) resolve(); };
    start().catch(reject);
  });
}
const BURST = __BURST__;
const smallText = 'x'.repeat(62), largeText = 'x'.repeat(1024 * 1024 - 2);
const listening = KIND.startsWith('emit') &&
  window.__SHELL_INTERNALS__.invoke('plugin:event|listen', {event: 'bench', target: {kind: 'Any'},
    handler: window.__SHELL_INTERNALS__.transformCallback((e) => delivered(e.payload))});
const emitting = (count, payload) => () => burst(count, () =>
  window.__SHELL_INTERNALS__.invoke('emit_burst', {event: 'bench', count, payload}));
const evaluating = (count, payload) => () => burst(count, () =>
  window.__SHELL_INTERNALS__.invoke('evaluate_burst', {count, payload}));
const sending = (count, bytes) => () => burst(count, () => {
  const channel = new window.__SHELL_INTERNALS__.Channel((m) => delivered(m));
  return window.__SHELL_INTERNALS__.invoke('channel_sizes', {onEvent: channel, sizes: Array(count).fill(bytes)});
});
__CROSS_WORLDS__
const calls = {
  'worldfloor': () => crossWorlds({name: 'Mira'}),
  'headerfloor': () => crossWorlds({name: 'Mira'}, '__FLOOR_HEADER_CALL__'),
  'worldpostfloor': () => crossWorlds({name: 'Mira'}, '__FLOOR_POST__'),
  'worldreplyfloor': () => crossWorlds({name: 'Mira'}, '__FLOOR_REPLY_POST__'),
  'endpoint': () => window.__SHELL_INTERNALS__.invoke('greet', {name: 'Mira'}),
  'postmessage': () => window.__SHELL_INTERNALS__.invoke('greet', {name: 'Mira'}),
  'json-endpoint': () => window.__SHELL_INTERNALS__.invoke('echo', json),
  'json-postmessage': () => window.__SHELL_INTERNALS__.invoke('echo', json),
  'raw-endpoint': () => window.__SHELL_INTERNALS__.invoke('echo', raw),
  'floor': async () => (await floorPost('application/json', JSON.stringify({name: 'Mira'}))).json(),
  'postfloor': () => floorMessage({name: 'Mira'}),
  'json-floor': async () => (await floorPost('application/json', JSON.stringify(json))).json(),
  'json-postfloor': () => floorMessage(json),
  'raw-floor': async () => (await floorPost('application/octet-stream', raw)).arrayBuffer(),
  'emit': emitting(BURST, smallText),
  'evaluate': evaluating(BURST, smallText),
  'channel': sending(BURST, 64),
  'emit-large': emitting(1, largeText),
  'evaluate-large': evaluating(1, largeText),
  'channel-large': sending(1, 1024 * 1024),
};
addEventListener('load', async () => {
  await listening;
  const call = calls[KIND];
  const warm = __WARM__;
  for (let i = 0; i < warm; i++) await call();
  await mark('start');
  const begin = performance.now();
  let left = CALLS;
  const loop = async () => { while (left-- > 0) await call(); };
  await Promise.all(Array.from({length: __IN_FLIGHT__}, loop));
  const ms = performance.now() - begin;
  await mark('stop');
  await fetch('/done', {method: 'POST', body: JSON.stringify({ms})});
});
</script></head><body>costs</body></html>"""


def thread_cpu_ns(pid):
    """Time on a CPU of each thread of one process so far, in nanoseconds, summed by name."""
    times = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as comm, \
                    open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                name = comm.read().strip()
                times[name] = times.get(name, 0) + int(stat.read().split()[0])
        except OSError:
            pass  # a thread that has just ended
    return times


def cpu_ns(pid):
    """Time on a CPU of all the threads of one process so far, in nanoseconds."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except OSError:
            pass  # a thread that has just ended
    return total


def profile_total(path):
    """The instructions a callgrind profile counted."""
    with open(path) as profile:
        for line in profile:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return 0


def profile_command(path):
    """The program a callgrind profile is of, by its file name."""
    with open(path) as profile:
        for line in profile:
            if line.startswith("cmd:"):
                return os.path.basename(line.split()[1])
    return "?"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("kind")
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--out", help="where to keep callgrind's profile of the counted calls")
    parser.add_argument("--warm", type=int, default=200, help="uncounted calls before the count")
    parser.add_argument("--in-flight", type=int, default=1,
                        help="counted calls made at a time (default 1: one after the other)")
    parser.add_argument("--burst", type=int, default=100,
                        help="deliveries per call of the small event and channel kinds")
    modes = parser.add_mutually_exclusive_group()
    modes.add_argument("--plain", action="store_true",
                       help="no callgrind: CPU times of both processes only")
    modes.add_argument("--web", action="store_true",
                       help="the web process under callgrind as well as the UI process")
    args = parser.parse_args()

    events = queue.Queue()
    page = (PAGE.replace("__KIND__", json.dumps(args.kind))
            .replace("__CALLS__", str(args.calls))
            .replace("__WARM__", str(max(3, args.warm)))
            .replace("__IN_FLIGHT__", str(max(1, args.in_flight)))
            .replace("__CROSS_WORLDS__", CROSS_WORLDS_JS)
            .replace("__BURST__", str(args.burst))).encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *_):
            pass

        def _send(self, status, body=b"", kind="text/html"):
            self.send_response(status)
            self.send_header("Content-Type", kind)
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            if args.kind.endswith("postmessage"):
                self.send_header("Content-Security-Policy", "connect-src 'self'")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            self._send(200, page)

        def do_POST(self):
            data = self.rfile.read(int(self.headers.get("Content-Length") or 0))
            # Answered after the marks are taken, so the page waits for them.
            events.put((self.path, data))
            reply = events_done.get(timeout=TIMEOUT_S)
            self._send(204 if reply is None else 200, b"")

    events_done = queue.Queue()
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    server = http.server.ThreadingHTTPServer((HOST, PORT), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    work = tempfile.mkdtemp(prefix="bridge-costs-")
    xvfb = Xvfb(work)
    proc = None
    try:
        xvfb.start()
        out = os.path.abspath(args.out or os.path.join(work, "callgrind.out"))
        argv = [] if args.plain else ["valgrind", "--tool=callgrind",
                                      f"--callgrind-out-file={out}"]
        if args.web:
            # Every process counts only between the marks; the network process and the
            # sandbox helpers are left alone.
            argv[-1] += ".%p"
            argv += ["--trace-children=yes", "--instr-atstart=no",
                     "--trace-children-skip=*NetworkProcess*,*bwrap*,*xdg-dbus-proxy*"]
        argv.append(os.path.abspath(args.program))
        if "floor" in args.kind:
            argv.append(f"http://{HOST}:{PORT}/")
        env = fresh_environment(xvfb.display, work)
        proc = subprocess.Popen(argv, env=env, cwd=work, stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(work, "log"), "wb"),
                                start_new_session=True)
        ticks, threads = {}, {}
        while True:
            path, data = events.get(timeout=TIMEOUT_S)
            if path.startswith("/mark"):
                web = web_process(proc.pid)
                # Each process by its pid: callgrind_control without one would also zero and
                # dump the profiles of anyone else's callgrind runs on this machine.
                targets = [] if args.plain else [proc.pid, web] if args.web else [proc.pid]

                def control(*options):
                    for pid in targets:
                        subprocess.run(["callgrind_control", *options, str(pid)], check=True,
                                       capture_output=True, timeout=TIMEOUT_S)

                if path.endswith("start"):
                    if args.web:
                        control("-i", "on")
                    control("-z")
                    ticks = {"web": cpu_ns(web), "ui": cpu_ns(proc.pid)}
                    threads = {"web": thread_cpu_ns(web), "ui": thread_cpu_ns(proc.pid)}
                else:
                    ticks = {"web": cpu_ns(web) - ticks["web"], "ui": cpu_ns(proc.pid) - ticks["ui"]}
                    for side, pid in (("web", web), ("ui", proc.pid)):
                        before = threads[side]
                        threads[side] = {name: ns - before.get(name, 0)
                                         for name, ns in thread_cpu_ns(pid).items()}
                    control("-d")
                events_done.put(True)
            elif path == "/done":
                ms = json.loads(data)["ms"]
                events_done.put(True)
                break
        proc_pid = proc.pid
        stop_program(proc)
        proc = None
        per_call = {name: ns / 1000 / args.calls for name, ns in ticks.items()}
        if args.plain:
            print(f"{args.kind}: {args.calls} calls, {args.in_flight} at a time; CPU per call: "
                  f"UI process {per_call['ui']:,.1f} µs, web process {per_call['web']:,.1f} µs; "
                  f"wall {ms / args.calls * 1000:,.0f} µs per call")
            for side, label in (("ui", "UI"), ("web", "web")):
                for name, ns in sorted(threads[side].items(), key=lambda item: -item[1]):
                    if ns / args.calls >= 500:
                        print(f"  {label} thread {name}: {ns / 1000 / args.calls:,.1f} µs per call")
            return 0
        if args.web:
            counts = {}
            for profile in glob.glob(out + ".*.1"):
                pid = int(profile[len(out) + 1:-2])
                name = "UI" if pid == proc_pid else profile_command(profile)
                counts[name] = counts.get(name, 0) + profile_total(profile)
            figures = ", ".join(f"{name} {count / args.calls:,.0f}"
                                for name, count in sorted(counts.items()))
            print(f"{args.kind}: {args.calls} calls after {args.warm}; instructions per call: "
                  f"{figures}; wall {ms / args.calls * 1000:,.0f} µs per call (under callgrind)")
            return 0
        print(f"{args.kind}: {args.calls} calls; UI process "
              f"{profile_total(out + '.1') / args.calls:,.0f} instructions per call; wall "
              f"{ms / args.calls * 1000:,.0f} µs per call (UI under callgrind)")
        return 0
    finally:
        if proc is not None:
            stop_program(proc)
        xvfb.stop()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
