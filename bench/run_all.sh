#!/usr/bin/env bash
# Runs every benchmark against one build tree: the start-up comparison with the floor window,
# the bridge comparison with the bare custom-scheme floor, events and channels against a bare
# evaluate_javascript, then each Google Benchmark program
# found in <build-dir>/bench. Each prints its own floor.
# Usage: bench/run_all.sh <build-dir>
set -uo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 <build-dir>" >&2
    exit 2
fi
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failed=()

heading() {
    printf '\n==== %s ====\n' "$1"
}

# compare <name> <title> <script> <app> <floor>: one app-against-floor benchmark script.
compare() {
    heading "$2"
    if [ -x "$4" ] && [ -x "$5" ]; then
        python3 "$here/$3" "$4" "$5" || failed+=("$1")
    else
        echo "skipped: needs $4 and $5 (build the tree first)"
        failed+=("$1")
    fi
}

compare startup "start-up: velmora-app against the floor window" startup.py \
    "$build/app/velmora-app" "$build/bench/floor_window"
compare bridge "bridge: the app's page bridge against a bare custom-scheme handler" \
    bridge_roundtrip.py "$build/tests/e2e/bridge_test_app" "$build/bench/floor_scheme"

heading "events and page channels against a bare evaluate_javascript"
port=$(sed -n 's|^VELMORA_FRONTEND_URL:STRING=http://127\.0\.0\.1:\([0-9]*\)/$|\1|p' "$build/CMakeCache.txt")
if [ -x "$build/tests/e2e/bridge_test_app" ] && [ -n "$port" ]; then
    python3 "$here/events_bench.py" "$build/tests/e2e/bridge_test_app" --port "$port" ||
        failed+=(events)
else
    echo "skipped: needs $build/tests/e2e/bridge_test_app built for a loopback front end"
    failed+=(events)
fi

shopt -s nullglob
for program in "$build"/bench/*_bench; do
    [ -f "$program" ] && [ -x "$program" ] || continue
    name=$(basename "$program")
    heading "$name"
    # A generous bound so a stuck benchmark cannot hold the run for ever.
    timeout --kill-after=10 1800 "$program" || failed+=("$name")
done

echo
if [ ${#failed[@]} -gt 0 ]; then
    echo "benchmarks that failed: ${failed[*]}"
    exit 1
fi
echo "all benchmarks ran"
