#!/usr/bin/env bash
# libFuzzer over one headless host line and over the shell-integration parser, a short fixed time
# each, in their own clang build (build-fuzz/). bench/fuzz.sh runs them longer.
set -euo pipefail
cd "$(dirname "$0")/../.."
fuzz/run.sh "${RUVO_FUZZ_SECONDS:-20}"
