#!/usr/bin/env bash
# Runs every benchmark against one build tree: the start-up comparison with the floor window,
# the bridge comparison with the bare custom-scheme floor, then each Google Benchmark program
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

heading "start-up: velmora-app against the floor window"
app=$build/app/velmora-app
floor=$build/bench/floor_window
if [ -x "$app" ] && [ -x "$floor" ]; then
    python3 "$here/startup.py" "$app" "$floor" || failed+=(startup)
else
    echo "skipped: needs $app and $floor (build the tree first)"
    failed+=(startup)
fi

heading "bridge: the app's page bridge against a bare custom-scheme handler"
test_app=$build/tests/e2e/bridge_test_app
scheme_floor=$build/bench/floor_scheme
if [ -x "$test_app" ] && [ -x "$scheme_floor" ]; then
    python3 "$here/bridge_roundtrip.py" "$test_app" "$scheme_floor" || failed+=(bridge)
else
    echo "skipped: needs $test_app and $scheme_floor (build the tree first)"
    failed+=(bridge)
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
