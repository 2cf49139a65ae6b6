#!/usr/bin/env bash
# Desktop end-to-end tests of the platform services: the real application under Xvfb with a window
# manager (openbox: maximizing and moving windows need one), driven through WebKitWebDriver, with
# keys and dialog answers sent through the X server by xdotool.
set -euo pipefail
cd "$(dirname "$0")/../.."
binary=${RUVO_BINARY:-build/src/platform/ruvo}
if [ ! -x "$binary" ]; then
  echo "desktop services e2e skipped: no desktop application at $binary"
  exit 0
fi
export RUVO_BINARY=$(realpath "$binary")
export RUVO_E2E_WM=openbox
exec xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null" EXIT
  node --test --test-concurrency=1 e2e/desktop/services.test.mjs
'
