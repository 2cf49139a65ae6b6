#!/usr/bin/env bash
# Runs every fuzzer for SECONDS each (default 25) from its committed seeds; a crash, a leak or a
# broken invariant fails the run and leaves the input in build-fuzz/crashes/.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-25}"
fuzz/build.sh
mkdir -p build-fuzz/crashes
for name in host_line shell_integration; do
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  echo "fuzzing $name for ${seconds}s"
  build-fuzz/fuzz/ruvo_fuzz_$name -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 \
    -artifact_prefix=build-fuzz/crashes/$name- -print_final_stats=1 "$work" "fuzz/corpus/$name" 2>&1 |
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==|SUMMARY|Done)|ERROR|deadly" || true
  status=${PIPESTATUS[0]}
  rm -rf "$work"
  trap - EXIT
  [ "$status" -eq 0 ] || { echo "fuzzer $name failed"; exit 1; }
done
