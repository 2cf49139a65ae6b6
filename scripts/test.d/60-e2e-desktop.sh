#!/usr/bin/env bash
# Desktop end-to-end tests: the real application under Xvfb, driven through
# WebKitWebDriver, with key chords sent through the X server by xdotool.
set -euo pipefail
cd "$(dirname "$0")/../.."
binary=${RUVO_BINARY:-build/src/platform/ruvo}
if [ ! -x "$binary" ]; then
  echo "desktop e2e skipped: no desktop application at $binary"
  exit 0
fi
export RUVO_BINARY=$(realpath "$binary")
exec xvfb-run -a -s "-screen 0 1280x900x24" node --test --test-concurrency=1 e2e/desktop/
