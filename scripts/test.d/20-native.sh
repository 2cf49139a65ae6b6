#!/usr/bin/env bash
# Native unit tests (GoogleTest through ctest).
set -euo pipefail
cd "$(dirname "$0")/../.."
ctest --preset "${RUVO_PRESET:-release}" --output-on-failure -j 2
