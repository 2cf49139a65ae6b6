#!/usr/bin/env bash
# The fuzzers of scripts/test.d/25-fuzz.sh, for longer: SECONDS each (default 300).
set -euo pipefail
cd "$(dirname "$0")/.."
fuzz/run.sh "${1:-300}"
