#!/usr/bin/env bash
# Runs every fuzzer for SECONDS each (default 25) from its committed seeds, side by side; a crash, a
# leak or a broken invariant fails the run and leaves the input in build-fuzz/crashes/.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-25}"
fuzz/build.sh
mkdir -p build-fuzz/crashes
names=(host_line shell_integration)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fuzz_one() {
  local name=$1
  mkdir -p "$work/$name"
  build-fuzz/fuzz/ruvo_fuzz_$name -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 \
    -artifact_prefix=build-fuzz/crashes/$name- -print_final_stats=1 "$work/$name" "fuzz/corpus/$name" \
    >"$work/$name.log" 2>&1
}

pids=()
for name in "${names[@]}"; do
  echo "fuzzing $name for ${seconds}s"
  fuzz_one "$name" &
  pids+=($!)
done
failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  echo "== $name"
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==|SUMMARY|Done)|ERROR|deadly" "$work/$name.log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzzer $name failed"
    failed=1
  fi
done
exit "$failed"
