#!/usr/bin/env bash
# Black-box tests of ruvo-headless on real temporary folders (node's built-in test runner).
set -euo pipefail
cd "$(dirname "$0")/../.."
export RUVO_HEADLESS="${RUVO_HEADLESS:-$PWD/build/src/headless/ruvo-headless}"
node --test --test-concurrency=1 tests/headless/
