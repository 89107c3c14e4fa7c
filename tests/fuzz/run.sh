#!/usr/bin/env bash
# run.sh <fuzz build folder> <seconds>: runs every fuzz target for the given time, starting from
# its seeds, and prints executions and findings per target. Fails when any target finds a fault.
# New inputs go to <build>/corpus/<target>; the seeds in the repository are only read.
set -euo pipefail
build=$(realpath "$1")
seconds=$2
seeds=$(realpath "$(dirname "$0")/corpus")
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"

status=0
printf '%-22s %12s %8s %s\n' target executions seconds findings
for fuzzer in "$build"/tests/fuzz/*_fuzz; do
    name=$(basename "$fuzzer" _fuzz)
    mkdir -p "$build/corpus/$name"
    log="$build/logs/$name.log"
    result=0
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" \
        "$build/corpus/$name" "$seeds/$name" >"$log" 2>&1 || result=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$result" -eq 0 ]; then
        findings=none
    else
        findings="FAULT (exit $result): see $log"
        status=1
    fi
    printf '%-22s %12s %8s %s\n' "$name" "${runs:-?}" "$seconds" "$findings"
done
exit $status
